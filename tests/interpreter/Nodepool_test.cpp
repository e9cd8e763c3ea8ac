/*
 * Puts the node allocator under load and checks that its blocks stay aligned and apart. Blocks are
 * stamped with a byte pattern through Take, kept while others are made and freed, and checked
 * before they go back through FreeNodeBlock with the size they were asked for. The threaded test
 * passes blocks round a ring of threads, so that they are freed elsewhere than where they were
 * made. The last test creates real nodes with a stricter alignment.
 */
#include "interpreter/Nodepool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "interpreter/Operands.h"

using namespace TolvoParser;

namespace {

// A block filled with a pattern of its own, checked before it is given back: a block handed out
// twice, or one overlapping another, breaks some pattern.
struct TStamped {
  unsigned char* Block;
  std::size_t Size;
  unsigned char Mark;

  void Fill() { std::memset(Block, Mark, Size); }
  bool Intact() const {
    return std::all_of(Block, Block + Size, [this](unsigned char c) { return c == Mark; });
  }
};

// The caller owns the block and must give it back with the same size, which is why the size
// travels with it.
TStamped Take(std::size_t size, unsigned char mark) {
  TStamped s{static_cast<unsigned char*>(AllocateNodeBlock(size)), size, mark};
  s.Fill();
  return s;
}

bool Aligned(const void* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

}  // namespace

TEST(NodePool, BlocksOfEverySizeAreAlignedAndSeparate) {
  // Across the size classes, their borders and sizes beyond the largest class.
  const std::size_t sizes[] = {1, 8, 15, 16, 17, 24, 72, 104, 112, 240, 255, 256, 257, 300, 4096};
  std::vector<TStamped> blocks;
  // 200 rounds of 15 sizes keep 3000 blocks alive together. Marks repeat after 256 blocks, so
  // blocks made one after the other differ.
  for (int round = 0; round < 200; ++round) {
    for (std::size_t size : sizes) {
      blocks.push_back(Take(size, static_cast<unsigned char>(blocks.size())));
      ASSERT_TRUE(Aligned(blocks.back().Block, alignof(std::max_align_t))) << size;
    }
  }
  for (const TStamped& b : blocks) ASSERT_TRUE(b.Intact()) << b.Size;
  // Freed blocks come back, again separate.
  for (std::size_t i = 0; i < blocks.size(); i += 2) FreeNodeBlock(blocks[i].Block, blocks[i].Size);
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    // The inverted index gives a new mark: block 0 had 0 and now gets 255. The blocks that were
    // not freed keep their old marks, so the check below also finds a reused block that runs into
    // one of them.
    blocks[i] = Take(blocks[i].Size, static_cast<unsigned char>(~i));
  }
  for (const TStamped& b : blocks) ASSERT_TRUE(b.Intact()) << b.Size;
  for (const TStamped& b : blocks) FreeNodeBlock(b.Block, b.Size);
  FreeNodeBlock(nullptr, 16);
}

TEST(NodePool, BlocksFreedOnOtherThreadsStaySound) {
  // Each thread frees what the one before it made, while making its own; threads end with blocks
  // still on their lists.
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  constexpr int kPerRound = 2000;
  std::mutex lock;
  std::vector<std::vector<TStamped>> handed(kThreads);
  bool intact = true;
  auto work = [&](int me) {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<TStamped> made;
      made.reserve(kPerRound);
      for (int i = 0; i < kPerRound; ++i) {
        // Sizes run through 16, 40, 64, 88 and 112. Marks of thread 3 lie in 150 to 199, and no
        // two threads share a mark.
        made.push_back(Take(16 + (i % 5) * 24, static_cast<unsigned char>(me * 50 + i % 50)));
      }
      std::vector<TStamped> theirs;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Taking the whole list by swap keeps the lock short; checking and freeing happen outside
        // it.
        std::swap(theirs, handed[(me + 1) % kThreads]);
        handed[me].insert(handed[me].end(), made.begin(), made.end());
      }
      bool ok = true;
      for (const TStamped& b : theirs) {
        ok = ok && b.Intact();
        FreeNodeBlock(b.Block, b.Size);
      }
      if (!ok) {
        std::lock_guard<std::mutex> guard(lock);
        intact = false;
      }
    }
  };
  // Blocks left in handed by threads that have ended are freed by the threads of the next pass.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();
  }
  for (auto& list : handed) {
    for (const TStamped& b : list) {
      EXPECT_TRUE(b.Intact());
      FreeNodeBlock(b.Block, b.Size);
    }
  }
  EXPECT_TRUE(intact);
}

TEST(NodePool, NodesOfExtendedAlignmentKeepIt) {
  struct alignas(64) TWide : TConstOperand {
    TWide() : TConstOperand(1.0, kDecimal) {}
  };
  std::vector<std::unique_ptr<TParserAtom>> nodes;
  // All twenty nodes stay alive together, so one address that is aligned by chance cannot carry
  // the test.
  for (int i = 0; i < 20; ++i) {
    nodes.emplace_back(new TWide());
    EXPECT_TRUE(Aligned(nodes.back().get(), 64));
  }
}
