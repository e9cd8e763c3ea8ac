/*
 * Hands messages from any thread to the receiver bound to a window's slot, either without waiting
 * (Post) or waiting for the answer (Send). Both look the slot up under the port's mutex and give
 * the receiver a task, which later checks that the binding is still alive and calls Handle with
 * that mutex released. Where both locks are held, the port's mutex is taken before a pending
 * send's. RecordingReceiver is the other end: a queue drained by one thread, which logs what it
 * handles.
 */
#include "platform/WindowPort.h"

#include <algorithm>
#include <chrono>

namespace platform {

// Shared by the slot and the scheduled tasks, so a task that outlives the binding can still read
// alive, which the port's mutex guards.
struct WindowPort::Binding {
  Receiver* receiver = nullptr;
  bool alive = true;
  std::vector<std::shared_ptr<PendingSend>> queued;  // sends not yet handed to Handle
};

// Whoever moves stage out of Queued under mutex decides the answer: a task goes through Handling
// to Done, an unbind straight to Done with 0.
struct WindowPort::PendingSend {
  enum class Stage { Queued, Handling, Done };
  std::mutex mutex;
  std::condition_variable done;
  Stage stage = Stage::Queued;
  LResult result = 0;
};

// Travels with a send's task: if the task is destroyed without running (the receiver dropped
// it), the sender is answered with 0 instead of waiting for ever.
struct WindowPort::SendGuard {
  std::shared_ptr<PendingSend> pending;
  ~SendGuard() {
    if (pending) AnswerUnhandled(*pending);
  }
};

void WindowPort::AnswerUnhandled(PendingSend& p) {
  {
    std::lock_guard lock(p.mutex);
    if (p.stage != PendingSend::Stage::Queued) return;
    p.stage = PendingSend::Stage::Done;
    p.result = 0;
  }
  p.done.notify_all();
}

WindowPort& WindowPort::Instance() {
  // Never destroyed: tasks still queued at exit may refer to it.
  static WindowPort* port = new WindowPort;
  return *port;
}

void WindowPort::UnbindLocked(size_t index) {
  // Moving empties the slot, so later posts and sends find nobody. The caller must hold mutex_.
  std::shared_ptr<Binding> b = std::move(bindings_[index]);
  if (!b) return;
  b->alive = false;
  for (auto& p : b->queued) AnswerUnhandled(*p);
  b->queued.clear();
}

void WindowPort::Bind(WindowId w, Receiver* r) {
  const auto i = static_cast<size_t>(w);
  std::lock_guard lock(mutex_);
  UnbindLocked(i);
  if (r) {
    // A fresh Binding, not a reused one: tasks of the replaced receiver still see their own alive
    // as false.
    bindings_[i] = std::make_shared<Binding>();
    bindings_[i]->receiver = r;
  }
}

void WindowPort::Unbind(WindowId w, Receiver* r) {
  const auto i = static_cast<size_t>(w);
  std::lock_guard lock(mutex_);
  // The comparison keeps a receiver that was already replaced from unbinding its successor.
  if (bindings_[i] && bindings_[i]->receiver == r) UnbindLocked(i);
}

void WindowPort::UnbindAll(Receiver* r) {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < bindings_.size(); ++i) {
    if (bindings_[i] && bindings_[i]->receiver == r) UnbindLocked(i);
  }
}

bool WindowPort::IsBound(WindowId w) const {
  std::lock_guard lock(mutex_);
  return bindings_[static_cast<size_t>(w)] != nullptr;
}

bool WindowPort::Post(WindowId w, uint32_t message, WParam wp, LParam lp,
                      std::unique_ptr<MessageBlock> block) {
  auto m = std::make_shared<WindowMessage>();
  m->message = message;
  m->wParam = wp;
  m->lParam = lp;
  m->block = std::move(block);

  std::lock_guard lock(mutex_);
  std::shared_ptr<Binding> b = bindings_[static_cast<size_t>(w)];
  if (!b) return false;  // m and its block are freed here
  b->receiver->Schedule([this, b, m] {
    {
      std::lock_guard bindingLock(mutex_);
      if (!b->alive) return;  // unbound since the post: drop it, the block goes with m
    }
    b->receiver->Handle(*m);
  });
  return true;
}

