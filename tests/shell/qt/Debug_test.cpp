// The debugger window without a run: the drawing of the structure rows, breakpoints, the caret
// node, scrolling, and the drawing base beneath the structure view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/Parser.h"
#include "shell/qt/D2dpanel.h"
#include "shell/qt/Debug.h"
#include "shell/Debugrows.h"

namespace {

using namespace TolvoParser;

// One parsed program and its structure tree.
class TProgram {
 public:
  // The text is set first, then parsed. Tree() builds from the last parse, so it is called only
  // after this has returned true.
  bool Parse(const std::string& text) {
    parser_.SetText(text);
    return parser_.ParseText(nullptr, &atoms_);
  }
  TAtomHierarchy* Tree() { return parser_.BuildHierarchy(); }
  TParser& Parser() { return parser_; }

 private:
  // Declared before parser_, which is given its address: members are destroyed in reverse order,
  // so the list outlives the parser that points to it.
  std::list<TVarEntryBase*> globals_;
  TParser parser_{&globals_};
  std::vector<TAtomPosInfo> atoms_;
};

// ---- The window ----

class DebugFormTest : public testing::Test {
 protected:
  // The host's callbacks stand in for the main window. They capture the fixture, so a test steers
  // the window through running_ and reads what it reported from selected_ and updates_.
  void SetUp() override {
    TDebugHost host;
    host.IsRunning = [this] { return running_; };
    host.SelectAtomText = [this](TParserAtom* atom) { selected_.push_back(atom); };
    host.UpdateActions = [this] { ++updates_; };
    form_ = std::make_unique<TDebugForm>(host);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  void Show(const std::string& text) {
    ASSERT_TRUE(program_.Parse(text));
    form_->SetHierarchy(program_.Tree());
  }
  // Paints the panel as it stands now. FullWalk is switched back afterwards, so it holds for this
  // one picture. RGB32 makes every pixel opaque, so pixels compare directly with qRgb values.
  QImage Grab(bool fullWalk = false) {
    form_->Panel->FullWalk = fullWalk;
    QImage image = form_->Panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    form_->Panel->FullWalk = false;
    return image;
  }
  // A height inside a row, 5 pixels below its top. It counts from the top of the view, not of the
  // tree: with the scroll bar at 10, RowY(0) lies on row 10.
  static int RowY(int row) { return THierarchyPanel::kRowHeight * row + 5; }
  TParserAtom* AtomOfRow(int row) const { return form_->FRows.AtomAt(row); }
  // Sends the event straight to the panel. Only the angle delta is filled in, where 120 is one
  // notch of a common wheel and a negative value turns towards the end.
  void Wheel(int delta) {
    QPoint at(40, 40);
    QWheelEvent e(at, form_->Panel->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form_->Panel, &e);
  }

  // Declared before form_, so the parser is destroyed after the window that shows its tree.
  TProgram program_;
  std::unique_ptr<TDebugForm> form_;
  std::vector<TParserAtom*> selected_;
  bool running_ = false;
  int updates_ = 0;
};

TEST_F(DebugFormTest, LayoutAndStartState) {
  EXPECT_EQ(form_->windowTitle(), "Debug Window");
  EXPECT_EQ(form_->PanelVars->width(), 1);
  EXPECT_FALSE(form_->BtnRemoveBreakpoints->isEnabled());
  EXPECT_TRUE(form_->HintLabel->text().contains("the hiercharchy is updated in parallel."));
  EXPECT_EQ(form_->BtnRun->toolTip(), "Run in Debug Mode");
  EXPECT_FALSE(form_->HasTree());
  EXPECT_EQ(form_->GetBreakpoints(), nullptr);
}

TEST_F(DebugFormTest, BreakpointFlagsStayWhileTheRowCountStays) {
  Show("a = b + 1");
  // The rows run in reading order: a, =, b, +, 1. Rows 1 and 4 are therefore the assignment and
  // the constant.
  ASSERT_EQ(form_->FRows.Count(), 5);
  form_->ToggleBreakpoint(1);
  form_->ToggleBreakpoint(4);
  EXPECT_TRUE(form_->BtnRemoveBreakpoints->isEnabled());
  // The caller owns the returned list, hence the unique_ptr. Without a breakpoint to report the
  // result is null, not an empty list.
  std::unique_ptr<std::vector<TParserAtom*>> list(form_->GetBreakpoints());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<TParserAtom*>{AtomOfRow(1), AtomOfRow(4)}));

