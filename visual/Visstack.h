// Deep trees on a small stack: the layout walks a box tree recursively, and the parser accepts
// trees 10,000 levels deep, more than a window thread's stack holds for some builds. A walk calls
// RunOnFreshStack every so many levels: the rest of it runs on a stack of its own, on the same
// thread (so a painter bound to the window thread may still be used), and returns as usual.
#pragma once

#include <cstddef>
#include <functional>

namespace visual {

inline constexpr int kLevelsPerStack = 1000;

void RunOnFreshStack(const std::function<void()>& work, size_t stackSize = 16u << 20);

}  // namespace visual