LResult WindowPort::Send(WindowId w, uint32_t message, WParam wp, LParam lp) {
  std::unique_lock lock(mutex_);
  std::shared_ptr<Binding> b = bindings_[static_cast<size_t>(w)];
  if (!b) return 0;
  WindowMessage m;
  m.message = message;
  m.wParam = wp;
  m.lParam = lp;
  m.isSend = true;
  if (b->receiver->OnReceiverThread()) {
    // mutex_ is not recursive and Handle may call the port again. Queueing instead would block the
    // very thread that has to run the task.
    lock.unlock();
    return b->receiver->Handle(m);
  }
  auto p = std::make_shared<PendingSend>();
  // Entered under the same lock as the lookup, so an unbind from now on finds the send and answers
  // it.
  b->queued.push_back(p);
  // Built in place: a temporary guard would answer the send with 0 when it dies.
  auto guard = std::make_shared<SendGuard>();
  guard->pending = p;
  b->receiver->Schedule([this, b, guard, message, wp, lp] {
    const std::shared_ptr<PendingSend>& pending = guard->pending;
    {
      std::lock_guard bindingLock(mutex_);
      if (!b->alive) return;
      std::lock_guard plock(pending->mutex);
      if (pending->stage != PendingSend::Stage::Queued) return;
      pending->stage = PendingSend::Stage::Handling;
      // Once Handling, the send is no longer an unbind's to answer, so it leaves the list.
      std::erase(b->queued, pending);
    }
    WindowMessage call;
    call.message = message;
    call.wParam = wp;
    call.lParam = lp;
    call.isSend = true;
    const LResult result = b->receiver->Handle(call);
    {
      std::lock_guard plock(pending->mutex);
      pending->result = result;
      pending->stage = PendingSend::Stage::Done;
    }
    pending->done.notify_all();
  });
  // The task needs mutex_ to start, so waiting with it held would deadlock.
  lock.unlock();

  std::unique_lock plock(p->mutex);
  p->done.wait(plock, [&] { return p->stage == PendingSend::Stage::Done; });
  return p->result;
}

RecordingReceiver::RecordingReceiver() : thread_([this] { Loop(); }) {}

RecordingReceiver::~RecordingReceiver() {
  // First, so that the port schedules nothing more here and sends still queued get 0. Must not run
  // on thread_, which cannot join itself.
  WindowPort::Instance().UnbindAll(this);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  tasks_.clear();  // tasks never run: their posts' blocks are freed, their senders answered 0
}

void RecordingReceiver::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // Tasks run unlocked, since Handle and Schedule take this mutex.
    lock.unlock();
    task();
    task = nullptr;  // free what it holds before taking the next one
    lock.lock();
  }
}

void RecordingReceiver::SetReply(std::function<LResult(WindowMessage&)> reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

std::vector<RecordedMessage> RecordingReceiver::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

bool RecordingReceiver::WaitForCount(size_t n, uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return messages_.size() >= n; });
}

bool RecordingReceiver::OnReceiverThread() const {
  return std::this_thread::get_id() == thread_.get_id();
}

void RecordingReceiver::Schedule(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
}

LResult RecordingReceiver::Handle(WindowMessage& m) {
  // Taken before the reply runs, as that may move the block out of m.
  RecordedMessage record{m.message, m.wParam, m.lParam, m.block != nullptr, m.isSend};
  std::function<LResult(WindowMessage&)> reply;
  {
    std::lock_guard lock(mutex_);
    reply = reply_;
  }
  const LResult result = reply ? reply(m) : 0;
  {
    std::lock_guard lock(mutex_);
    // Logged after the reply, so WaitForCount counts finished messages only.
    messages_.push_back(record);
  }
  changed_.notify_all();
  return result;
}

}  // namespace platform
