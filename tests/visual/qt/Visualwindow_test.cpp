// The visual editor in the offscreen main window, as a user meets it: a document opened, the
// palette, the boxes beside the text, the caret following clicks and the boxes following the caret,
// "Simple Terms", a faulty text, the empty program, zoom and pan, and what the panel shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/Helppanel.h"
#include "tests/visual/qt/EditorWindow.h"
#include "visual/qt/Wicbitmaploader.h"

using visual::TDisplayItem;

namespace {

QStringList ChildTexts(const QTreeWidgetItem* node) {
  QStringList list;
  for (int i = 0; i < node->childCount(); ++i) list << node->child(i)->text(0);
  return list;
}

class VisualWindowTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ShowWindow();
    Settle();
  }
  // The window goes before the folder its document lies in.
  void TearDown() override {
    EditorWindowTest::TearDown();
    form_.reset();
  }

  QPlainTextEdit* Memo() const { return form_->CurrentPanel()->MemoEdit; }

  bool Open(const QByteArray& bytes) {
    QString path = dir_.filePath("doc.kxm");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    f.close();
    bool ok = form_->OpenFile(path);
    form_->ActViewBoth->trigger();
    Settle();
    return ok;
  }
  // Types into the current page at the end of its text.
  void Type(const QString& text) {
    QTextCursor c = Memo()->textCursor();
    c.movePosition(QTextCursor::End);
    Memo()->setTextCursor(c);
    Memo()->insertPlainText(text);
    Settle();
  }
  QImage Grab() {
    Panel()->repaint();
    return Panel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir dir_;
};

TEST_F(VisualWindowTest, PaletteKeepsItsOrderAndItsEntries) {
  ASSERT_TRUE(Open("/*$$panel:Global$$*/\ndefine(zeta();1), define(Alpha();2), "
                   "define(beta();3)/*$$panel:Calculator 1$$*/\nzeta()"));
  QTreeWidget* tree = Editor()->TreeView;
  EXPECT_FALSE(tree->isSortingEnabled());
  QStringList top;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
  EXPECT_EQ(top, QStringList({"Basic", "Operators", "Functions", "User-Functions"}));
  EXPECT_EQ(ChildTexts(tree->topLevelItem(0)),
            QStringList({"Sequence", "Constant", "Variable", "Array", "Term", "Nul",
                         "Definition"}));
  EXPECT_EQ(ChildTexts(tree->topLevelItem(1)),
            QStringList({"| (Or)", "& (And)", "> (Greater Than)", "< (Less Than)",
                         "== (Is Equal To)", ">= (Greater Or Equal)", "<= (Less Or Equal)",
                         "!= (Not Equal)", "= (Assignment)", "+ (Add)", "- (Subtract)",
                         "/ (Divide)", "* (Multiply)", "+= (Add and Assign)",
                         "-= (Subtract and Assign)", "*= (Multiply and Assign)",
                         "/= (Divide and Assign)", "^ (Raise To Power)"}));
  // Byte order: capitals first.
  EXPECT_EQ(ChildTexts(tree->topLevelItem(3)), QStringList({"Alpha", "beta", "zeta"}));

  // Categories in their fixed order; in each, every built-in of it once, without regard to case
  // alphabetically; together every built-in with a category, and no define.
  const QTreeWidgetItem* functions = tree->topLevelItem(2);
  EXPECT_EQ(ChildTexts(functions),
            QStringList({"Math", "Program", "Array", "String", "File-IO", "System", "Image",
                         "Console", "2D-Plot", "GPIB", "Serial-IO", "Net-IO", "GUI"}));
  int listed = 0;
  for (int c = 0; c < functions->childCount(); ++c) {
    const QTreeWidgetItem* category = functions->child(c);
    SCOPED_TRACE(category->text(0).toStdString());
    QStringList names = ChildTexts(category);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    for (int i = 0; i < category->childCount(); ++i) {
      const visual::TVisCreator* entry = Editor()->EntryOf(category->child(i));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Kind, visual::pkFunction);
      EXPECT_EQ(QString(entry->Creator->Name), names[i]);
      EXPECT_STREQ(entry->Creator->Category, category->text(0).toLatin1().constData());
    }
    listed += category->childCount();
  }
  int withCategory = 0;
  for (const auto& [name, creator] : form_->MainParser->Creators) {
    withCategory += creator->Category != nullptr ? 1 : 0;
  }
  EXPECT_EQ(listed, withCategory);
  EXPECT_EQ(Editor()->PaletteNode("define"), nullptr);

  // Each entry is known by its record; groups and user functions carry none.
  const visual::TVisCreator* equal = Editor()->EntryOf(Editor()->PaletteNode("== (Is Equal To)"));
  ASSERT_NE(equal, nullptr);
  EXPECT_EQ(equal->Kind, visual::pkOperator);
  EXPECT_EQ(equal->Code, 'e');
  EXPECT_EQ(Editor()->EntryOf(Editor()->PaletteNode("Definition"))->Kind, visual::pkDefinition);
  EXPECT_EQ(Editor()->EntryOf(tree->topLevelItem(2)), nullptr);
  EXPECT_EQ(Editor()->EntryOf(Editor()->PaletteNode("beta")), nullptr);
}

