// Editing with the mouse in the offscreen main window: the drag threshold, Shift copies, the bin,
// overlapping unconnected boxes, the menu box, the queued commit, and a whole edit from drag to
// result.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "tests/shell/qt/WaitIdle.h"
#include "tests/visual/qt/AnswerDialog.h"
#include "tests/visual/qt/EditorWindow.h"
#include "visual/qt/Comment.h"
#include "visual/qt/Dialogforms.h"
#include "visual/qt/Termedit.h"

using visual::TDisplayItem;

namespace {

class VisualEditTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ShowWindow();
    Settle();
    HoldClock(5000);
  }

  // The page's program with "Simple Terms" off, laid out by a first frame.
  void Program(const QString& text) {
    Editor()->CBSimpleTerms->setChecked(false);
    form_->CurrentPanel()->SetText(text);
    Frame();
  }
  void Send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(type, at, Panel()->mapToGlobal(at), button, held, keys);
    QApplication::sendEvent(Panel(), &e);
  }
  void Press(QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
  }
  void Move(QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, keys);
    Frame();
  }
  void Release(QPointF at) {
    Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Frame();
  }
  // Presses and lets go on an item's menu box, which opens the context menu.
  void ClickMenuBox(const TDisplayItem& item) {
    const visual::TPointD box = S().View.Map({item.MenuRect.Left + 1.0, item.MenuRect.Top + 1.0});
    Press({box.X, box.Y});
    Release({box.X, box.Y});
  }
  // Drags from one point to another in steps, with a frame after each step (drop targets are
  // those the last frame drew).
  void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Press(from, keys);
    for (int step = 1; step <= 6; ++step) Move(from + (to - from) * step / 6.0, keys);
    Release(to);
  }
};

TEST_F(VisualEditTest, ABoxMovesOnlyPastFiftyDips) {
  Program("a=1,\nb=2");
  const QPointF one = Centre(Root().Kids()[0].Kids()[1]);
  Press(one);
  EXPECT_EQ(S().MouseMode, visual::mmPressed);
  Move(one + QPointF(30, 40));  // exactly 50 DIP away
  EXPECT_EQ(S().MouseMode, visual::mmPressed);
  EXPECT_TRUE(S().Unconnected.empty());
  Move(one + QPointF(0, 51));
  EXPECT_EQ(S().MouseMode, visual::mmDragging);
  ASSERT_EQ(S().Unconnected.size(), 1u);
  EXPECT_TRUE(Root().Kids()[0].Kids()[1].IsPlaceholder());
  Release(one + QPointF(300, 200));
  Finish();
  // The box waits unconnected; the text keeps the program until the structure is complete.
  EXPECT_EQ(S().Unconnected.size(), 1u);
  EXPECT_EQ(Text(), "a=1,\nb=2");
  EXPECT_TRUE(Editor()->StatusLabel->isVisible());
  EXPECT_TRUE(Editor()->StatusLabel->text().contains("Unconnected items will not be saved!"));
}

TEST_F(VisualEditTest, DeleteUnconnectedEmptiesTheWaitingBoxes) {
  Program("a=1,\nb=2");
  const QPointF spot(Panel()->width() * 0.6, Panel()->height() * 0.4);
  Drag(Centre(Root().Kids()[0].Kids()[1]), spot);
  Drag(Centre(Root().Kids()[1]), spot + QPointF(0, 80), Qt::ShiftModifier);
  ASSERT_EQ(S().Unconnected.size(), 2u);
  EXPECT_TRUE(Editor()->StatusLabel->text().contains("Unconnected items will not be saved!"));
  QTest::mouseClick(Editor()->BtnDeleteUnconn, Qt::LeftButton);
  EXPECT_TRUE(S().Unconnected.empty());
  EXPECT_FALSE(Editor()->StatusLabel->text().contains("Unconnected"));
  Frame();
}

