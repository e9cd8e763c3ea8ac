#include "platform/Savestack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace detail {

constinit thread_local SaveStack Saves;

namespace {

// Unmaps the calling thread's save stack when the thread ends, so that what a deep recursion
// touched goes back to the system with it.
struct SaveStackMapping {
  void* Base = nullptr;
  ~SaveStackMapping() {
    if (Base != nullptr) ::munmap(Base, kSaveStackBytes);
    Saves = {};
  }
};

bool MapSaveStack() {
  static thread_local SaveStackMapping mapping;
  // Address space only: pages come as a recursion first reaches them.
  void* base = ::mmap(nullptr, kSaveStackBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return false;
  // A deep recursion touches it all the way, as it does the thread's stack: large pages take one
  // fault for 512 small ones. Advice only.
  ::madvise(base, kSaveStackBytes, MADV_HUGEPAGE);
  mapping.Base = base;
  Saves.Top = static_cast<char*>(base);
  Saves.End = Saves.Top + kSaveStackBytes;
  return true;
}

}  // namespace

void* TakeSaveRoomSlowly(size_t bytes) {
  if (Saves.End == nullptr && !MapSaveStack()) throw SaveStackFull();
  char* top = Saves.Top;
  if (static_cast<size_t>(Saves.End - top) < bytes) throw SaveStackFull();
  Saves.Top = top + bytes;
  return top;
}

}  // namespace detail

size_t SaveRoomInUse() {
  if (detail::Saves.End == nullptr) return 0;
  return static_cast<size_t>(detail::Saves.Top - (detail::Saves.End - kSaveStackBytes));
}

void TrimSaveStack(size_t keep) {
  if (detail::Saves.End == nullptr) return;
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<uintptr_t>(detail::Saves.End - kSaveStackBytes);
  const auto end = reinterpret_cast<uintptr_t>(detail::Saves.End);
  const uintptr_t from =
      (std::max(reinterpret_cast<uintptr_t>(detail::Saves.Top), base + keep) + page - 1) &
      ~(page - 1);
  if (from < end) ::madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
}

}  // namespace platform
