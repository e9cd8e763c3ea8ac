// The fixture the visual editor's window tests share: a shown main window with the text and the
// boxes side by side, and the ways to reach its editor, let it paint and find its boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointF>
#include <cstdint>
#include <memory>

#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "tests/shell/qt/WaitIdle.h"
#include "visual/qt/Visform.h"
#include "visual/qt/Vispanel.h"

class EditorWindowTest : public testing::Test {
 protected:
  void TearDown() override { EndRun(*form_); }

  // Shows the window with both views; the caller settles it (some wait for exposure first).
  void ShowWindow() {
    form_ = ShownMainForm();
    form_->resize(1200, 800);
    form_->ActViewBoth->trigger();
  }
  // The panel's animations then run on now_, which only the test moves on.
  void HoldClock(uint32_t start) {
    now_ = start;
    Panel()->ClockHook = [this] { return now_; };
  }

  // Lets layout and paints happen.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  // The page's editor; page -1 is the current one.
  TFormVisEdit* Editor(int page = -1) const {
    TEditPanel* p = page < 0 ? form_->CurrentPanel() : form_->Panel(page);
    return dynamic_cast<TFormVisEdit*>(p->VisualEditor);
  }
  TVisPanel* Panel(int page = -1) const { return Editor(page)->Panel; }
  visual::TVisStructure& S(int page = -1) const { return Panel(page)->Structure; }
  visual::TDisplayItem& Root(int page = -1) const { return *S(page).RootItem; }
  QString Text() const { return form_->CurrentPanel()->Text(); }

  void Frame() { Panel()->repaint(); }
  // Lets the animations end: time passes, a frame ends them, the queued commit runs.
  void Finish() {
    now_ += 250;
    Frame();
    Settle();
    Frame();
  }
  // The centre of an item's box on the panel (DIPs), after the last frame.
  QPointF Centre(const visual::TDisplayItem& item) const {
    visual::TPointD p = S().View.Map({(item.Rect.Left + item.Rect.Right) / 2.0,
                                      (item.Rect.Top + item.Rect.Bottom) / 2.0});
    return {p.X, p.Y};
  }

  std::unique_ptr<TMainForm> form_;
  uint32_t now_ = 0;
};
