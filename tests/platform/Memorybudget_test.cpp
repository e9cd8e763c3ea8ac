#include "platform/Memorybudget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <new>

#include "tests/platform/SmallBudget.h"

namespace platform {
namespace {

TEST(MemoryBudgetTest, DefaultIsHalfOfPhysicalMemoryAndCanBeRestored) {
  const uint64_t half = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) / 2 *
                        static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(MemoryBudget(), half);
  SetMemoryBudget(12345);
  EXPECT_EQ(MemoryBudget(), 12345u);
  SetMemoryBudget(0);
  EXPECT_EQ(MemoryBudget(), half);
}

TEST(MemoryBudgetTest, ChargesHoldWhileTheyLiveAndRefuseWhatDoesNotFit) {
  const int64_t before = ChargedMemory();
  kxtest::TSmallBudget budget(10 * kxtest::kMiB);
  EXPECT_TRUE(MemoryFits(10 * kxtest::kMiB));
  EXPECT_FALSE(MemoryFits(10 * kxtest::kMiB + 1));
  {
    MemoryCharge held(6 * kxtest::kMiB);
    EXPECT_EQ(ChargedMemory(), before + int64_t{6} * 1048576);
    EXPECT_TRUE(MemoryFits(4 * kxtest::kMiB));
    EXPECT_FALSE(MemoryFits(4 * kxtest::kMiB + 1));
    // A charge that does not fit throws and counts nothing.
    EXPECT_THROW(MemoryCharge(5 * kxtest::kMiB), std::bad_alloc);
    EXPECT_EQ(ChargedMemory(), before + int64_t{6} * 1048576);
  }
  EXPECT_EQ(ChargedMemory(), before);
  // Beyond the budget even a charge of nothing fails: the check before each call relies on it.
  ChargeMemory(11 * 1048576);
  EXPECT_FALSE(MemoryFits(0));
  ChargeMemory(-11 * 1048576);
  EXPECT_TRUE(MemoryFits(0));
}

}  // namespace
}  // namespace platform