  Show("x * y - 2");  // another program of five nodes: the flags stay on rows 1 and 4
  list.reset(form_->GetBreakpoints());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, (std::vector<TParserAtom*>{AtomOfRow(1), AtomOfRow(4)}));

  form_->ForgetHierarchy();  // a failed parse: no rows, the flags wait
  EXPECT_EQ(form_->GetBreakpoints(), nullptr);
  // Five nodes once more, so the waiting flags of rows 1 and 4 count again and the list has two
  // entries.
  Show("p = q / r");
  list.reset(form_->GetBreakpoints());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);

  Show("a = 1");  // three nodes: cleared
  EXPECT_EQ(form_->GetBreakpoints(), nullptr);
  EXPECT_FALSE(form_->BtnRemoveBreakpoints->isEnabled());

  form_->ToggleBreakpoint(0);
  form_->RemoveAllBreakpoints();
  EXPECT_EQ(form_->GetBreakpoints(), nullptr);
  EXPECT_FALSE(form_->BtnRemoveBreakpoints->isEnabled());
}

TEST_F(DebugFormTest, DrawsWhiteAndTheGutterWithoutATree) {
  QImage image = Grab();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(60, image.height() / 2), qRgb(255, 255, 255));
  // Column 14 lies in the gutter's line, which is drawn even when there are no rows. Column 17 is
  // the first one the loop below expects to be blank.
  EXPECT_NE(image.pixel(14, image.height() / 2), qRgb(255, 255, 255));
  // Nothing else: every pixel right of the gutter line is white.
  for (int y = 0; y < image.height(); ++y) {
    // An ASSERT, so that a wrong picture stops at its first bad pixel instead of reporting each
    // one.
    for (int x = 17; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
  }
}

TEST_F(DebugFormTest, DrawsBreakpointsCaretAndStopBand) {
  // Rows: a, =, b, +, c, *, d. The plain picture is taken before anything is marked, to prove that
  // the colours checked later come from the marks.
  Show("a = b + c*d");
  QImage plain = Grab();
  EXPECT_EQ(plain.pixel(7, RowY(2)), qRgb(255, 255, 255));
  form_->ToggleBreakpoint(2);
  form_->SetCurrentAtom(AtomOfRow(3));  // "Operator: +" at level 1
  QImage marked = Grab();
  EXPECT_EQ(marked.pixel(7, RowY(2)), qRgb(255, 0, 0));
  // The caret's highlight: translucent blue over white just left of the label.
  const int x2 = 16 + 12 + 2;
  QRgb highlight = marked.pixel(x2 + 5, RowY(3));
  // Blue at an opacity of 0.2 over white leaves red at 0.8 * 255 = 204 and blue at 255. The
  // tolerance of 2 allows for rounding in the blending.
  EXPECT_NEAR(qRed(highlight), 204, 2);
  EXPECT_NEAR(qBlue(highlight), 255, 2);
  EXPECT_EQ(plain.pixel(x2 + 5, RowY(3)), qRgb(255, 255, 255));
  // Its label is drawn in black.
  bool dark = false;
  // The highlight's own red is about 204, so only the label's strokes can fall below 80.
  for (int x = x2 + 6; x < x2 + 40; ++x) dark = dark || qRed(marked.pixel(x, RowY(3))) < 80;
  EXPECT_TRUE(dark);
  // The stop band spans the row right of the gutter.
  form_->FStopAtom = AtomOfRow(5);
  QImage stopped = Grab();
  EXPECT_NEAR(qRed(stopped.pixel(stopped.width() - 10, RowY(5) + 1)), 204, 2);
  // The row above stays white at the same column, so the band does not reach up out of its own
  // row.
  EXPECT_EQ(stopped.pixel(stopped.width() - 10, RowY(4)), qRgb(255, 255, 255));
}

TEST_F(DebugFormTest, PaintingTheRowsInViewMatchesTheFullWalk) {
  std::string text = "a = 1";
  // Each turn adds an assignment with nested operators, a call and an index, for i = 7 ", b7 = (c
  // + d*sin(7)) - e[7]", so that rows of many levels meet the edges of the view.
  for (int i = 0; i < 60; ++i) text += ", b" + std::to_string(i) + " = (c + d*sin(" +
                                       std::to_string(i) + ")) - e[i]";
  Show(text);
  ASSERT_FALSE(form_->ScrollBar->isHidden());
  for (int r = 0; r < form_->FRows.Count(); r += 7) form_->ToggleBreakpoint(r);
  form_->FAutoScroll = false;
  for (int position : {0, 13, 250, form_->ScrollBar->maximum()}) {
    SCOPED_TRACE(position);
    form_->ScrollBar->setValue(position);
    // Read back instead of using position, because the scroll bar limits a value to its range. The
    // caret and stop rows are then chosen from the rows really in view.
    const int top = form_->ScrollBar->value();
    form_->FCaretAtom = AtomOfRow(top + 3);
    form_->FStopAtom = AtomOfRow(top + 4);
    QImage clipped = Grab(false);
    QImage full = Grab(true);
    // The full walk serves as the reference: leaving out rows beyond the view must not change a
    // single pixel, including lines that pass through the view from rows outside it.
    EXPECT_TRUE(clipped == full);
    EXPECT_EQ(form_->ScrollBar->value(), top);  // in view: no scrolling asked for
  }
}

