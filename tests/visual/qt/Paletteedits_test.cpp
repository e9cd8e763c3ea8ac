// Palette drags and the edit dialogs in the offscreen main window: the panel's drag events carry
// the palette's MIME data, and the dialogs that follow a drop or a double click are answered as a
// user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "interpreter/Operands.h"
#include "tests/visual/qt/AnswerDialog.h"
#include "tests/shell/qt/WaitIdle.h"
#include "tests/visual/qt/EditorWindow.h"
#include "usergui/qt/Parmform.h"
#include "visual/qt/Constval.h"
#include "visual/qt/Varname.h"
#include "visual/qt/Editbridge.h"

using visual::TDisplayItem;

namespace {

// Drops every mouse release of the object it watches.
class TReleaseEater : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::MouseButtonRelease;
  }
};

class PaletteEditsTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ShowWindow();
    // Under a real X server the panel paints (and so lays its boxes out) only once it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    Settle();
    HoldClock(1000);
    Editor()->CBSimpleTerms->setChecked(false);
  }

  visual::TEditBridge& Edits() const { return *Editor()->findChild<visual::TEditBridge*>(); }
  // The MIME data a drag of the palette node with this text carries.
  QMimeData* DataOf(const QString& node) const {
    QTreeWidgetItem* item = Editor()->PaletteNode(node);
    EXPECT_NE(item, nullptr) << node.toStdString();
    std::optional<visual::TPaletteEntry> entry = Edits().EntryOfNode(item);
    EXPECT_TRUE(entry.has_value()) << node.toStdString();
    auto* data = new QMimeData;
    if (entry.has_value()) data->setData(visual::kPaletteMimeType, visual::EncodePaletteEntry(*entry));
    return data;
  }
  // Enter, a move and, unless left, the drop, as Qt delivers them to the panel. Whether the
  // panel accepted the enter.
  bool DragTo(const QString& node, QPointF at, bool drop = true) {
    std::unique_ptr<QMimeData> data(DataOf(node));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Panel(), &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Panel(), &move);
    Frame();
    if (drop) {
      QDropEvent dropped(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(Panel(), &dropped);
    } else {
      QDragLeaveEvent leave;
      QApplication::sendEvent(Panel(), &leave);
    }
    return true;
  }
};

