#include "platform/Thread.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/Events.h"
#include "platform/Savestack.h"

namespace platform {

// Shared by the object and the running thread, so that an abandoned body never touches freed
// memory when it finally returns.
struct LargeStackThread::State {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable changed;
  bool gateOpen = false;
  bool cancelled = false;  // the object went away before Resume: leave without running the body
  bool finished = false;
  ThreadMessageQueue queue;
};

namespace {
void AskForLargePages();

// Every calculation runs on a thread of its own. On a fresh stack each page costs a fault and the
// kernel's zeroing, run after run; the last stack that was given back serves the next thread of
// the same size with the pages ordinary runs use already there. What a deep recursion reached
// below them goes back to the system, so that an idle program keeps no more than that.
class StackStore {
 public:
  static constexpr size_t kGuard = size_t{64} << 10;  // no access: an overrun faults

  // A stack of size usable bytes above its guard, kept or new; nullptr when none can be mapped.
  void* Take(size_t size) {
    {
      std::lock_guard lock(mutex_);
      if (kept_ != nullptr && keptSize_ == size) return std::exchange(kept_, nullptr);
    }
    void* base = ::mmap(nullptr, size + kGuard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (::mprotect(base, kGuard, PROT_NONE) != 0) {
      ::munmap(base, size + kGuard);
      return nullptr;
    }
    return static_cast<char*>(base) + kGuard;
  }

  // Keeps a stack whose thread has ended, in place of the one kept before, with the pages its
  // thread left (the top kKeptStack: GiveBackDeepPages).
  void Give(void* stack, size_t size) {
    void* old = nullptr;
    size_t oldSize = 0;
    {
      std::lock_guard lock(mutex_);
      old = std::exchange(kept_, stack);
      oldSize = std::exchange(keptSize_, size);
    }
    if (old != nullptr) ::munmap(static_cast<char*>(old) - kGuard, oldSize + kGuard);
  }

 private:
  std::mutex mutex_;
  void* kept_ = nullptr;
  size_t keptSize_ = 0;
};

StackStore& Stacks() {
  static StackStore* store = new StackStore;  // threads may end during the program's exit
  return *store;
}
}  // namespace

void* LargeStackThread::Entry(void* arg) {
  auto* handover = static_cast<std::shared_ptr<State>*>(arg);
  std::shared_ptr<State> state = std::move(*handover);
  delete handover;
  {
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->gateOpen || state->cancelled; });
    if (state->cancelled) return nullptr;
  }
  AskForLargePages();
  try {
    state->body();
  } catch (const std::exception& e) {
    // The owner learns of the end through Finished(); say why on stderr at least.
    std::fprintf(stderr, "thread body ended by an exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "thread body ended by an unknown exception\n");
  }
  state->body = nullptr;
  // The next thread of this size runs on this stack: what a deep recursion touched below its top
  // goes back to the system now.
  GiveBackDeepPages();
  state->queue.EndLoop();
  {
    std::lock_guard lock(state->mutex);
    state->finished = true;
  }
  state->changed.notify_all();
  return nullptr;
}

LargeStackThread::LargeStackThread(size_t stackBytes, std::function<void()> body)
    : state_(std::make_shared<State>()) {
  state_->body = std::move(body);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  stackBytes_ = std::max<size_t>(stackBytes, PTHREAD_STACK_MIN);
  stack_ = Stacks().Take(stackBytes_);
  int rc = stack_ != nullptr ? pthread_attr_setstack(&attr, stack_, stackBytes_)
                             : pthread_attr_setstacksize(&attr, stackBytes_);
  auto* handover = new std::shared_ptr<State>(state_);
  if (rc == 0) rc = pthread_create(&handle_, &attr, &Entry, handover);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete handover;
    GiveStackBack();
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  }
  joinable_ = true;
}

void LargeStackThread::GiveStackBack() {
  if (stack_ != nullptr) Stacks().Give(std::exchange(stack_, nullptr), stackBytes_);
}