TEST_F(DebugFormTest, CaretMovesScrollTheRowIntoView) {
  std::string text = "0";
  for (int i = 1; i < 200; ++i) text += ", " + std::to_string(i);
  Show(text);
  ASSERT_FALSE(form_->ScrollBar->isHidden());
  const int visible = form_->ScrollBar->pageStep();
  // At the maximum the last row stands at the bottom: 100 rows with 20 in view would give 80.
  EXPECT_EQ(form_->ScrollBar->maximum(), form_->FRows.Count() - visible);
  form_->SetCurrentAtom(AtomOfRow(150));
  Grab();
  EXPECT_EQ(form_->FScrollTarget, 150);
  // The scrolling runs on a timer, which needs the event loop that qWait turns. The limit of five
  // seconds keeps the test from hanging.
  QElapsedTimer t;
  t.start();
  while (form_->ScrollTimer->isActive() && t.elapsed() < 5000) QTest::qWait(10);
  const int position = form_->ScrollBar->value();
  EXPECT_LE(position, 150);
  // The last row in view is position + visible - 1: from position 140 with 20 rows in view, rows
  // 140 to 159 are shown.
  EXPECT_GE(position + visible - 1, 150);
  EXPECT_FALSE(form_->FAutoScroll);
}

TEST_F(DebugFormTest, MouseTogglesBreakpointsSelectsSourceAndScrolls) {
  std::string text = "0";
  for (int i = 1; i < 100; ++i) text += ", " + std::to_string(i);
  Show(text);
  Grab();
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(5, RowY(2)));
  std::unique_ptr<std::vector<TParserAtom*>> list(form_->GetBreakpoints());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(*list, std::vector<TParserAtom*>{AtomOfRow(2)});
  // A right click in the gutter must do nothing. The list read after the scrolling proves it, as
  // row 3 is missing there.
  QTest::mouseClick(form_->Panel, Qt::RightButton, {}, QPoint(5, RowY(3)));
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(60, RowY(4)));
  EXPECT_EQ(selected_, std::vector<TParserAtom*>{AtomOfRow(4)});

  Wheel(-120);
  EXPECT_EQ(form_->ScrollBar->value(), 1);
  Wheel(-360);
  EXPECT_EQ(form_->ScrollBar->value(), 4);
  Wheel(240);
  EXPECT_EQ(form_->ScrollBar->value(), 2);
  // Ten notches up from row 2 would lead to -8; the bar stops at 0.
  Wheel(1200);
  EXPECT_EQ(form_->ScrollBar->value(), 0);
  // Rows are counted from the scrolled top.
  form_->ScrollBar->setValue(10);
  Grab();
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(5, RowY(0)));
  list.reset(form_->GetBreakpoints());
  EXPECT_EQ(*list, (std::vector<TParserAtom*>{AtomOfRow(2), AtomOfRow(10)}));

  // A run that is not stopped takes no clicks.
  running_ = true;
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(5, RowY(1)));
  running_ = false;
  list.reset(form_->GetBreakpoints());
  // Still rows 2 and 10: the click on row 11 was ignored.
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(DebugFormTest, ClicksAndWheelWithoutATreeChangeNothing) {
  Show("a = b + 1");
  form_->ToggleBreakpoint(0);
  form_->ForgetHierarchy();
  Grab();
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(5, RowY(1)));
  QTest::mouseClick(form_->Panel, Qt::LeftButton, {}, QPoint(60, RowY(1)));
  Wheel(-120);
  EXPECT_TRUE(selected_.empty());
  EXPECT_EQ(form_->ScrollBar->value(), 0);
  // The flags outlive the tree, one byte for each of the five rows. A click taken by mistake would
  // have set the second.
  EXPECT_EQ(form_->FBreakpointFlags, (std::vector<uint8_t>{1, 0, 0, 0, 0}));
}

