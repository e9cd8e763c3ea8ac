// Window messages between the worker and the windows. A receiver is addressed by which window it
// is, since message numbers repeat between windows. The shell binds Qt receivers; tests bind a
// RecordingReceiver.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"

namespace platform {

enum class WindowId { Main, Console, Input, Plot, ImageView, UserGui, Debugger, Count };

// A heap block handed over with a post.
struct MessageBlock {
  virtual ~MessageBlock() = default;
};

struct WindowMessage {
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  // Owned by the receiver once delivered: it may take it, otherwise it is freed with the message.
  std::unique_ptr<MessageBlock> block;
  bool isSend = false;  // delivered by Send: the sender waits for Handle's answer
};

// What the shell (Qt) or a test binds to a window address.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual bool OnReceiverThread() const = 0;
  // Runs task later on the receiver's thread. Called with the port locked: it must only queue
  // the task, never call back into the port. A task destroyed without being run is harmless.
  virtual void Schedule(std::function<void()> task) = 0;
  // Called on the receiver's thread.
  virtual LResult Handle(WindowMessage& m) = 0;
};

class WindowPort {
 public:
  static WindowPort& Instance();  // process-wide

  WindowPort(const WindowPort&) = delete;
  WindowPort& operator=(const WindowPort&) = delete;

  // Replaces any binding (the replaced receiver is unbound as by Unbind).
  void Bind(WindowId w, Receiver* r);
  // When r is bound to w: answers every pending Send to it with 0; later posts fail and posts
  // still queued are dropped. A Send whose Handle already runs gets Handle's answer.
  void Unbind(WindowId w, Receiver* r);
  // Unbinds r from every window it is bound to (for a receiver that goes away).
  void UnbindAll(Receiver* r);
  bool IsBound(WindowId w) const;
  // Asynchronous; false (and the block freed) when nobody is bound.
  bool Post(WindowId w, uint32_t message, WParam wp = 0, LParam lp = 0,
            std::unique_ptr<MessageBlock> block = {});
  // Synchronous: waits for Handle's answer; a direct call when already on the receiver's thread;
  // 0 when nobody is bound or when the receiver is unbound while the message waits.
  LResult Send(WindowId w, uint32_t message, WParam wp = 0, LParam lp = 0);

 private:
  struct Binding;
  struct PendingSend;
  struct SendGuard;

  WindowPort() = default;
  void UnbindLocked(size_t index);
  static void AnswerUnhandled(PendingSend& p);

  mutable std::mutex mutex_;
  std::array<std::shared_ptr<Binding>, static_cast<size_t>(WindowId::Count)> bindings_;
};

struct RecordedMessage {
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  bool hadBlock = false;
  bool wasSend = false;
};

// For tests: a receiver with a thread of its own that records every message it handles and
// answers sends through a settable reply function (called for posts too; 0 when none is set).
class RecordingReceiver : public Receiver {
 public:
  RecordingReceiver();
  ~RecordingReceiver() override;  // unbinds itself everywhere, then stops its thread

  void SetReply(std::function<LResult(WindowMessage&)> reply);
  std::vector<RecordedMessage> Messages() const;
  // Until n messages were handled; false on time-out.
  bool WaitForCount(size_t n, uint32_t timeoutMs);

  bool OnReceiverThread() const override;
  void Schedule(std::function<void()> task) override;
  LResult Handle(WindowMessage& m) override;

 private:
  void Loop();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::vector<RecordedMessage> messages_;
  std::function<LResult(WindowMessage&)> reply_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after everything it uses exists
};

}  // namespace platform
