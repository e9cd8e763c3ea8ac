// The memory a run may take. What a run's values, saved copies and built-in buffers hold is
// counted against one budget, so that a program that would exhaust the machine ends with an
// error instead of the system ending the whole process.
#pragma once

#include <cstdint>

namespace platform {

// Counts bytes taken (positive) or given back (negative); any thread.
void ChargeMemory(int64_t bytes);
// The bytes counted now.
int64_t ChargedMemory();
// Whether more bytes on top of what is counted stay within the budget.
bool MemoryFits(uint64_t more);
// The bytes that still fit.
uint64_t MemoryRoom();
// The budget: half of the physical memory unless one was set.
uint64_t MemoryBudget();
// Sets the budget (tests use a small one); 0 restores half of the physical memory.
void SetMemoryBudget(uint64_t bytes);

// The charge of a block that a built-in is about to allocate, held while the block lives.
class MemoryCharge {
 public:
  // Throws std::bad_alloc when the bytes do not fit: the run then ends as with any allocation
  // that fails, and nothing was allocated.
  explicit MemoryCharge(uint64_t bytes);
  ~MemoryCharge();
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;

 private:
  int64_t bytes_;
};

}  // namespace platform
