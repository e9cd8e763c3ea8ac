#include "interpreter/Nodepool.h"

#include <mutex>
#include <new>
#include <type_traits>

namespace TolvoParser {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KX_NODE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_NODE_POOL_OFF 1
#endif
#endif

#ifdef KX_NODE_POOL_OFF
// Under the address sanitizer every node is an allocation of its own, so a leaked or reused node
// is still reported.
constexpr bool kPoolOff = true;
#else
constexpr bool kPoolOff = false;
#endif

constexpr std::size_t kGrain = 16;
constexpr int kClasses = 16;
constexpr std::size_t kLargest = kGrain * kClasses;
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr int kCarveBatch = 32;  // blocks a thread takes from a fresh chunk at a time
// Free blocks of one class a thread keeps; beyond that they go to the shared list, so a thread
// that only frees nodes made elsewhere does not hoard them.
constexpr int kThreadLimit = 16 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

// One list with its last block, so whole lists move between a thread and the shared lists in one
// step.
struct TBlockList {
  TFreeBlock* Head = nullptr;
  TFreeBlock* Tail = nullptr;
  int Count = 0;

  void Push(TFreeBlock* block) {
    block->Next = Head;
    if (Head == nullptr) Tail = block;
    Head = block;
    ++Count;
  }
  // Puts all of from in front of this list and empties from.
  void Splice(TBlockList& from) {
    if (from.Head == nullptr) return;
    from.Tail->Next = Head;
    if (Head == nullptr) Tail = from.Tail;
    Head = from.Head;
    Count += from.Count;
    from = TBlockList();
  }
};

struct TSharedPool {
  std::mutex Lock;
  TBlockList Free[kClasses];
  // The chunk being carved. Each chunk starts with a link to the one before, so all stay reachable.
  char* Next = nullptr;
  char* End = nullptr;
  void* Chunks = nullptr;
};
// Never destroyed, so nodes freed while the program exits still find it.
static_assert(std::is_trivially_destructible_v<TSharedPool>);
constinit TSharedPool Shared;

enum : int { kFresh = 0, kLive = 1, kGone = 2 };

// A thread's lists hold blocks only while the thread is live: the fast paths need no other test.
struct TThreadLists {
  TBlockList Free[kClasses];
  int State = kFresh;
};
constinit thread_local TThreadLists Lists;

// Hands a thread's blocks to the shared lists when the thread ends.
struct TThreadExit {
  TThreadExit() { Lists.State = kLive; }
  ~TThreadExit() {
    std::lock_guard<std::mutex> lock(Shared.Lock);
    for (int c = 0; c < kClasses; ++c) Shared.Free[c].Splice(Lists.Free[c]);
    Lists.State = kGone;
  }
};

void StartThread() {
  thread_local TThreadExit atExit;
  (void)atExit;
}

int ClassOf(std::size_t size) { return size == 0 ? 0 : static_cast<int>((size - 1) / kGrain); }

// A run of count fresh blocks of class c; the caller holds the lock.
char* CarveLocked(int c, int count) {
  const std::size_t bytes = (c + 1) * kGrain * count;
  if (Shared.Next == nullptr || static_cast<std::size_t>(Shared.End - Shared.Next) < bytes) {
    char* chunk = static_cast<char*>(::operator new(kChunkBytes));
    *reinterpret_cast<void**>(chunk) = Shared.Chunks;
    Shared.Chunks = chunk;
    Shared.Next = chunk + kGrain;
    Shared.End = chunk + kChunkBytes;
  }
  char* run = Shared.Next;
  Shared.Next += bytes;
  return run;
}

void* AllocateSlow(int c) {
  TThreadLists& lists = Lists;
  if (lists.State == kFresh) StartThread();
  TBlockList& mine = lists.Free[c];
  std::unique_lock<std::mutex> lock(Shared.Lock);
  TBlockList& shared = Shared.Free[c];
  if (lists.State == kGone) {
    if (shared.Head == nullptr) return CarveLocked(c, 1);
    TFreeBlock* block = shared.Head;
    shared.Head = block->Next;
    --shared.Count;
    return block;
  }
  if (shared.Head != nullptr) {
    mine.Splice(shared);
  } else {
    char* run = CarveLocked(c, kCarveBatch);
    lock.unlock();
    const std::size_t step = (c + 1) * kGrain;
    for (int i = kCarveBatch - 1; i >= 0; --i) {
      mine.Push(reinterpret_cast<TFreeBlock*>(run + i * step));
    }
  }
  TFreeBlock* block = mine.Head;
  mine.Head = block->Next;
  --mine.Count;
  return block;
}

void FreeSlow(TFreeBlock* block, int c) {
  TThreadLists& lists = Lists;
  if (lists.State == kFresh) StartThread();
  std::lock_guard<std::mutex> lock(Shared.Lock);
  if (lists.State == kGone) {
    Shared.Free[c].Push(block);
  } else {
    lists.Free[c].Push(block);
    Shared.Free[c].Splice(lists.Free[c]);
  }
}

}  // namespace

void* AllocateNodeBlock(std::size_t size) {
  if (kPoolOff || size > kLargest) return ::operator new(size);
  TBlockList& mine = Lists.Free[ClassOf(size)];
  if (TFreeBlock* block = mine.Head) {
    mine.Head = block->Next;
    --mine.Count;
    return block;
  }
  return AllocateSlow(ClassOf(size));
}

void FreeNodeBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (kPoolOff || size > kLargest) {
    ::operator delete(block);
    return;
  }
  const int c = ClassOf(size);
  TThreadLists& lists = Lists;
  auto* freed = static_cast<TFreeBlock*>(block);
  if (lists.State == kLive && lists.Free[c].Count < kThreadLimit) {
    lists.Free[c].Push(freed);
    return;
  }
  FreeSlow(freed, c);
}

}  // namespace TolvoParser
