#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <algorithm>

#include "usergui/qt/Buttonparms.h"
#include "usergui/qt/Displayparms.h"
#include "usergui/qt/Editparms.h"
#include "usergui/qt/Labelparms.h"
#include "usergui/qt/Objectparms.h"
#include "usergui/qt/Scrollbarparms.h"

namespace {

using namespace usergui;

// The focusable widgets in focus-chain order from the first one, radio groups as their items.
QList<QWidget*> FocusChain(QWidget* first, int count) {
  QList<QWidget*> chain{first};
  for (QWidget* w = first->nextInFocusChain(); w != first && chain.size() < count;
       w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus) chain.append(w);
  }
  return chain;
}

QList<QWidget*> Expand(const QList<QWidget*>& widgets) {
  QList<QWidget*> out;
  for (QWidget* w : widgets) {
    if (auto* g = qobject_cast<TRadioGroup*>(w)) {
      out += g->Items();
    } else {
      out.append(w);
    }
  }
  return out;
}

// What a title bar needs for the title: the text in the bold title font and at least three
// frame buttons about as wide as the bar is high; the room allowed beyond that is bounded too.
struct TTitleRoom {
  int least;
  int most;
};
TTitleRoom TitleRoom(const QWidget& window) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const int text = QFontMetrics(font).horizontalAdvance(window.windowTitle());
  const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return {text + 3 * bar, text + 6 * bar};
}

// A window of the given layout width shows its whole title, and is no wider than that needs.
void ExpectTitleFits(const QWidget& window, int layoutWidth) {
  const TTitleRoom room = TitleRoom(window);
  EXPECT_GE(window.width(), room.least) << window.windowTitle().toStdString();
  EXPECT_LE(window.width(), std::max(layoutWidth, room.most));
  EXPECT_GE(window.width(), layoutWidth);
}

QStringList Labels(const QWidget* dialog) {
  QStringList texts;
  for (const QLabel* l : dialog->findChildren<QLabel*>()) texts.append(l->text());
  return texts;
}

TEST(ParameterDialogs, CaptionsSizesFieldsAndTabOrders) {
  QWidget owner;
  TLabelParmForm label(&owner);
  TEditParmForm edit(&owner);
  TDisplayParmForm display(&owner);
  TScrollbarParmForm bar(&owner);
  TButtonParmForm button(&owner);
  struct Case {
    TParmForm* dialog;
    const char* caption;
    QSize size;
    QStringList labels;
    QList<QWidget*> tabs;
    QRect idField;
  };
  const Case cases[] = {
      {&label, "Label Parameters", {201, 104}, {"ID:", "Text:"},
       {label.edtId, label.RGAlign, label.edtText, label.BitBtn1}, {32, 6, 84, 21}},
      {&edit, "Edit Parameters", {201, 104}, {"ID:", "Text:"},
       {edit.edtId, edit.RGAlign, edit.edtText, edit.BitBtn1}, {32, 6, 84, 21}},
      {&display, "Display Parameters", {288, 91}, {"ID:", "Font Size:", "Text:"},
       {display.edtId, display.edtFontSize, display.edtText, display.BitBtn1, display.RGAlign},
       {116, 5, 49, 21}},
      {&bar, "Scrollbar Properties", {198, 158},
       {"ID:", "Minimum:", "Maximum:", "Value:", "Line Size:", "Page Size:"},
       {bar.edtId, bar.BitBtn1, bar.RGOrient, bar.EdtMin, bar.EdtMax, bar.EdtValue, bar.EdtLineSize,
        bar.EdtPageSize},
       {32, 6, 84, 21}},
      {&button, "Button Parameters", {201, 61}, {"ID:", "Label:"},
       {button.edtId, button.edtText, button.BitBtn1}, {39, 8, 76, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.dialog->windowTitle(), c.caption);
    // The layout's size, wider only where the title needs it.
    EXPECT_EQ(c.dialog->height(), c.size.height());
    ExpectTitleFits(*c.dialog, c.size.width());
    EXPECT_TRUE(c.dialog->windowFlags() & Qt::Tool);
    EXPECT_FALSE(c.dialog->isModal());
    EXPECT_EQ(Labels(c.dialog), c.labels);
    EXPECT_EQ(c.dialog->edtId->geometry(), c.idField);
    EXPECT_EQ(c.dialog->BitBtn1->text(), "OK");
    const QList<QWidget*> expected = Expand(c.tabs);
    EXPECT_EQ(FocusChain(c.tabs[0], static_cast<int>(expected.size())), expected);
  }
  EXPECT_EQ(bar.RGOrient->ItemIndex(), 0) << "vertical preselected";
  QStringList items;
  for (QWidget* w : display.RGAlign->Items()) items.append(static_cast<QRadioButton*>(w)->text());
  EXPECT_EQ(items, (QStringList{"Left", "Center", "Right"}));
  // A longer title set later widens the dialog too.
  button.setWindowTitle("Checkbox Parameters");
  ExpectTitleFits(button, 201);
  EXPECT_EQ(button.height(), 61);
}

// The editor's message boxes are as wide as their short texts, but show their whole titles.
TEST(ParameterDialogs, MessageBoxesShowTheirTitles) {
  QWidget owner;
  QMessageBox box(QMessageBox::Warning, "JVQ Calculator", "Error writing file!", QMessageBox::Ok,
                  &owner);
  FitTitle(box);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  ExpectTitleFits(box, 0);
}

// Every hide runs the callback: OK, the close button, or the editor hiding it.
TEST(ParameterDialogs, EveryHideAppliesTheValues) {
  QWidget owner;
  TScrollbarObject object;
  object.Id = 3;
  int changes = 0;
  TParmForm* dialog =
      EditParameters(object, &owner, {10, 10}, nullptr, [&](const QString&) { ++changes; });
  auto* bar = qobject_cast<TScrollbarParmForm*>(dialog);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->EdtValue->text(), "50");
  EXPECT_EQ(bar->EdtMax->text(), "100");
  bar->edtId->setText("x");     // not a number: the bar keeps its id
  bar->EdtMin->setText("-20");
  bar->EdtMax->setText("1.5");  // not a whole number: unchanged
  bar->EdtValue->setText("7");
  bar->RGOrient->SetItemIndex(1);
  QTest::mouseClick(bar->BitBtn1, Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ((std::array{static_cast<int32_t>(object.Id), object.Min, object.Max, object.Position,
                        object.Orientation}),
            (std::array{3, -20, 100, 7, 1}));
  bar->show();
  bar->EdtPageSize->setText("25");
  bar->close();  // the window's close button
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(object.PageSize, 25);
  delete dialog;

  TCheckboxObject box;
  TParmForm* boxDialog = EditParameters(box, &owner, {0, 0}, nullptr, nullptr);
  EXPECT_EQ(boxDialog->windowTitle(), "Checkbox Parameters");
  delete boxDialog;
  TDisplayObject display;
  auto* d =
      static_cast<TDisplayParmForm*>(EditParameters(display, &owner, {0, 0}, nullptr, nullptr));
  d->edtFontSize->setText("big");
  d->edtId->setText("-2147483649");  // below the id range: 0
  d->edtText->setText("V");
  d->hide();
  EXPECT_EQ(display.FontSize, 20);
  EXPECT_EQ(display.Id, 0u);
  EXPECT_EQ(display.Caption, "V");
  delete d;
}

}  // namespace
