#include "shell/qt/Qtport.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {

const QEvent::Type kBurstEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Receivers of the process; touched on the user-interface thread only.
std::vector<TWindowReceiver*>& Receivers() {
  static std::vector<TWindowReceiver*> receivers;
  return receivers;
}

}  // namespace

TWindowReceiver::TWindowReceiver(platform::WindowId id, QObject* window, Handler handler)
    : QObject(window), id_(id), handler_(std::move(handler)) {
  Receivers().push_back(this);
  platform::WindowPort::Instance().Bind(id_, this);
}

TWindowReceiver::~TWindowReceiver() {
  Close();
  auto& all = Receivers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TWindowReceiver::Close() {
  if (!open_) return;
  open_ = false;
  platform::WindowPort::Instance().UnbindAll(this);
}

void TWindowReceiver::CloseAll() {
  for (TWindowReceiver* r : Receivers()) r->Close();
}

bool TWindowReceiver::OnReceiverThread() const { return QThread::currentThread() == thread(); }

void TWindowReceiver::Schedule(std::function<void()> task) {
  bool first;
  {
    std::lock_guard lock(burstMutex_);
    first = burst_.empty();
    burst_.push_back(std::move(task));
  }
  if (first) QCoreApplication::postEvent(this, new QEvent(kBurstEvent));
}

platform::LResult TWindowReceiver::Handle(platform::WindowMessage& m) { return handler_(m); }

bool TWindowReceiver::event(QEvent* e) {
  if (e->type() != kBurstEvent) return QObject::event(e);
  // Taken whole: tasks queued while it runs make a burst (and an event) of their own.
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(burstMutex_);
    tasks.swap(burst_);
  }
  for (auto& task : tasks) {
    if (task) task();
    task = nullptr;  // free what it holds (a text block) before the next one runs
  }
  return true;
}
