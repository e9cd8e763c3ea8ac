// Binds a window to its address on the window port: posts and sends from other threads arrive
// as events on the window's thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/WindowPort.h"

class TWindowReceiver : public QObject, public platform::Receiver {
 public:
  using Handler = std::function<platform::LResult(platform::WindowMessage&)>;

  // Lives as a child of the window, on its thread, and binds itself to the address.
  TWindowReceiver(platform::WindowId id, QObject* window, Handler handler);
  // Unbinds: pending sends are answered with 0 and queued posts are dropped.
  ~TWindowReceiver() override;

  // Unbinds now (the window is closing); later posts fail and sends answer 0.
  void Close();
  bool IsOpen() const { return open_; }
  platform::WindowId Id() const { return id_; }
  // Closes every receiver of the process (shutdown during a run).
  static void CloseAll();

  bool OnReceiverThread() const override;
  // Queues the task; the first task of a burst posts one event, which runs the whole burst in
  // order. A printing loop then costs one event per turn of the event loop, not one per line.
  void Schedule(std::function<void()> task) override;
  platform::LResult Handle(platform::WindowMessage& m) override;

 protected:
  bool event(QEvent* e) override;

 private:
  platform::WindowId id_;
  Handler handler_;
  bool open_ = true;
  std::mutex burstMutex_;
  std::vector<std::function<void()>> burst_;  // tasks queued since the burst event was posted
};