TEST_F(VisualEditTest, ShiftCopiesOnlyWhenHeldAtTheThreshold) {
  Program("a=1,\nb=2");
  const QPointF one = Centre(Root().Kids()[0].Kids()[1]);
  Drag(one, one + QPointF(200, 150), Qt::ShiftModifier);
  ASSERT_EQ(S().Unconnected.size(), 1u);
  EXPECT_FALSE(Root().Kids()[0].Kids()[1].IsPlaceholder());

  // Shift pressed only after the drag began: a move.
  const QPointF two = Centre(Root().Kids()[1].Kids()[1]);
  Press(two);
  Move(two + QPointF(0, 60));
  Move(two + QPointF(0, 90), Qt::ShiftModifier);
  Release(two + QPointF(0, 120));
  EXPECT_EQ(S().Unconnected.size(), 2u);
  EXPECT_TRUE(Root().Kids()[1].Kids()[1].IsPlaceholder());
}

TEST_F(VisualEditTest, TheBinCornerDeletesTheDraggedBox) {
  Program("a=1,\nb=2");
  const QPointF one = Centre(Root().Kids()[0].Kids()[1]);
  const QPointF bin(Panel()->width() - 20, Panel()->height() - 20);
  Press(one);
  Move(one + QPointF(100, 100));
  Move(bin);
  EXPECT_TRUE(S().OverBin);
  Release(bin);
  EXPECT_TRUE(S().Unconnected.empty());
  EXPECT_FALSE(S().OverBin);
  EXPECT_TRUE(Root().Kids()[0].Kids()[1].IsPlaceholder());
}

TEST_F(VisualEditTest, TheEarlierOfTwoOverlappingUnconnectedBoxesIsHit) {
  Program("a=1,\nb=2");
  const QPointF spot(500, 300);
  Drag(Centre(Root().Kids()[0].Kids()[1]), spot);
  Drag(Centre(Root().Kids()[1].Kids()[1]), spot);
  ASSERT_EQ(S().Unconnected.size(), 2u);
  Send(QEvent::MouseMove, spot, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(S().HoverItem, S().Unconnected.front());
}

TEST_F(VisualEditTest, TheMenuBoxOpensTheMenuWithoutMovingTheCaret) {
  Program("a=1,\nb=2");
  QTextCursor c = form_->CurrentPanel()->MemoEdit->textCursor();
  c.setPosition(1);
  form_->CurrentPanel()->MemoEdit->setTextCursor(c);
  QStringList captions;
  Panel()->MenuHook = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) captions << (a->isSeparator() ? "-" : a->text());
  };
  const TDisplayItem& second = Root().Kids()[1];
  visual::TPointD box = S().View.Map({(second.MenuRect.Left + second.MenuRect.Right) / 2.0,
                                      (second.MenuRect.Top + second.MenuRect.Bottom) / 2.0});
  Press({box.X, box.Y});
  Release({box.X, box.Y});
  EXPECT_TRUE(captions.contains("Delete"));
  EXPECT_EQ(form_->CurrentPanel()->MemoEdit->textCursor().position(), 1);
  EXPECT_EQ(S().MouseMode, visual::mmIdle);
}

