/*
 * Keeps one atomic count of charged bytes and compares it with a budget, which is cached in Limit
 * on first use or when set.
 */
#include "platform/Memorybudget.h"

#include <unistd.h>

#include <atomic>
#include <limits>
#include <new>

namespace platform {

namespace detail {
std::atomic<int64_t> Charged{0};
std::atomic<uint64_t> Limit{0};

uint64_t LookUpLimit() {
  uint64_t budget = MemoryBudget();
  // A budget set meanwhile stays in force.
  uint64_t unknown = 0;
  // On failure the exchange loads the value already stored into unknown, and that one is returned.
  if (!Limit.compare_exchange_strong(unknown, budget, std::memory_order_relaxed)) budget = unknown;
  return budget;
}
}  // namespace detail

namespace {

std::atomic<uint64_t> g_budget{0};  // 0: the default

uint64_t HalfOfPhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // Unknown sizes leave the budget open rather than refusing every run.
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<int64_t>::max();
  // Halving before multiplying keeps the product smaller; an odd page is dropped, so 7 pages count
  // as 3.
  return static_cast<uint64_t>(pages) / 2 * static_cast<uint64_t>(pageSize);
}

}  // namespace

void ChargeMemory(int64_t bytes) { detail::Charged.fetch_add(bytes, std::memory_order_relaxed); }

uint64_t MemoryBudget() {
  const uint64_t set = g_budget.load(std::memory_order_relaxed);
  if (set != 0) return set;
  static const uint64_t half = HalfOfPhysicalMemory();
  return half;
}

void SetMemoryBudget(uint64_t bytes) {
  g_budget.store(bytes, std::memory_order_relaxed);
  // Stores the resolved budget, not bytes: a 0 in Limit means it was not looked up yet.
  detail::Limit.store(MemoryBudget(), std::memory_order_relaxed);
}

uint64_t MemoryRoom() {
  const uint64_t held = detail::Held(), budget = MemoryBudget();
  // Unsigned subtraction would wrap to a huge room once more is held than the budget.
  return held < budget ? budget - held : 0;
}

MemoryCharge::MemoryCharge(uint64_t bytes) : bytes_(0) {
  // Throwing here means the destructor never runs, so nothing uncharged is given back.
  if (!MemoryFits(bytes)) throw std::bad_alloc();
  bytes_ = static_cast<int64_t>(bytes);
  ChargeMemory(bytes_);
}

MemoryCharge::~MemoryCharge() { ChargeMemory(-bytes_); }

}  // namespace platform