TEST_F(PaletteEditsTest, AVariableDropOpensTheNameDialogAfterTheDrop) {
  form_->CurrentPanel()->SetText("");
  Frame();
  const QPointF root = Centre(*S().RootItem);
  std::unique_ptr<QMimeData> data(DataOf("Variable"));
  QDragEnterEvent enter(root.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  ASSERT_NE(S().PaletteItem, nullptr);
  const std::string letter = static_cast<TolvoParser::TOperand*>(S().PaletteItem->Atom)->Name;
  QDropEvent drop(root, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Panel(), &drop);
  // No leave follows a drop: the preview is gone all the same; the dialog is still to come.
  EXPECT_EQ(S().PaletteItem, nullptr);
  EXPECT_TRUE(S().DialogOpen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  bool asked = false;
  WhenShown("varname-drop", [&](QWidget* dialog) {
    asked = true;
    EXPECT_EQ(dialog, &visual::FormVarName());
    EXPECT_EQ(visual::FormVarName().Edit->text().toStdString(), letter);
    visual::FormVarName().Button2->click();  // Cancel keeps the default name
  });
  Settle();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(S().DialogOpen);
  EXPECT_EQ(Text(), "");  // written at the next commit only
  Finish();
  S().Commit();
  EXPECT_EQ(Text().toStdString(), letter);
}

TEST_F(PaletteEditsTest, LeavingFreesThePreviewAndAVanishedFunctionIsRefused) {
  form_->PageControl->setCurrentIndex(0);
  form_->Panel(0)->SetText("define(g(x); x)");
  form_->PageControl->setCurrentIndex(1);
  Settle();
  form_->CurrentPanel()->SetText("g(1)");
  Frame();
  ASSERT_TRUE(DragTo("Sequence", {500, 400}, false));
  EXPECT_EQ(S().PaletteItem, nullptr);
  std::unique_ptr<QMimeData> data(DataOf("g"));
  form_->PageControl->setCurrentIndex(0);
  form_->CurrentPanel()->SetText("1");
  form_->PageControl->setCurrentIndex(1);
  Settle();
  QDragEnterEvent enter(QPoint(500, 400), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(Panel(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_EQ(S().PaletteItem, nullptr);
}

// From an empty page to a result: "=" on the root, "Variable" named x, "Constant" as hex 1F.
TEST_F(PaletteEditsTest, TheWholeRoadFromAnEmptyPage) {
  form_->CurrentPanel()->SetText("");
  Frame();
  ASSERT_TRUE(DragTo("= (Assignment)", Centre(*S().RootItem)));
  Settle();
  Finish();
  ASSERT_EQ(S().RootItem->Kind, visual::dkOperator);

  WhenShown("varname-road", [](QWidget*) {
    QTest::keyClicks(visual::FormVarName().Edit, "x");
    QTest::keyClick(visual::FormVarName().Edit, Qt::Key_Return);
  });
  ASSERT_TRUE(DragTo("Variable", Centre(S().RootItem->Children[0])));
  Settle();
  Finish();

  WhenShown("constval-road", [](QWidget*) {
    TFormConstVal& form = visual::FormConstVal();
    static_cast<QAbstractButton*>(form.RG->Items()[visual::ctHex])->click();
    form.Edit->setText("1F");
    form.Button1->click();
  });
  ASSERT_TRUE(DragTo("Constant", Centre(S().RootItem->Children[1])));
  Settle();
  Finish();
  EXPECT_EQ(Text(), "x = 0x1f");
  EXPECT_FALSE(Editor()->StatusLabel->isVisible());

  form_->ActionStart->trigger();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(form_->CurrentPanel()->edtResult->text(), "31");
}

// A drag from the palette ends in the drag's own loop, which takes the button's release: the tree
// must not be left half in a selection drag, or it swallows the next click (here the expand arrow
// of "Operators") and the next drag picks up the row that drag moved to.
TEST_F(PaletteEditsTest, AfterADragFromThePaletteTheNextClickCounts) {
  QTreeWidget* tree = Editor()->TreeView;
  QWidget* viewport = tree->viewport();
  for (const char* group : {"Functions", "Program"}) Editor()->PaletteNode(group)->setExpanded(true);
  QTreeWidgetItem* operators = Editor()->PaletteNode("Operators");
  ASSERT_FALSE(operators->isExpanded());
  QTreeWidgetItem* forNode = Editor()->PaletteNode("for");
  tree->scrollToItem(forNode);
  Settle();
  const QPoint from = tree->visualItemRect(forNode).center();
  // Under X11 the release that ends the drag stays with the drag: the tree never gets it.
  TReleaseEater eater;
  viewport->installEventFilter(&eater);
  bool dragged = false;
  // The drag's loop waits for the release, as it does for the user.
  QTimer::singleShot(0, [&] {
    dragged = tree->findChild<QDrag*>() != nullptr;
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
  });
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  // A hand starts slowly: the first moves stay below the drag distance.
  for (int dx : {1, 2, 3}) QTest::mouseMove(viewport, from + QPoint(dx, 0));
  QTest::mouseMove(viewport, from + QPoint(60, 0));
  Settle();
  viewport->removeEventFilter(&eater);
  EXPECT_TRUE(dragged);

  const QRect row = tree->visualItemRect(operators);
  const QPoint arrow(row.left() - tree->indentation() / 2, row.center().y());
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, arrow);
  EXPECT_TRUE(operators->isExpanded());
}

TEST_F(PaletteEditsTest, ADoubleClickRenamesAVariable) {
  form_->CurrentPanel()->SetText("a = 1");
  Frame();
  const QPointF a = Centre(S().RootItem->Children[0]);
  WhenShown("varname-dblclick", [](QWidget*) {
    visual::FormVarName().Edit->setText("my var");
    visual::FormVarName().Button1->click();
  });
  QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, a.toPoint());
  Settle();
  EXPECT_EQ(Text(), "my_var = 1");
}

}  // namespace
