/*
 * Draws a widget's whole area at each paint, with an optional thread that keeps asking for new
 * frames. A paint first takes over a changed size, then draws one frame under the render lock,
 * making the device resources if none are valid. The thread draws nothing itself: it queues
 * updates, and posts an event when it ends, so that it is joined on the widget's own thread. The
 * recursive lock lets the drawing path call the resource methods, which lock again.
 */
#include "shell/qt/D2dpanel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <chrono>

namespace {

// Posted by the ticker as it ends.
const QEvent::Type UM_D2D_THREADDONE = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

TD2DPanel::TD2DPanel(QWidget* owner, bool runThread) : QWidget(owner), FRunThread(runThread) {
  // Every frame covers the whole control: no background erase, so nothing flickers.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FDashStroke = QPen(Qt::black, 1.0, Qt::DashLine, Qt::RoundCap, Qt::SvgMiterJoin);
  FDashStroke.setMiterLimit(10.0);
  FTextFormat = QFont("Verdana");
  FTextFormat.setPixelSize(30);
}

TD2DPanel::~TD2DPanel() {
  // The thread posts to this object, so it has to be joined before the object goes; destroying a
  // joinable std::thread would also end the program.
  if (FRenderThread.joinable()) {
    FStopRenderThread = true;
    FRenderThread.join();
  }
  // Subclasses have released their own resources in their destructors already.
  DiscardRenderTarget();
}

void TD2DPanel::paintEvent(QPaintEvent*) {
  if (FDipWidth != width() || FDipHeight != height()) ResizeRenderTarget();
  RenderFrame(false);
  if (FRunThread && !FRenderThread.joinable()) StartRenderThread();
}

void TD2DPanel::ResizeRenderTarget() {
  std::lock_guard<std::recursive_mutex> lock(FRenderLock);
  // Qt's logical pixels are device-independent already; the painter scales to the device.
  FDipWidth = width();
  FDipHeight = height();
}

bool TD2DPanel::CreateRenderTarget() {
  std::lock_guard<std::recursive_mutex> lock(FRenderLock);
  FTargetValid = true;
  CreateDeviceResources();
  return true;
}

void TD2DPanel::DiscardRenderTarget() {
  std::lock_guard<std::recursive_mutex> lock(FRenderLock);
  if (!FTargetValid) return;
  DiscardDeviceResources();
  FTargetValid = false;
}

void TD2DPanel::RenderFrame(bool fromThread) {
  // With no ticker the frame waits for the lock. While one exists a paint only tries it, so the
  // user interface does not block.
  if (fromThread || !FRenderThread.joinable()) {
    Lock();
  } else if (!TryLock()) {
    return;  // the ticker is drawing; its next frame comes anyway
  }
  if (!(fromThread && FStopRenderThread)) {
    if (!FTargetValid) CreateRenderTarget();
    if (FTargetValid) {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      FRenderTarget = &painter;
      Render(fromThread);
      FRenderTarget = nullptr;
      // A failed end or the test hook drops the resources here, and the next frame makes them
      // again through CreateRenderTarget.
      const bool lost = FLoseDevice || !painter.end();
      FLoseDevice = false;
      if (lost) DiscardRenderTarget();
    }
  }
  Unlock();
}

void TD2DPanel::CreateDeviceResources() { FDefaultBrush = QBrush(Qt::black); }

void TD2DPanel::DiscardDeviceResources() { FDefaultBrush = QBrush(); }

void TD2DPanel::StartRenderThread() {
  FStopRenderThread = false;
  if (FRenderThread.joinable()) return;
  // Widgets paint only on their own thread: the ticker asks for frames, the paints draw them.
  FRenderThread = std::thread([this] {
    while (!FStopRenderThread) {
      QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::postEvent(this, new QEvent(UM_D2D_THREADDONE));
  });
}

bool TD2DPanel::event(QEvent* e) {
  if (e->type() != UM_D2D_THREADDONE) return QWidget::event(e);
  WMRenderThreadDone();
  return true;
}

void TD2DPanel::WMRenderThreadDone() {
  if (FRenderThread.joinable()) FRenderThread.join();
  RenderThreadDone();
}

void TD2DPanel::Render(bool) {
  QPainter& p = *FRenderTarget;
  const double w = FDipWidth;
  const double h = FDipHeight;
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(FDefaultBrush, 1.0));
  p.setBrush(Qt::NoBrush);
  // At 200 x 100 the centre is (100, 50) and the radii are 100 and 50, so the ellipse touches the
  // edges.
  p.drawEllipse(QPointF(w / 2, h / 2), w / 2, h / 2);
  p.setPen(FDashStroke);
  p.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
  p.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
  p.setFont(FTextFormat);
  p.setPen(QPen(FDefaultBrush, 1.0));
  p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QString::number(FFrameCounter++));
}
