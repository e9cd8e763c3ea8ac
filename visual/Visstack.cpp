/*
 * Runs a callable on a newly mapped stack by switching contexts on the calling thread.
 * RunOnFreshStack waits in swapcontext meanwhile, so the TSwitch on its frame stays valid for
 * Trampoline.
 */
#include "visual/Visstack.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KX_ASAN_FIBERS 1
#endif

namespace visual {

namespace {

struct TSwitch {
  ucontext_t Caller;
  ucontext_t Callee;
  const std::function<void()>* Work = nullptr;
  const void* CallerBottom = nullptr;
  size_t CallerSize = 0;
};

void Trampoline(unsigned high, unsigned low) {
  // makecontext passes int arguments, so the pointer comes in halves: 0x7FFC12345678 arrives as
  // high 0x7FFC and low 0x12345678.
  auto* s = reinterpret_cast<TSwitch*>((static_cast<uintptr_t>(high) << 32) | low);
#ifdef KX_ASAN_FIBERS
  // Records the caller's stack bounds, which the switch back must announce.
  __sanitizer_finish_switch_fiber(nullptr, &s->CallerBottom, &s->CallerSize);
#endif
  (*s->Work)();
#ifdef KX_ASAN_FIBERS
  // This stack is left for good: nothing of it is kept.
  __sanitizer_start_switch_fiber(nullptr, s->CallerBottom, s->CallerSize);
#endif
}  // uc_link returns to the caller

}  // namespace

void RunOnFreshStack(const std::function<void()>& work, size_t stackSize) {
  void* stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) throw std::bad_alloc();
  TSwitch s;
  s.Work = &work;
  getcontext(&s.Callee);
  s.Callee.uc_stack.ss_sp = stack;
  s.Callee.uc_stack.ss_size = stackSize;
  // With a null uc_link the thread would exit when Trampoline returns.
  s.Callee.uc_link = &s.Caller;
  const auto address = reinterpret_cast<uintptr_t>(&s);
  makecontext(&s.Callee, reinterpret_cast<void (*)()>(&Trampoline), 2,
              static_cast<unsigned>(address >> 32), static_cast<unsigned>(address & 0xFFFFFFFFu));
#ifdef KX_ASAN_FIBERS
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, stack, stackSize);
#endif
  swapcontext(&s.Caller, &s.Callee);
#ifdef KX_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  // Control is back on the caller's stack, so the mapping is no longer in use.
  munmap(stack, stackSize);
}

}  // namespace visual
