// Memory for program nodes. The main window parses the whole page on every key stroke, making and
// freeing a hundred thousand small nodes each time; the general allocator spends more time on that
// than the parser itself. Blocks of up to 256 bytes come from free lists of 16-byte size classes,
// kept per thread and handed over between threads through a shared list, so a node may be freed on
// any thread. Memory once taken for nodes is kept for later nodes, never returned.
#pragma once

#include <cstddef>

namespace TolvoParser {

// A block of at least size bytes aligned for any type of fundamental alignment.
void* AllocateNodeBlock(std::size_t size);
// Takes back a block of AllocateNodeBlock; size must be the size it was asked for. Null is ignored.
void FreeNodeBlock(void* block, std::size_t size) noexcept;

}  // namespace TolvoParser
