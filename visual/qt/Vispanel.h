// The structure panel: the widget that shows one page's program as nested boxes and takes the
// mouse. The state, the layout and every decision live in TVisStructure (Visstructure.h); this
// class is its window: it paints the frame with a QPainter canvas, measures texts with Qt's
// fonts, turns Qt's mouse events into the structure's event records, and does what the
// structure asks of its host (repaints, the queued commit, the page's text and caret, the menu,
// the scroll bars and the status line).
#pragma once

#include <QFont>
#include <QColor>
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/qt/D2dpanel.h"
#include "visual/Visstructure.h"

class TFormVisEdit;
class QMenu;

class TVisPanel : public TD2DPanel, public visual::TVisHost, public visual::TTextMeasurer {
  Q_OBJECT
 public:
  TVisPanel(QWidget* owner, TFormVisEdit* form);
  ~TVisPanel() override;

  TFormVisEdit* Form;
  // The fonts of the four text formats; not device resources, they live as long as the panel.
  QFont NormalFormat;
  QFont BoldFormat;
  QFont CommentFormat;
  QFont OperatorFormat;
  // Device resources: made by CreateDeviceResources, dropped by DiscardDeviceResources. A picture
  // that failed to load stays null and is not drawn.
  QImage OpenBinBitmap;
  QImage ClosedBinBitmap;
  QImage StartHereBitmap;
  // One brush per colour of visual::TVisColor; invalid colours while there are no resources.
  static constexpr int kBrushCount = static_cast<int>(visual::TVisColor::Highlight) + 1;
  std::array<QColor, kBrushCount> Brushes;

  visual::TVisStructure Structure;

  // Replaceable for tests: the clock of the animations (milliseconds) and the "Internal Error"
  // box. Empty means the steady clock and the real message box.
  std::function<uint32_t()> ClockHook;
  std::function<void(const std::string&)> InternalErrorHook;
  // Called with the context menu instead of showing it (tests pick an entry and trigger it).
  std::function<void(QMenu&)> MenuHook;

  void CreateDeviceResources() override;
  void DiscardDeviceResources() override;
  void Render(bool fromThread) override;

  void SetScrollX(float position) { Structure.SetScrollX(position); }
  void SetScrollY(float position) { Structure.SetScrollY(position); }
  void DeleteUnconnected() { Structure.DeleteUnconnected(); }
  void SetSimpleTerms(bool on) { Structure.SetSimpleTerms(on); }

  // visual::TVisHost
  uint32_t TickCount() override;
  void Invalidate() override;
  void QueueCommit() override;
  void SetPanelText(const std::string& text) override;
  void SetCaretPos(int position) override;
  void ShowHelpFor(const std::string& name) override;
  void ShowInternalError(const std::string& message) override;
  void SetStatusText(const std::string& text) override;
  void SetScrollBars(const visual::TScrollBarState& horizontal,
                     const visual::TScrollBarState& vertical) override;
  void ShowContextMenu(double x, double y) override;

  // visual::TTextMeasurer
  visual::TTextSize Measure(const std::string& text, visual::TVisFont font, float maxWidth,
                            float maxHeight) override;

  const QFont& FontOf(visual::TVisFont font) const;
  const QImage& Picture(visual::TVisPicture picture) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool commitQueued_ = false;
  bool repaintQueued_ = false;
};