// Every entry can be read whole: the column takes the widest open entry's text, and where that
// is wider than the palette the tree scrolls sideways to it. Narrower, it still fills the palette.
TEST_F(VisualWindowTest, EveryPaletteEntryCanBeReadWhole) {
  QTreeWidget* tree = Editor()->TreeView;
  Settle();
  EXPECT_EQ(tree->columnWidth(0), tree->viewport()->width());
  // Opened one after the other, as the user opens them, in a palette first shown with the text.
  form_->ActViewText->trigger();
  Settle();
  form_->ActViewVisual->trigger();
  Settle();
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if ((*it)->childCount() == 0) continue;
    tree->scrollToItem(*it);
    const QRect row = tree->visualItemRect(*it);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      {row.left() - tree->indentation() / 2, row.center().y()});
    Settle();
    ASSERT_TRUE((*it)->isExpanded()) << (*it)->text(0).toStdString();
  }
  tree->scrollToTop();
  Settle();
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  int widest = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    const QString text = (*it)->text(0);
    SCOPED_TRACE(text.toStdString());
    const int need = tree->fontMetrics().horizontalAdvance(text) + 2 * margin;
    EXPECT_GE(tree->visualItemRect(*it).width(), need);
    widest = std::max(widest, tree->visualItemRect(*it).right());
  }
  QScrollBar* sideways = tree->horizontalScrollBar();
  EXPECT_GE(sideways->maximum() + tree->viewport()->width(), widest);
}

// The help lines at the panel's foot end above its edge: their last line keeps its descenders.
TEST_F(VisualWindowTest, TheHelpLinesEndAboveThePanelsFoot) {
  ASSERT_TRUE(Open("a=1"));
  const QImage shot = Grab();
  const int h = Panel()->height();
  int lowest = -1;
  for (int y = h - 80; y < h; ++y) {
    for (int x = 0; x < Panel()->width() / 2; ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c != QColor(Qt::white) && c.red() == c.green() && c.green() == c.blue()) lowest = y;
    }
  }
  ASSERT_GE(lowest, 0);
  EXPECT_LT(lowest, h - 1);
}

TEST_F(VisualWindowTest, HoveringABuiltInSelectsItAndShowsItsHelp) {
  QTreeWidget* tree = Editor()->TreeView;
  auto hover = [&](QTreeWidgetItem* node) {
    tree->scrollToItem(node);
    Settle();
    QTest::mouseMove(tree->viewport(), tree->visualItemRect(node).center());
    Settle();
  };
  auto help = [&] { return form_->HelpPanel->csFunctions->currentText(); };
  const QString before = help();

  // Groups and operators are only selected.
  tree->expandItem(tree->topLevelItem(1));
  QTreeWidgetItem* plus = Editor()->PaletteNode("+ (Add)");
  hover(plus);
  EXPECT_EQ(tree->currentItem(), plus);
  hover(tree->topLevelItem(2));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
  EXPECT_EQ(help(), before);

  tree->collapseItem(tree->topLevelItem(1));
  tree->expandItem(tree->topLevelItem(2));
  tree->expandItem(tree->topLevelItem(2)->child(0));
  QTreeWidgetItem* sqrt = Editor()->PaletteNode("sqrt");
  ASSERT_NE(sqrt, nullptr);
  hover(sqrt);
  EXPECT_EQ(tree->currentItem(), sqrt);
  EXPECT_TRUE(help().startsWith("sqrt")) << help().toStdString();
}

