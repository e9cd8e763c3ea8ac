#include "platform/Savestack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/Thread.h"

namespace platform {

namespace detail {

constinit thread_local SaveStack Saves;

namespace {

// Gives back the calling thread's save stack when the thread ends, so that what a deep recursion
// touched goes back to the system with it; one carved out of the thread's stack is given back to
// that stack whole, which may serve the next thread.
struct SaveStackMapping {
  // Where the save stack lies in the thread's own stack: the page above it, which keeps the calls
  // out; it lies at the save stack's end.
  bool Carved = false;
  ~SaveStackMapping() {
    if (Carved) {
      ::madvise(Saves.Base, static_cast<size_t>(Saves.End - Saves.Base), MADV_DONTNEED);
      ::mprotect(Saves.End, static_cast<size_t>(::sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE);
    } else if (Saves.Base != nullptr) {
      ::munmap(Saves.Base, static_cast<size_t>(Saves.End - Saves.Base));
    }
    Saves = {};
  }
};

// Address space only: pages come as a recursion first reaches them. Null where it is refused.
void* MapRoom(size_t bytes) {
  void* base = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

// A thread with a large stack, such as the calculation worker, uses only its top for calls: the
// bound on calls stops them long before. Where a limit on address space (ulimit -v), or on commit
// where MAP_NORESERVE counts all the same, refuses a save stack of its own, the thread's stack
// holds it below its top quarter, behind a page that no access passes, and the calls see their
// stack end above that page. So the values calls put aside take no address space beyond what the
// thread had, as when they lay in the calls' frames. False where the stack is small, unknown or
// in use there.
bool CarveFromThreadStack() {
  constexpr uintptr_t kLargeStack = uintptr_t{64} << 20;
  const uintptr_t low = StackLow();
  const uintptr_t high = ThreadStackHigh;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (low == kUnknownStack || high - low < kLargeStack || (low & (page - 1)) != 0) return false;
  const uintptr_t end = (low + (high - low) / 4 * 3) & ~(page - 1);
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < end + page + (uintptr_t{1} << 20)) return false;
  if (::mprotect(reinterpret_cast<void*>(end), page, PROT_NONE) != 0) return false;
  ThreadStackLow = end + page;
  Saves.Base = Saves.Top = reinterpret_cast<char*>(low);
  Saves.End = reinterpret_cast<char*>(end);
  return true;
}

// Where the thread's stack cannot hold it either: a save stack of an eighth of what is left, so
// that the heap keeps the rest; the bytes mapped, 0 when not even the floor can be had.
size_t MapWhatIsLeft(void*& base) {
  // The largest power of two that maps says what is left.
  size_t left = kSaveStackBytes / 2;
  while (left >= kSaveStackFloor && (base = MapRoom(left)) == nullptr) left /= 2;
  if (base == nullptr) return 0;
  ::munmap(base, left);
  const size_t bytes = std::max(left / 8, kSaveStackFloor);
  base = MapRoom(bytes);
  return base != nullptr ? bytes : 0;
}

void StartSaveStack() {
  static thread_local SaveStackMapping mapping;
  void* base = MapRoom(kSaveStackBytes);
  size_t bytes = kSaveStackBytes;
  if (base == nullptr) {
    mapping.Carved = CarveFromThreadStack();
    if (mapping.Carved) return;
    bytes = MapWhatIsLeft(base);
    if (bytes == 0) throw SaveStackUnmapped();
  }
  // A deep recursion touches it all the way, as it does the thread's stack: large pages take one
  // fault for 512 small ones. Advice only.
  ::madvise(base, bytes, MADV_HUGEPAGE);
  Saves.Base = Saves.Top = static_cast<char*>(base);
  Saves.End = Saves.Base + bytes;
}

}  // namespace

void* TakeSaveRoomSlowly(size_t bytes) {
  if (Saves.End == nullptr) StartSaveStack();
  char* top = Saves.Top;
  if (static_cast<size_t>(Saves.End - top) < bytes) throw SaveStackFull();
  Saves.Top = top + bytes;
  return top;
}

}  // namespace detail

size_t SaveRoomInUse() { return static_cast<size_t>(detail::Saves.Top - detail::Saves.Base); }

void TrimSaveStack(size_t keep) {
  if (detail::Saves.End == nullptr) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<uintptr_t>(detail::Saves.Base);
  const auto end = reinterpret_cast<uintptr_t>(detail::Saves.End);
  const uintptr_t from =
      (std::max(reinterpret_cast<uintptr_t>(detail::Saves.Top), base + keep) + page - 1) &
      ~(page - 1);
  if (from < end) ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
}

}  // namespace platform
