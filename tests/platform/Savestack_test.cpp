#include "platform/Savestack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Thread.h"
#include "tests/platform/Resident.h"

namespace platform {
namespace {

using kxtest::ResidentBytes;

constexpr size_t kMiB = size_t{1} << 20;

// Runs body on a thread of its own, whose save stack is new.
template <class Body>
void OnAThread(Body body) {
  LargeStackThread thread(64 * kMiB, body);
  thread.Resume();
  thread.Join();
}

// Room is taken and given back in the order of the calls; a thread's save stack fills only
// after its whole reservation, and then says so by an exception that leaves it as it was.
TEST(SaveStackTest, RoomComesInOrderUntilTheStackIsFull) {
  OnAThread([] {
    auto* first = static_cast<char*>(TakeSaveRoom(80));
    auto* second = static_cast<char*>(TakeSaveRoom(160));
    EXPECT_EQ(second, first + 80);
    EXPECT_EQ(SaveRoomInUse(), 240u);
    GiveSaveRoom(second);
    EXPECT_EQ(TakeSaveRoom(8), second);
    GiveSaveRoom(first);
    EXPECT_EQ(SaveRoomInUse(), 0u);

    // Address space only: nothing of it is touched.
    void* all = TakeSaveRoom(kSaveStackBytes);
    EXPECT_EQ(all, first);
    EXPECT_THROW(TakeSaveRoom(8), SaveStackFull);
    EXPECT_EQ(SaveRoomInUse(), kSaveStackBytes);
    GiveSaveRoom(all);
    EXPECT_EQ(TakeSaveRoom(8), first);
  });
}

// A thread that lives on between runs gives back what a deep run touched of its stack and its
// save stack, all but their tops, and keeps what is in use.
TEST(SaveStackTest, AThreadGivesBackTheDeepPagesOfItsStacks) {
  OnAThread([] {
    const uintptr_t low = detail::StackLow(), high = detail::ThreadStackHigh;
    ASSERT_GT(low, detail::kUnknownStack);
    // A deep run: 48 MiB of stack and 64 MiB of save stack touched.
    const uintptr_t deep = high - 48 * kMiB;
    std::memset(reinterpret_cast<void*>(deep), 1, 40 * kMiB);
    auto* room = static_cast<char*>(TakeSaveRoom(64 * kMiB));
    std::memset(room, 1, 64 * kMiB);
    GiveSaveRoom(room);
    ASSERT_GE(ResidentBytes(deep, deep + 40 * kMiB), 40 * kMiB);

    // Some room still in use beyond the kept top keeps its content.
    auto* held = static_cast<char*>(TakeSaveRoom(kKeptStack + 16));
    held[kKeptStack + 8] = 7;
    GiveBackDeepPages();
    EXPECT_LE(ResidentBytes(low, high), kKeptStack + 2 * kMiB);  // a large page may straddle
    const auto saves = reinterpret_cast<uintptr_t>(room);
    EXPECT_LE(ResidentBytes(saves, saves + 64 * kMiB), kKeptStack + 2 * kMiB);
    EXPECT_EQ(held[kKeptStack + 8], 7);
    GiveSaveRoom(held);
  });
}

}  // namespace
}  // namespace platform