TEST_F(VisualWindowTest, SimpleTermsCollapseAndExpandTheProgram) {
  ASSERT_TRUE(Open("a=1+2"));
  EXPECT_TRUE(Editor()->CBSimpleTerms->isChecked());
  EXPECT_EQ(Root().Kind, visual::dkTerm);

  Editor()->CBSimpleTerms->setChecked(false);
  ASSERT_EQ(Root().Kind, visual::dkOperator);
  ASSERT_EQ(Root().ChildCount, 2u);
  EXPECT_EQ(Root().Kids()[0].Kind, visual::dkVariable);
  EXPECT_EQ(Root().Kids()[1].Kind, visual::dkOperator);

  // An array element is never simple: x[1]=1+2 keeps the assignment's box.
  form_->CurrentPanel()->SetText("x[1]=1+2");
  Editor()->CBSimpleTerms->setChecked(true);
  ASSERT_EQ(Root().Kind, visual::dkOperator);
  EXPECT_EQ(Root().Kids()[0].Kind, visual::dkArray);
  EXPECT_EQ(Root().Kids()[1].Kind, visual::dkTerm);
}

TEST_F(VisualWindowTest, ASyntaxErrorKeepsTheLastStructure) {
  ASSERT_TRUE(Open("a=1,\nb=2"));
  Editor()->CBSimpleTerms->setChecked(false);
  ASSERT_EQ(Root().Kind, visual::dkSequence);
  TolvoParser::TParserAtom* shown = Root().Atom;

  Type(",\nc=(");
  EXPECT_TRUE(form_->SyntaxError);
  EXPECT_EQ(Root().Atom, shown);
  EXPECT_EQ(Root().ChildCount, 2u);
  EXPECT_TRUE(Root().LaidOut || (Grab(), Root().LaidOut));

  Type("3)");
  EXPECT_FALSE(form_->SyntaxError);
  EXPECT_EQ(Root().ChildCount, 3u);
}

TEST_F(VisualWindowTest, TheEmptyProgramShowsAPlaceholderAndTheStartPicture) {
  ASSERT_TRUE(Open(""));
  EXPECT_TRUE(Root().IsPlaceholder());
  QImage shot = Grab();
  // The placeholder's top left corner at (10, 10), the picture to its right.
  QImage start;
  ASSERT_TRUE(visual::LoadPngResource("StartHere", start));
  int coloured = 0;
  for (int y = 23; y < 23 + start.height(); ++y) {
    for (int x = 32; x < 32 + start.width(); ++x) {
      QColor c = shot.pixelColor(x, y);
      coloured += c.green() > c.red() + 40 ? 1 : 0;
    }
  }
  EXPECT_GT(coloured, 100);
  EXPECT_NE(shot.pixelColor(10, 20), QColor(Qt::white));
  EXPECT_EQ(Editor()->StatusLabel->isVisible(), false);
}

TEST_F(VisualWindowTest, AClickOnABoxPutsTheCaretOnItsText) {
  ASSERT_TRUE(Open("a=1,\nbb=sqrt(16)"));
  Editor()->CBSimpleTerms->setChecked(false);
  Grab();
  ASSERT_EQ(Root().ChildCount, 2u);
  const TDisplayItem& second = Root().Kids()[1];
  ASSERT_EQ(second.Kind, visual::dkOperator);
  // The assignment's left operand: the variable bb.
  const TDisplayItem& bb = second.Kids()[0];
  ASSERT_EQ(bb.Kind, visual::dkVariable);
  QTest::mouseClick(Panel(), Qt::LeftButton, {}, Centre(bb).toPoint());
  Settle();
  EXPECT_EQ(Memo()->textCursor().position(), 5);
  EXPECT_EQ(Memo()->textCursor().selectedText(), "");

  // A click on a built-in's name shows its help.
  const TDisplayItem& call = second.Kids()[1];
  ASSERT_EQ(call.Kind, visual::dkFunction);
  QPointF name = QPointF(call.MenuRect.Left + 6, call.MenuRect.Bottom + 8);
  visual::TPointD at = S().View.Map({name.x(), name.y()});
  QTest::mouseClick(Panel(), Qt::LeftButton, {}, QPoint(std::lround(at.X), std::lround(at.Y)));
  Settle();
  EXPECT_TRUE(form_->HelpPanel->csFunctions->currentText().startsWith("sqrt"));
}

TEST_F(VisualWindowTest, ACaretMoveScrollsTheStructureToItsBox) {
  QByteArray text;
  for (int i = 0; i < 60; ++i) text += "v" + QByteArray::number(i) + "=" + QByteArray::number(i) + ",\n";
  text += "last=sqrt(2)";
  ASSERT_TRUE(Open(text));
  uint32_t now = 1000;
  Panel()->ClockHook = [&now] { return now; };
  Grab();
  const TDisplayItem& last = Root().Kids()[Root().ChildCount - 1];
  ASSERT_GT(S().View.Map({0, last.Rect.Top}).Y, Panel()->height());

  // Inside the last statement (past the last recorded node nothing scrolls).
  QTextCursor inLast = Memo()->textCursor();
  inLast.setPosition(Memo()->toPlainText().size() - 5);
  Memo()->setTextCursor(inLast);
  for (int frame = 0; frame < 4; ++frame) {
    now += 100;
    Grab();
  }
  double top = S().View.Map({0, Root().Kids()[Root().ChildCount - 1].Rect.Top}).Y;
  EXPECT_GE(top, 0.0);
  EXPECT_LT(top, Panel()->height());
}