// The menu shows a row for every entry it is given, a leading separator too, which Qt hides unless
// told otherwise. Each separator row shows its line inside the menu's border: Fusion draws a
// separator's line at the top of its row, which for the first row is the border itself.
TEST_F(VisualEditTest, TheMenuShowsEveryRowOfItsEntries) {
  struct Row {
    const char* Name;
    const char* Program;
    std::vector<int> Path;
  } rows[] = {
      {"function", "sqrt(2)", {}},
      {"operator", "1 + 2", {}},
      {"variable", "a = 1", {0}},
      {"sequence", "a=1,\nb=2", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Program(row.Program);
    const TDisplayItem* item = &Root();
    for (int i : row.Path) item = &item->Kids()[i];
    const std::vector<visual::TMenuEntry> entries = S().ContextMenuEntries(item);
    int shown = -1;
    Panel()->MenuHook = [&](QMenu& menu) {
      menu.popup(Panel()->mapToGlobal(QPoint(0, 0)));
      shown = 0;
      const QList<QAction*> actions = menu.actions();
      for (QAction* a : actions) shown += menu.actionGeometry(a).isEmpty() ? 0 : 1;
      ASSERT_EQ(actions.size(), static_cast<qsizetype>(entries.size()));
      // Near the right edge a text row shows the background, a separator row its line.
      const QImage image = menu.grab().toImage();
      const QRect inside = image.rect().adjusted(1, 1, -1, -1);
      const int x = inside.right() - 8;
      auto geometry = [&](size_t i) {
        return menu.actionGeometry(actions[static_cast<qsizetype>(i)]);
      };
      auto isSeparator = [&](size_t i) {
        return entries[i].Action == visual::TMenuAction::Separator;
      };
      const size_t text = isSeparator(0) ? 1 : 0;
      const QRgb background = image.pixel(x, geometry(text).center().y());
      for (size_t i = 0; i < entries.size(); ++i) {
        if (!isSeparator(i)) continue;
        const QRect shownPart = geometry(i) & inside;
        int lines = 0;
        for (int y = shownPart.top(); y <= shownPart.bottom(); ++y) {
          lines += image.pixel(x, y) != background ? 1 : 0;
        }
        EXPECT_GT(lines, 0) << "no line in the separator row " << i;
      }
      menu.hide();
    };
    ClickMenuBox(*item);
    EXPECT_EQ(shown, static_cast<int>(entries.size()));
  }
}

TEST_F(VisualEditTest, AMenuEntryDoesNothingWhenItsBoxWasRebuiltMeanwhile) {
  Program("a=1,\nb=2");
  const TDisplayItem& second = Root().Kids()[1];
  visual::TPointD box = S().View.Map({second.MenuRect.Left + 1.0, second.MenuRect.Top + 1.0});
  QAction* remove = nullptr;
  Panel()->MenuHook = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      if (a->text() == "Delete") remove = a;
    }
    // The page's text changes while the menu is open: the tree is built anew.
    form_->CurrentPanel()->SetText("a=1,\nb=2,\nc=3");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
  };
  Press({box.X, box.Y});
  Release({box.X, box.Y});
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(Text(), "a=1,\nb=2,\nc=3");
  EXPECT_EQ(Root().ChildCount, 3u);
  EXPECT_EQ(S().ContextItem, nullptr);
}

TEST_F(VisualEditTest, SwappingTwoConstantsRewritesTheProgram) {
  Program("a = 5, b = 1, a - b");
  auto constant = [&](int statement) -> TDisplayItem& { return Root().Kids()[statement].Kids()[1]; };
  ASSERT_EQ(constant(0).Kind, visual::dkConstant);
  ASSERT_EQ(constant(1).Kind, visual::dkConstant);
  const QPointF five = Centre(constant(0));
  const QPointF one = Centre(constant(1));
  const QPointF aside(Panel()->width() * 0.6, Panel()->height() * 0.6);

  Drag(five, aside);
  Finish();
  ASSERT_EQ(S().Unconnected.size(), 1u);
  Drag(one, Centre(constant(0)));
  Finish();
  ASSERT_EQ(S().Unconnected.size(), 1u);
  Drag(Centre(*S().Unconnected.front()), Centre(constant(1)));
  Finish();
  EXPECT_TRUE(S().Unconnected.empty());
  EXPECT_FALSE(Editor()->StatusLabel->isVisible());
  const QString text = Text();
  EXPECT_TRUE(text.contains("a = 1")) << text.toStdString();
  EXPECT_TRUE(text.contains("b = 5")) << text.toStdString();

  form_->ActionStart->trigger();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(form_->CurrentPanel()->edtResult->text(), "-4");
}

TEST_F(VisualEditTest, ACommitDuringARunLeavesTheTextAlone) {
  Program("i = 0, while(i < 1e12; i += 1)");
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  S().Commit();
  Settle();
  EXPECT_EQ(Text(), "i = 0, while(i < 1e12; i += 1)");
  EXPECT_EQ(Root().ChildCount, 2u);
}

