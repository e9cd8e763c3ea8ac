// Base of the controls that draw their whole area every frame (the debugger's structure view and
// the visual editor's panel): a render lock, the size in device-independent pixels (Qt's logical
// pixels), device resources made lazily at a paint, and a frame drawn by the subclass's Render
// between BeginDraw and EndDraw. Qt has no lost device; a test hook stands in for one.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <thread>

class QPainter;

class TD2DPanel : public QWidget {
  Q_OBJECT
 public:
  // runThread: a ticker thread repaints the control continuously from its first paint on.
  TD2DPanel(QWidget* owner, bool runThread);
  ~TD2DPanel() override;

  void Lock() { FRenderLock.lock(); }
  bool TryLock() { return FRenderLock.try_lock(); }
  void Unlock() { FRenderLock.unlock(); }

  bool CreateRenderTarget();
  void DiscardRenderTarget();
  void ResizeRenderTarget();
  void RenderFrame(bool fromThread);

  virtual void StartRenderThread();
  // On the user-interface thread after the ticker has ended.
  virtual void RenderThreadDone() {}
  // Overrides call the base first, then make their own resources.
  virtual void CreateDeviceResources();
  // Overrides release their own resources, then call the base.
  virtual void DiscardDeviceResources();
  virtual void Render(bool fromThread);

  // Asks a running ticker to end; RenderThreadDone follows on this thread.
  void StopRenderThread() { FStopRenderThread = true; }
  bool HasRenderTarget() const { return FTargetValid; }
  bool RenderThreadRunning() const { return FRenderThread.joinable(); }
  // For tests: the next frame ends as if the device had been lost.
  void LoseDeviceAtNextFrame() { FLoseDevice = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* e) override;

  std::recursive_mutex FRenderLock;
  bool FRunThread;
  std::thread FRenderThread;
  std::atomic<bool> FStopRenderThread{false};
  int FDipWidth = 0;
  int FDipHeight = 0;
  // The painter of the frame being drawn: set only inside Render.
  QPainter* FRenderTarget = nullptr;
  QBrush FDefaultBrush;  // a device resource: valid between Create- and DiscardDeviceResources
  QPen FDashStroke;
  QFont FTextFormat;
  int FFrameCounter = 0;

 private:
  void WMRenderThreadDone();

  bool FTargetValid = false;
  bool FLoseDevice = false;
};
