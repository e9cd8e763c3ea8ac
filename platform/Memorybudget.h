// The memory a run may take. What a run's values, saved copies and built-in buffers hold is
// counted against one budget, so that a program that would exhaust the machine ends with an
// error instead of the system ending the whole process.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Counts bytes taken (positive) or given back (negative); any thread.
void ChargeMemory(int64_t bytes);
namespace detail {
extern std::atomic<int64_t> Charged;
// The budget in force, 0 until first asked; kept beside the budget as set so that MemoryFits,
// asked on every call of a user function, costs no call.
extern std::atomic<uint64_t> Limit;
uint64_t LookUpLimit();
// The bytes counted now, none while more was given back than taken.
inline uint64_t Held() {
  const int64_t charged = Charged.load(std::memory_order_relaxed);
  return charged > 0 ? static_cast<uint64_t>(charged) : 0;
}
}  // namespace detail

// The bytes counted now. Inline: deep calls of user functions ask it.
inline int64_t ChargedMemory() { return detail::Charged.load(std::memory_order_relaxed); }
// Whether more bytes on top of what is counted stay within the budget.
inline bool MemoryFits(uint64_t more) {
  uint64_t budget = detail::Limit.load(std::memory_order_relaxed);
  if (budget == 0) budget = detail::LookUpLimit();
  const uint64_t held = detail::Held();
  return held <= budget && more <= budget - held;
}
// MemoryFits(0) for a caller that has read ChargedMemory already: whether charged is within the
// budget. The budget in force is compared first, a load and a comparison.
inline bool ChargeFits(int64_t charged) {
  return static_cast<uint64_t>(charged) <= detail::Limit.load(std::memory_order_relaxed) ||
         MemoryFits(0);
}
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
