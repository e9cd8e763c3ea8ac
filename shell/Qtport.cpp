/*
 * Connects a window id of the platform's WindowPort to a handler through a QObject. Schedule wraps
 * a task in an event, and event() runs it later on the receiver's own thread. The constructor
 * binds the receiver; Close, which the destructor also calls, unbinds it once.
 */
#include "shell/Qtport.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TTaskEvent : public QEvent {
 public:
  explicit TTaskEvent(std::function<void()> task) : QEvent(kTaskEvent), Task(std::move(task)) {}
  std::function<void()> Task;
};

// Receivers of the process; touched on the user-interface thread only.
std::vector<TWindowReceiver*>& Receivers() {
  static std::vector<TWindowReceiver*> receivers;
  return receivers;
}

}  // namespace

// The window becomes the QObject parent, so it deletes the receiver with itself.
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
  // postEvent may be called from any thread and takes ownership of the event. Qt discards it when
  // the receiver is destroyed first, and the task then never runs.
  QCoreApplication::postEvent(this, new TTaskEvent(std::move(task)));
}

platform::LResult TWindowReceiver::Handle(platform::WindowMessage& m) { return handler_(m); }

bool TWindowReceiver::event(QEvent* e) {
  if (e->type() != kTaskEvent) return QObject::event(e);
  auto* task = static_cast<TTaskEvent*>(e);
  if (task->Task) task->Task();
  return true;
}