// A run started (F2) with the structure on screen, the debugger closed: dragging a box out and
// clicking a minus marker while it goes on change nothing; the menu shows its entries disabled;
// after the run the same drag works.
TEST_F(VisualEditTest, WhileARunGoesOnTheStructureRefusesEditsAndStillZooms) {
  Program("v[0] = 7, s = 1, i = 0, while(i < 1e12; i += 1), 9");
  const QPointF spot(Panel()->width() * 0.6, Panel()->height() * 0.5);
  Drag(Centre(Root().Kids()[4]), spot);  // parked beforehand: the sequence gets a minus marker
  Finish();
  ASSERT_EQ(S().Unconnected.size(), 1u);
  const QString text = Text();
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  EXPECT_TRUE(form_->CurrentPanel()->MemoEdit->isReadOnly());
  EXPECT_FALSE(Editor()->BtnDeleteUnconn->isEnabled());

  Drag(Centre(Root().Kids()[1]), spot + QPointF(0, 80));
  const visual::TRectF& minus = Root().Markers[5];
  const visual::TPointD marker = S().View.Map({minus.Left + 1.0, minus.Top + 1.0});
  Press({marker.X, marker.Y});
  Release({marker.X, marker.Y});
  Finish();
  EXPECT_EQ(S().Unconnected.size(), 1u);
  EXPECT_EQ(Root().ChildCount, 5u);
  EXPECT_EQ(Root().Kids()[1].Kind, visual::dkOperator);

  QStringList enabled;
  Panel()->MenuHook = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
    }
    for (QAction* a : menu.actions()) {
      if (a->text() == "Delete") a->trigger();
    }
  };
  ClickMenuBox(Root().Kids()[0]);
  EXPECT_TRUE(enabled.isEmpty()) << enabled.join(", ").toStdString();
  EXPECT_EQ(Root().Kids()[0].Kind, visual::dkOperator);

  const double scale = S().View.M11;
  QWheelEvent wheel(spot, Panel()->mapToGlobal(spot), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Panel(), &wheel);
  EXPECT_GT(S().View.M11, scale);

  EndRun(*form_);
  EXPECT_EQ(Text(), text);
  EXPECT_TRUE(Editor()->BtnDeleteUnconn->isEnabled());
  Frame();
  Drag(Centre(Root().Kids()[1]), spot + QPointF(0, 80));
  EXPECT_EQ(S().Unconnected.size(), 2u);
}

// The box is pressed, F2 starts a run while the button is held, and the mouse moves on and lets
// go: nothing is torn out, neither during the run nor after it.
TEST_F(VisualEditTest, APressMadeBeforeARunTearsNothingOutDuringIt) {
  Program("v[0] = 7, s = 1, i = 0, while(i < 1e12; i += 1), 9");
  const QString text = Text();
  const QPointF from = Centre(Root().Kids()[1]);
  const QPointF to(Panel()->width() * 0.6, Panel()->height() * 0.5);
  Press(from);
  ASSERT_EQ(S().MouseMode, visual::mmPressed);
  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  for (int step = 1; step <= 6; ++step) Move(from + (to - from) * step / 6.0);
  Release(to);
  Finish();
  EXPECT_TRUE(S().Unconnected.empty());
  EXPECT_EQ(Root().ChildCount, 5u);
  EXPECT_EQ(Root().Kids()[1].Kind, visual::dkOperator);
  EndRun(*form_);
  Finish();
  EXPECT_EQ(Text(), text);
  EXPECT_TRUE(S().Unconnected.empty());
  EXPECT_FALSE(Root().Kids()[1].IsPlaceholder());
}