LargeStackThread::~LargeStackThread() {
  if (!joinable_) return;  // joined already, or abandoned
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->gateOpen) state_->cancelled = true;
  }
  state_->changed.notify_all();
  pthread_join(handle_, nullptr);
  GiveStackBack();
}

void LargeStackThread::Resume() {
  {
    std::lock_guard lock(state_->mutex);
    state_->gateOpen = true;
  }
  state_->changed.notify_all();
}

bool LargeStackThread::Finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool LargeStackThread::WaitFor(uint32_t timeoutMs) {
  std::unique_lock lock(state_->mutex);
  auto done = [&] { return state_->finished; };
  if (timeoutMs == kInfinite) {
    state_->changed.wait(lock, done);
    return true;
  }
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void LargeStackThread::Join() {
  if (!joinable_) return;
  {
    std::lock_guard lock(state_->mutex);
    assert(state_->gateOpen && "Join before Resume would wait for ever");
  }
  pthread_join(handle_, nullptr);
  joinable_ = false;
  GiveStackBack();
}

void LargeStackThread::Abandon() {
  if (!joinable_) return;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->gateOpen) state_->cancelled = true;
  }
  state_->changed.notify_all();
  pthread_detach(handle_);
  joinable_ = false;
  stack_ = nullptr;  // the thread may still run on it; mapped until the process ends
}

ThreadMessageQueue& LargeStackThread::Queue() { return state_->queue; }

namespace {

struct StackBounds {
  uintptr_t low = 0;   // the lowest usable address, 0 when unknown
  uintptr_t high = 0;  // the address above the stack
};

StackBounds CallingThreadStack() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* addr = nullptr;
  size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0) return {};
  const auto low = reinterpret_cast<uintptr_t>(addr);
  return {low, low + size};
}

// The bounds of a thread's stack never change; look them up once per thread.
const StackBounds& ThisThreadStack() {
  static thread_local const StackBounds bounds = CallingThreadStack();
  return bounds;
}

// A deep recursion on a large stack touches fresh stack all the way down, and every fresh page
// costs a page fault (tens of microseconds in a virtual machine): a level of a small function
// took a hundred times a shallow call. Pages of 2 MiB, where the system gives them, take one fault
// for 512 of the small ones. Only the part below the top 2 MiB, which the thread has begun to use
// already, and only where the stack is large enough to need it.
void AskForLargePages() {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const StackBounds& stack = ThisThreadStack();
  const uintptr_t low = (stack.low + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t high = (stack.high & ~(kLargePage - 1)) - kLargePage;
  if (stack.low == 0 || high <= low) return;
  // Advice only: without it the stack works as before.
  ::madvise(reinterpret_cast<void*>(low), high - low, MADV_HUGEPAGE);
}

}  // namespace

void GiveBackDeepPages() {
  const StackBounds& stack = ThisThreadStack();
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Well below the caller's frame: the call to madvise itself runs there.
  const auto below =
      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - (uintptr_t{64} << 10);
  // Above the save stack, where the thread's stack holds one (its calls end above it).
  const uintptr_t low = (std::max(stack.low, detail::ThreadStackLow) + page - 1) & ~(page - 1);
  const uintptr_t end = std::min(stack.high - kKeptStack, below) & ~(page - 1);
  if (stack.low != 0 && stack.high > kKeptStack && end > low) {
    ::madvise(reinterpret_cast<void*>(low), end - low, MADV_DONTNEED);
  }
  TrimSaveStack(kKeptStack);
}

namespace detail {
constinit thread_local uintptr_t ThreadStackLow = 0;
constinit thread_local uintptr_t ThreadStackHigh = 0;

uintptr_t LookUpThreadStackLow() {
  const StackBounds& bounds = ThisThreadStack();
  ThreadStackLow = bounds.low != 0 ? bounds.low : kUnknownStack;
  ThreadStackHigh = bounds.high;
  return ThreadStackLow;
}
}  // namespace detail

}  // namespace platform