TEST_F(VisualWindowTest, LeavingGlobalGivesThePagesItsFunctionsAnew) {
  ASSERT_TRUE(Open("/*$$panel:Global$$*/\ndefine(g(x);x*2), define(h();1)"
                   "/*$$panel:Calculator 1$$*/\ny=g(2)+h()"));
  Editor()->CBSimpleTerms->setChecked(false);
  const QTreeWidgetItem* user = Editor()->UserFunctionsNode;
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(ChildTexts(user), QStringList({"g", "h"}));
  ASSERT_EQ(Root().Kind, visual::dkOperator);
  const TDisplayItem& sum = Root().Kids()[1];
  ASSERT_EQ(sum.Kids()[0].Kind, visual::dkUserCall);

  // g goes from the Global program; h gets a parameter.
  form_->PageControl->setCurrentIndex(0);
  form_->Panel(0)->SetText("define(h(k);k)");
  form_->PageControl->setCurrentIndex(1);
  Settle();
  EXPECT_EQ(ChildTexts(Editor()->UserFunctionsNode), QStringList({"h"}));
  EXPECT_TRUE(Root().Kids()[1].Kids()[0].IsPlaceholder());
  const TDisplayItem& h = Root().Kids()[1].Kids()[1];
  ASSERT_EQ(h.Kind, visual::dkUserCall);
  EXPECT_EQ(h.ChildCount, 1u);
  Grab();
  EXPECT_TRUE(Root().LaidOut);
}

TEST_F(VisualWindowTest, ANewPageCallsTheGlobalFunctionsFromTheStart) {
  ASSERT_TRUE(Open("/*$$panel:Global$$*/\ndefine(g(x);x*2)/*$$panel:Calculator 1$$*/\n1"));
  form_->NewPanel();
  Settle();
  form_->CurrentPanel()->SetText("y=g(1)");
  Editor()->CBSimpleTerms->setChecked(false);
  ASSERT_EQ(Root().Kind, visual::dkOperator);
  EXPECT_EQ(Root().Kids()[1].Kind, visual::dkUserCall);
  EXPECT_EQ(ChildTexts(Editor()->UserFunctionsNode), QStringList({"g"}));
}

TEST_F(VisualWindowTest, TheDeepestProgramTheParserTakesShowsBothWays) {
  // A chain of 9,999 additions: as deep as a parse may build.
  QByteArray chain = "1";
  for (int i = 1; i < 9999; ++i) chain += "+1";
  ASSERT_TRUE(Open(chain));
  ASSERT_FALSE(form_->SyntaxError);
  EXPECT_EQ(Root().Kind, visual::dkTerm);
  Grab();
  Editor()->CBSimpleTerms->setChecked(false);
  ASSERT_EQ(Root().Kind, visual::dkOperator);
  Grab();
  EXPECT_TRUE(Root().LaidOut);
  EXPECT_TRUE(Editor()->SBVert->isVisible());
  // A hover deep inside is found.
  QTest::mouseMove(Panel(), QPoint(Panel()->width() / 2, Panel()->height() / 2));
  EXPECT_NE(S().HoverItem, nullptr);
  Editor()->CBSimpleTerms->setChecked(true);
  Grab();
  EXPECT_EQ(Root().Kind, visual::dkTerm);
}

TEST_F(VisualWindowTest, AHiddenEditorTakesTheLastGoodTextWhenShown) {
  form_->ActViewText->trigger();
  Settle();
  EXPECT_FALSE(Editor()->Shown());
  Type("x=1+2");
  Type("*");  // a syntax error: the good text before it is kept
  // Another calculator page is parsed into the main parser meanwhile.
  form_->NewPanel();
  form_->Panel(2)->SetText("y=5");
  EXPECT_TRUE(Root(1).IsPlaceholder());
  EXPECT_EQ(Editor(1)->Source->PageCopy->Text, "");

  form_->PageControl->setCurrentIndex(1);
  form_->ActViewBoth->trigger();
  Settle();
  EXPECT_EQ(Editor(1)->Source->PageCopy->Text, "x=1+2");
  EXPECT_EQ(Root(1).Kind, visual::dkTerm);
}