TEST_F(DebugFormTest, ATreeAtTheDepthLimitDrawsAndScrolls) {
  std::string text = "a";
  for (int i = 0; i < kMaxTreeDepth - 1; ++i) text += "+a";
  Show(text);
  // kMaxTreeDepth operands have one operator fewer between them: a+a+a gives 3 + 2 = 5 rows. Such
  // a chain nests one level per operator, which brings the tree to the limit.
  ASSERT_EQ(form_->FRows.Count(), 2 * kMaxTreeDepth - 1);
  form_->ScrollBar->setValue(form_->ScrollBar->maximum() / 2);
  QImage middle = Grab();
  // Deep rows are indented beyond the view: only their ancestors' lines cross it, and the gutter.
  EXPECT_NE(middle.pixel(14, 20), qRgb(255, 255, 255));
  form_->ScrollBar->setValue(form_->ScrollBar->maximum());
  QImage end = Grab();
  EXPECT_TRUE(end == Grab(true));
}

TEST_F(DebugFormTest, ClosingHidesAndUpdatesTheMainWindowsActions) {
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  // Counted since SetUp, so showing the window made no such call and closing it made exactly one.
  EXPECT_EQ(updates_, 1);
}

// ---- The drawing base ----

class TCountingPanel : public TD2DPanel {
 public:
  explicit TCountingPanel(bool runThread) : TD2DPanel(nullptr, runThread) {}
  // Done here, while the object is still a TCountingPanel: virtual calls from the base's
  // destructor would no longer reach the overrides below.
  ~TCountingPanel() override { DiscardRenderTarget(); }
  void CreateDeviceResources() override {
    TD2DPanel::CreateDeviceResources();
    ++Created;
  }
  void DiscardDeviceResources() override {
    ++Discarded;
    TD2DPanel::DiscardDeviceResources();
  }
  // Notes the width and the brush before the base draws, which shows that both were ready when the
  // frame began.
  void Render(bool fromThread) override {
    ++Frames;
    Width = FDipWidth;
    BrushSet = FDefaultBrush.style() != Qt::NoBrush;
    TD2DPanel::Render(fromThread);
  }
  void RenderThreadDone() override {
    Done = true;
    // Records whether the thread had already ended at the moment of this call; asking later could
    // hide a wrong order.
    JoinedAtDone = !RenderThreadRunning();
  }
  int Created = 0, Discarded = 0, Frames = 0, Width = 0;
  bool BrushSet = false, Done = false, JoinedAtDone = false;
};

TEST(D2DPanel, LostDeviceAndResize) {
  TCountingPanel panel(false);
  panel.resize(120, 80);
  QImage first = panel.grab().toImage();
  EXPECT_EQ(panel.Created, 1);
  EXPECT_EQ(panel.Width, 120);
  EXPECT_TRUE(panel.BrushSet);
  // The base's frame: white, a black ellipse and dashed cross.
  EXPECT_EQ(first.pixel(2, 2) | 0xFF000000, qRgb(255, 255, 255));
  panel.LoseDeviceAtNextFrame();
  panel.grab();
  EXPECT_EQ(panel.Discarded, 1);
  // The frame that loses the device does not replace it; the next one creates the resources again.
  EXPECT_FALSE(panel.HasRenderTarget());
  panel.grab();
  EXPECT_EQ(panel.Created, 2);
  EXPECT_TRUE(panel.HasRenderTarget());
  panel.resize(200, 90);
  panel.grab();
  EXPECT_EQ(panel.Width, 200);
  EXPECT_EQ(panel.Created, 2);  // a resize keeps the resources
  EXPECT_FALSE(panel.RenderThreadRunning());
  // One frame per grab: the first, the one that lost the device, the one after it and the resized
  // one.
  EXPECT_EQ(panel.Frames, 4);
}

TEST(D2DPanel, TickerRepaintsUntilStopped) {
  TCountingPanel panel(true);
  panel.resize(50, 50);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QElapsedTimer t;
  t.start();
  while (panel.Frames <= 3 && t.elapsed() < 5000) QTest::qWait(5);
  EXPECT_GT(panel.Frames, 3);  // frames keep coming without anything asking for them
  EXPECT_TRUE(panel.RenderThreadRunning());
  panel.StopRenderThread();
  // Stopping gets its own five seconds, and the loop keeps events running until RenderThreadDone
  // has been called.
  t.restart();
  while (!panel.Done && t.elapsed() < 5000) QTest::qWait(5);
  EXPECT_TRUE(panel.Done);
  EXPECT_TRUE(panel.JoinedAtDone);
  // A later paint starts the ticker again; destroying the panel ends it.
}

}  // namespace
