/*
 * Thin wrappers over the C library and the kernel. The beep callback is the one state they share,
 * and a mutex guards it.
 */
#include "platform/System.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace platform {

uint32_t GetTickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned subtraction
  // still gives the time between two readings: 5 - 4294967290 is 11.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string TempPath() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; path.back() below needs at least one character.
  if (dir == nullptr || *dir == '\0') return "/tmp/";
  std::string path(dir);
  if (path.back() != '/') path += '/';
  return path;
}

namespace {

std::mutex g_beepMutex;
std::function<void()> g_beep;

}  // namespace

void SetBeepCallback(std::function<void()> cb) {
  std::lock_guard lock(g_beepMutex);
  g_beep = std::move(cb);
}

void Beep() {
  std::function<void()> beep;
  {
    std::lock_guard lock(g_beepMutex);
    // Called from a copy outside the lock, so the callback may itself call SetBeepCallback or Beep
    // without deadlock.
    beep = g_beep;
  }
  if (beep) beep();
}

void MaskFloatingPointExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
  fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
  // Keep subnormal numbers: clear flush-to-zero (bit 15) and denormals-are-zero (bit 6).
  _mm_setcsr(_mm_getcsr() & ~((1u << 15) | (1u << 6)));
#endif
}

void AdviseLargeBlock(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr size_t kHugePage = size_t{2} << 20;
  // From 4 MiB on, a block holds at least one aligned 2 MiB page wherever it starts.
  if (block == nullptr || bytes < 2 * kHugePage) return;
  // Only whole pages inside the block may be advised.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
  // A refusal only costs speed.
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

// The 0 keeps no spare room at the heap's top.
void GiveBackFreedHeap() { ::malloc_trim(0); }

}  // namespace platform