TEST_F(VisualWindowTest, WheelZoomsAboutTheMouseAndTheRightButtonPans) {
  ASSERT_TRUE(Open("a=1+2,\nb=3"));
  Grab();
  const QPoint mouse(150, 60);
  visual::TPointD before = S().InverseView.Map({150.0, 60.0});
  QWheelEvent wheel(QPointF(mouse), Panel()->mapToGlobal(QPointF(mouse)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Panel(), &wheel);
  Grab();
  EXPECT_NEAR(S().View.M11, std::pow(1.05, 4), 1e-9);
  visual::TPointD after = S().InverseView.Map({150.0, 60.0});
  EXPECT_NEAR(after.X, before.X, 1e-9);
  EXPECT_NEAR(after.Y, before.Y, 1e-9);

  const double dx = S().View.Dx;
  const double dy = S().View.Dy;
  QTest::mousePress(Panel(), Qt::RightButton, {}, QPoint(200, 200));
  QMouseEvent move(QEvent::MouseMove, QPointF(237, 181), Panel()->mapToGlobal(QPointF(237, 181)),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(Panel(), &move);
  QTest::mouseRelease(Panel(), Qt::RightButton, {}, QPoint(237, 181));
  // The offset at the press is kept in single precision.
  EXPECT_NEAR(S().View.Dx, dx + 37, 1e-4);
  EXPECT_NEAR(S().View.Dy, dy - 19, 1e-4);
}

TEST_F(VisualWindowTest, ThePanelShowsTheBinTheHelpAndScrollBarsAlsoAfterALostDevice) {
  // A structure that fits needs no scroll bars.
  ASSERT_TRUE(Open("a=1"));
  Grab();
  EXPECT_FALSE(Editor()->SBHoriz->isVisible());
  EXPECT_FALSE(Editor()->SBVert->isVisible());

  ASSERT_TRUE(Open("define(f(x); x*2),\nv[0]=f(3)+sqrt(16)*2-1,\nwhile(v[0]<10; v[0]+=1)"));
  Editor()->CBSimpleTerms->setChecked(false);
  QImage shot = Grab();
  const int w = Panel()->width();
  const int h = Panel()->height();
  // The bin, half transparent, in the lower right corner.
  int bin = 0;
  for (int y = h - 58; y < h; ++y) {
    for (int x = w - 60; x < w; ++x) bin += shot.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
  }
  EXPECT_GT(bin, 300);
  // The help text, light grey, at the lower left.
  int help = 0;
  for (int y = h - 80; y < h; ++y) {
    for (int x = 0; x < 300; ++x) {
      QColor c = shot.pixelColor(x, y);
      help += c != QColor(Qt::white) && c.red() == c.green() && c.green() == c.blue() ? 1 : 0;
    }
  }
  EXPECT_GT(help, 100);

  // Zoomed in until the structure is larger than the panel both ways.
  for (int notch = 0; notch < 8; ++notch) S().ZoomAt(20, 20, 120);
  shot = Grab();
  Settle();
  shot = Grab();
  const double s = S().View.M11;
  QScrollBar* horizontal = Editor()->SBHoriz;
  QScrollBar* vertical = Editor()->SBVert;
  ASSERT_TRUE(horizontal->isVisible());
  ASSERT_TRUE(vertical->isVisible());
  EXPECT_EQ(horizontal->pageStep(), Panel()->width());
  EXPECT_EQ(vertical->pageStep(), Panel()->height());
  EXPECT_EQ(horizontal->maximum(),
            static_cast<int>(S().ExtentWidth * static_cast<float>(s)) - Panel()->width() + 1);
  EXPECT_EQ(vertical->maximum(),
            static_cast<int>(S().ExtentHeight * static_cast<float>(s)) - Panel()->height() + 1);
  EXPECT_EQ(horizontal->value(), std::max(0, static_cast<int>(-S().View.Dx)));
  // Moving a bar moves the view.
  horizontal->setValue(horizontal->maximum() / 2);
  EXPECT_EQ(S().View.Dx, -(horizontal->maximum() / 2));

  shot = Grab();
  Panel()->LoseDeviceAtNextFrame();
  Panel()->repaint();
  EXPECT_FALSE(Panel()->HasRenderTarget());
  EXPECT_FALSE(Panel()->Brushes[0].isValid());
  EXPECT_TRUE(Panel()->ClosedBinBitmap.isNull());
  QImage again = Grab();
  EXPECT_EQ(again, shot);
}

}  // namespace
