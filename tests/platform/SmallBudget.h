// A memory budget a little above what is counted now, for as long as it lives: tests show what
// happens at the budget without taking gigabytes.
#pragma once

#include <cstdint>

#include "platform/Memorybudget.h"

namespace kxtest {

class TSmallBudget {
 public:
  explicit TSmallBudget(uint64_t bytes) {
    const int64_t charged = platform::ChargedMemory();
    platform::SetMemoryBudget((charged > 0 ? static_cast<uint64_t>(charged) : 0) + bytes);
  }
  ~TSmallBudget() { platform::SetMemoryBudget(0); }
  TSmallBudget(const TSmallBudget&) = delete;
  TSmallBudget& operator=(const TSmallBudget&) = delete;
};

constexpr uint64_t kMiB = uint64_t{1} << 20;

}  // namespace kxtest