// In a modal dialog the keypad's Enter is the dialog's own key: typed into "Add Comment Before..."
// it starts no run, and the comment then reaches both the structure and the text.
TEST_F(VisualEditTest, KeypadEnterInADialogStartsNoRun) {
  Program("i = 0, while(i < 1e12; i += 1)");
  bool ranInDialog = true;
  WhenShown("comment-keypad-enter", [&](QWidget* dialog) {
    // Opened from the menu the dialog is not yet the active window offscreen.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    visual::CommentForm().Memo->setFocus();
    visual::CommentForm().Memo->setPlainText("note");
    visual::CommentForm().Memo->moveCursor(QTextCursor::End);
    QTest::keyClick(visual::CommentForm().Memo, Qt::Key_Enter, Qt::KeypadModifier);
    Settle();
    ranInDialog = form_->Running;
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    visual::CommentForm().BtnOk->click();
  });
  Panel()->MenuHook = [&](QMenu& menu) {
    for (QAction* a : menu.actions()) {
      if (a->text() == "Add Comment Before...") a->trigger();
    }
  };
  ClickMenuBox(Root().Kids()[0]);
  Settle();
  EXPECT_FALSE(ranInDialog);
  EXPECT_FALSE(form_->Running);
  EXPECT_TRUE(Text().startsWith("/*note")) << Text().toStdString();
  ASSERT_NE(Root().Kids()[0].Atom->CommentsBefore, nullptr);
  EXPECT_EQ(Root().Kids()[0].Atom->CommentsBefore->front().substr(0, 4), "note");
}

// The term dialog parses with the page's parser, whose $ variables a run shares: it never opens
// while a run goes on, and while it is open neither the keypad's Enter nor F2 starts one.
TEST_F(VisualEditTest, TheTermDialogAndARunNeverMeet) {
  Editor()->CBSimpleTerms->setChecked(true);
  form_->CurrentPanel()->SetText("$t = 2, x = $t + 1, i = 0, while(i < 1e12; i += 1)");
  Frame();
  const QPointF term = Centre(Root().Kids()[1]);
  ASSERT_EQ(Root().Kids()[1].Kind, visual::dkTerm);

  form_->ActionStart->trigger();
  ASSERT_TRUE(form_->Running);
  bool opened = false;
  QTimer::singleShot(200, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      opened = true;
      dialog->close();
    }
  });
  QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, term.toPoint());
  QTest::qWait(300);
  EXPECT_FALSE(opened);
  EndRun(*form_);

  bool afterF2 = true, afterEnter = true;
  WhenShown("term-keys", [&](QWidget* dialog) {
    EXPECT_EQ(dialog, &visual::FormTermEdit());
    QWidget* edit = visual::FormTermEdit().Edit;
    QTest::keyClick(edit, Qt::Key_F2);
    Settle();
    afterF2 = form_->Running;
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    Settle();
    afterEnter = form_->Running;
    if (dialog->isVisible()) dialog->close();
  });
  QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, term.toPoint());
  Settle();
  EXPECT_FALSE(afterF2);
  EXPECT_FALSE(afterEnter);
  EXPECT_FALSE(form_->Running);
}

// The status line's longest text, after a box is dragged out, wraps within the editor: the page's
// text keeps its width, in a narrow window and in the window's first size.
TEST_F(VisualEditTest, TheStatusLineNeverNarrowsThePagesText) {
  for (QSize size : {QSize(975, 700), QSize(667, 488)}) {
    SCOPED_TRACE(size.width());
    form_->resize(size);
    Program("v[0] = 7, s = 1, for(i = 0;i < 5;i += 1;s += i), println(s + v[0])");
    Settle();
    Frame();
    QWidget* memo = form_->CurrentPanel()->MemoEdit;
    const int before = memo->width();
    ASSERT_GT(before, 40);
    const QPointF spot(Panel()->width() * 0.7, Panel()->height() * 0.7);
    Drag(Centre(Root().Kids()[1]), spot);
    Finish();
    Settle();
    QLabel* status = Editor()->StatusLabel;
    ASSERT_TRUE(status->isVisible());
    ASSERT_TRUE(status->text().contains("unused place holders")) << status->text().toStdString();
    ASSERT_TRUE(status->text().contains("Unconnected items")) << status->text().toStdString();
    EXPECT_EQ(memo->width(), before);
    // The whole text shows: the line is as tall as its wrapped text needs.
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    EXPECT_LE(status->width(), Editor()->width());
    QTest::mouseClick(Editor()->BtnDeleteUnconn, Qt::LeftButton);
    Settle();
  }
}

}  // namespace
