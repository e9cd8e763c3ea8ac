/*
 * Checks the runtime controls made from .gui rows: a row becomes an object, the object gets a Qt
 * widget on a panel, and changes travel both ways between them. Tests act on the widgets through
 * Qt events or on the objects through SetObjectProperty, then compare the two sides. Reported
 * consumes the change flag and the event, so every call to it starts a new period of observation.
 * The tests without the fixture delete the panel before the objects and check that every kind
 * draws something.
 */
#include "usergui/qt/Calcwidgets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "tests/usergui/TestValues.h"
#include "usergui/qt/Editctrl.h"

namespace usergui {
namespace {

using testing_values::Number;
using testing_values::Text;

// A panel made from .gui rows, its controls made as a runtime panel makes them.
class RuntimePanel : public ::testing::Test {
 protected:
  // A row holds the kind, left, top, right, bottom and id, then what the kind adds: "0", "2", "1",
  // "22", "3", "1", "Voltage", "1" is a label with id 1. Widget, Object and Reported take the
  // position in the list, counted from 0, while SetObjectProperty takes the id.
  void Make(std::initializer_list<tokenlist> rows) {
    for (const tokenlist& row : rows) {
      list_.Objects.push_back(TGuiObjectList::ObjectFromRow(row));
      EXPECT_NE(list_.Objects.back(), nullptr);
    }
    list_.GuiEvent = &event_;
    list_.BuildIdMap();
    panel_.resize(500, 400);
    panel_.show();
    CreateRuntimeControls(list_, &panel_);
    // A failure here leaves only Make; the test that called it runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_));
  }
  template <class TWidget>
  TWidget* Widget(size_t i) {
    // The result is null both when the object has no widget and when its widget is of another
    // class.
    return qobject_cast<TWidget*>(ControlWidget(*list_.Objects.at(i)));
  }
  template <class TObject>
  TObject& Object(size_t i) {
    // A wrong kind throws std::bad_cast here, so a test never works on a mismatched object.
    return dynamic_cast<TObject&>(*list_.Objects.at(i));
  }
  // Whether a user action was reported since the last look: the flag and the event.
  bool Reported(size_t i) {
    // The event is shared by the whole list but the flag belongs to one object. On a panel with
    // several controls a report from another control therefore fails the comparison below. Both
    // are read before comparing, so neither is left over for the next call.
    const bool signalled = event_.Wait(0);
    const bool changed = list_.TestAndClearChanged(list_.Objects.at(i)->Id);
    EXPECT_EQ(signalled, changed);
    return changed;
  }

  // Members are destroyed in reverse order: the panel with its child widgets first, then the
  // objects, and last the event that the list points to.
  platform::Event event_{platform::Event::Mode::Auto};
  TGuiObjectList list_;
  QWidget panel_;
};

TEST_F(RuntimePanel, PlacesEveryControlOnTheGridAndShowsIt) {
  Make({{"0", "2", "1", "22", "3", "1", "Voltage", "1"},
        {"4", "10", "10", "2", "3", "2", "Inside out"},
        {"3", "0", "5", "30", "8", "3", "t", "0"}});
  for (size_t i = 0; i < list_.Objects.size(); ++i) {
    QWidget* w = ControlWidget(*list_.Objects[i]);
    ASSERT_NE(w, nullptr);
    const TPixelRect r = PixelRect(list_.Objects[i]->Rect);
    EXPECT_EQ(w->geometry(), QRect(r.Left, r.Top, r.Width, r.Height)) << i;
    EXPECT_TRUE(w->isVisible()) << i;
    EXPECT_EQ(w->parentWidget(), &panel_);
    EXPECT_FALSE(list_.Objects[i]->Changed);
  }
  EXPECT_EQ(Widget<QLabel>(0)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  // QLabel would by default detect rich text, and a caption with tags would be shown as markup.
  EXPECT_EQ(Widget<QLabel>(0)->textFormat(), Qt::PlainText);
  // This row has left 10 and right 2, top 10 and bottom 3; the negative extents end up as an empty
  // size, and the control still counts as visible.
  EXPECT_EQ(Widget<QPushButton>(1)->size(), QSize(0, 0));
  // The panel outlives its controls here, so the widgets must be gone from it and the objects must
  // have let go of them.
  DestroyRuntimeControls(list_);
  EXPECT_EQ(ControlWidget(*list_.Objects[0]), nullptr);
  EXPECT_TRUE(panel_.findChildren<QWidget*>().isEmpty());
}

TEST_F(RuntimePanel, DisplayShowsYellowOnBlackInItsSize) {
  Make({{"1", "0", "0", "20", "5", "7", "88", "0", "30"}});
  QLabel* label = Widget<QLabel>(0);
  EXPECT_EQ(label->font().pointSize(), 30);
  EXPECT_EQ(label->text(), "88");
  const QImage image = label->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::black));
  int yellow = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Thresholds in place of one exact yellow also count pixels that smoothing has blended
      // slightly with the black.
      if (c.red() > 200 && c.green() > 200 && c.blue() < 60) ++yellow;
    }
  }
  EXPECT_GT(yellow, 20) << "the text is drawn in yellow";
  // A font size of 0 keeps the control's font instead of an invalid one.
  Object<TDisplayObject>(0).FontSize = 0;
  list_.Objects[0]->UpdateControl();
  EXPECT_EQ(label->font().pointSize(), 30);
}

TEST_F(RuntimePanel, TextsShowTheirWindows1252Letters) {
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells the
  // two encodings apart.
  Make({{"4", "0", "0", "15", "4", "1", "Gr\xFC\xDF \x80"},
        {"3", "0", "5", "30", "8", "2", "\xB5", "0"}});
  EXPECT_EQ(Widget<QPushButton>(0)->text(), QString::fromUtf8("Grüß €"));
  // and a confirmed text comes back in the same bytes, '?' for what they cannot hold
  auto* form = Widget<TEditCtrlForm>(1);
  EXPECT_EQ(form->Edit->text(), QString::fromUtf8("µ"));
  form->Edit->setText(QString::fromUtf8("Grüß € \u4E00"));
  form->BtnOk->click();
  EXPECT_EQ(Object<TEditControlObject>(1).Text, "Gr\xFC\xDF \x80 ?");
}

TEST_F(RuntimePanel, BarTakesItsRangeAsAPair) {
  // After the id come Min, Max, page size, line size, position and orientation, where 0 is
  // vertical and 1 horizontal.
  Make({{"2", "0", "0", "5", "25", "1", "20", "100", "10", "1", "50", "0"},
        {"2", "6", "0", "11", "25", "2", "0", "5", "1", "1", "3", "1"},
        {"2", "12", "0", "17", "25", "3", "100", "0", "10", "1", "50", "0"}});
  QSlider* bar = Widget<QSlider>(0);
  EXPECT_EQ(bar->minimum(), 20);
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), 50);
  // The ticks divide the range by ten: (100 - 20) / 10 = 8.
  EXPECT_EQ(bar->tickInterval(), 8);
  EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
  EXPECT_EQ(bar->orientation(), Qt::Vertical);
  // A vertical QSlider has its minimum at the bottom unless its appearance is inverted.
  EXPECT_TRUE(bar->invertedAppearance()) << "the minimum is at the top";
  QSlider* small = Widget<QSlider>(1);
  EXPECT_EQ(small->orientation(), Qt::Horizontal);
  EXPECT_FALSE(small->invertedAppearance());
  EXPECT_EQ(small->tickPosition(), QSlider::NoTicks);
  // Min above Max leaves the control's own range; the object keeps both.
  QSlider* inverted = Widget<QSlider>(2);
  EXPECT_EQ(inverted->minimum(), 0);
  // 0 to 99 is the range a new QSlider starts with, which shows that neither 100 nor 0 was passed
  // on.
  EXPECT_EQ(inverted->maximum(), 99);
  EXPECT_EQ(Object<TScrollbarObject>(2).Min, 100);
  // Setting up the range and position while the control is created must not look like a user
  // action.
  EXPECT_FALSE(Reported(0));

  // A later range that moves the position reports like a user's move.
  EXPECT_TRUE(list_.SetObjectProperty(1, TScrollbarObject::PropMin, Number(60)));
  // The new minimum 60 lies above the position 50, so the slider moves its value up to 60 and the
  // object follows.
  EXPECT_EQ(bar->value(), 60);
  EXPECT_EQ(Object<TScrollbarObject>(0).Position, 60);
  EXPECT_TRUE(Reported(0));
  // Max below Min is not applied.
  EXPECT_TRUE(list_.SetObjectProperty(1, TScrollbarObject::PropMax, Number(10)));
  EXPECT_EQ(bar->maximum(), 100);
  EXPECT_EQ(Object<TScrollbarObject>(0).Max, 10);
}

TEST_F(RuntimePanel, BarReportsKeysDragsAndScriptMoves) {
  Make({{"2", "0", "0", "5", "25", "1", "0", "100", "10", "1", "50", "0"}});
  QSlider* bar = Widget<QSlider>(0);
  TScrollbarObject& object = Object<TScrollbarObject>(0);
  EXPECT_EQ(bar->tickInterval(), 10);

  // setproperty(p; c; 0; 20) on a bar at 50 moves it and reports.
  EXPECT_TRUE(list_.SetObjectProperty(1, TScrollbarObject::PropPosition, Number(20)));
  EXPECT_EQ(bar->value(), 20);
  EXPECT_TRUE(Reported(0));

  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Down);  // the thumb moves down, toward the maximum
  EXPECT_EQ(object.Position, 21);
  QTest::keyClick(bar, Qt::Key_PageDown);
  // The page step is the row's 10, so 21 becomes 31; Up then goes back by the line size 1 to 30.
  EXPECT_EQ(object.Position, 31);
  QTest::keyClick(bar, Qt::Key_Up);
  EXPECT_EQ(object.Position, 30);
  // Three key presses give a single report, because the flag and the event keep no count.
  EXPECT_TRUE(Reported(0));

  // A drag of the thumb to the bottom end gives the maximum.
  object.Position = 0;
  object.UpdateControl();
  // Resetting the bar may itself have been reported; the result is dropped so that the last check
  // sees the drag alone.
  Reported(0);
  // At position 0 the thumb is at the top end, so a press 6 px down takes hold of it.
  const QPoint top(bar->width() / 2, 6);
  QTest::mousePress(bar, Qt::LeftButton, {}, top);
  // The move names no button as its cause but the left one as held, which is how Qt describes a
  // move during a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(bar->width() / 2, bar->height() - 1),
                   bar->mapToGlobal(QPointF(bar->width() / 2, bar->height() - 1)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 1));
  EXPECT_EQ(object.Position, 100);
  EXPECT_TRUE(Reported(0));
}

TEST_F(RuntimePanel, EditReportsOnlyConfirmedTexts) {
  Make({{"3", "0", "0", "30", "3", "1", "start", "2"}});
  TEditCtrlForm* form = Widget<TEditCtrlForm>(0);
  TEditControlObject& object = Object<TEditControlObject>(0);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Edit->text(), "start");
  EXPECT_EQ(form->Edit->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_FALSE(form->BtnOk->isEnabled());
  EXPECT_EQ(form->BtnOk->width(), 23);

  form->Edit->setFocus();
  QTest::keyClicks(form->Edit, "++");
  EXPECT_TRUE(form->BtnOk->isEnabled());
  EXPECT_EQ(object.Text, "start") << "typing alone changes nothing";
  EXPECT_FALSE(Reported(0));
  QTest::keyClick(form->Edit, Qt::Key_Return);
  EXPECT_EQ(object.Text, "start++");
  EXPECT_FALSE(form->BtnOk->isEnabled());
  EXPECT_TRUE(Reported(0));
  QTest::keyClick(form->Edit, Qt::Key_Return);
  EXPECT_FALSE(Reported(0)) << "a second Enter confirms nothing";

  QTest::keyClicks(form->Edit, "x");
  QTest::mouseClick(form->BtnOk, Qt::LeftButton);
  EXPECT_EQ(object.Text, "start++x");
  EXPECT_TRUE(Reported(0));

  // A script's text needs no Ok and clears the flag.
  QTest::keyClicks(form->Edit, "y");
  QTest::keyClick(form->Edit, Qt::Key_Enter);
  EXPECT_TRUE(object.Changed);
  EXPECT_TRUE(list_.SetObjectProperty(1, TEditControlObject::PropText, Text("from script")));
  EXPECT_EQ(form->Edit->text(), "from script");
  EXPECT_FALSE(form->BtnOk->isEnabled());
  // The flag is read directly, as Reported would also look at the event that Enter set.
  EXPECT_FALSE(object.Changed);
}

TEST_F(RuntimePanel, ButtonIsPressedFromMouseDownToUp) {
  Make({{"4", "0", "0", "15", "4", "1", "Go"}});
  QPushButton* button = Widget<QPushButton>(0);
  TolvoParser::TReturnValue pressed;
  auto isPressed = [&] {
    EXPECT_TRUE(list_.GetObjectProperty(1, TButtonObject::PropPressed, pressed));
    return pressed.Number;
  };
  QTest::mousePress(button, Qt::LeftButton);
  EXPECT_EQ(isPressed(), 1);
  EXPECT_FALSE(Reported(0)) << "a click is reported when it ends";
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_EQ(isPressed(), 0);
  EXPECT_TRUE(Reported(0));
  // Pressed follows the mouse alone; a script can read it, but setting it is refused.
  EXPECT_FALSE(list_.SetObjectProperty(1, TButtonObject::PropPressed, Number(1)));
}

TEST_F(RuntimePanel, CheckBoxReportsEveryChangeOfState) {
  Make({{"5", "0", "0", "15", "2", "1", "Pump", "checked"}});
  QCheckBox* box = Widget<QCheckBox>(0);
  TCheckboxObject& object = Object<TCheckboxObject>(0);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(Reported(0));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(object.Checked);
  EXPECT_TRUE(Reported(0));
  // A script that toggles it reports like a click; one that keeps the state does not.
  EXPECT_TRUE(list_.SetObjectProperty(1, TCheckboxObject::PropChecked, Number(-1)));
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(Reported(0));
  EXPECT_TRUE(list_.SetObjectProperty(1, TCheckboxObject::PropChecked, Number(0.9)));
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(Reported(0));
  EXPECT_TRUE(list_.SetObjectProperty(1, TCheckboxObject::PropCaption, Text("Valve")));
  EXPECT_EQ(box->text(), "Valve");
  EXPECT_FALSE(Reported(0));
  // The whole rectangle takes the click, also well beside the short caption.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
  EXPECT_TRUE(object.Checked);
  EXPECT_TRUE(Reported(0));
}

// Controls whose panel went first are forgotten, not deleted twice.
TEST(RuntimeControls, SurviveThePanelsDeletion) {
  TGuiObjectList list;
  for (int type = 0; type < kControlTypeCount; ++type) {
    // The creators are indexed by kind, so Objects[5] below is the check box.
    list.Objects.push_back(EditObjectCreators[type]->CreateObject());
  }
  auto panel = std::make_unique<QWidget>();
  CreateRuntimeControls(list, panel.get());
  // Deleting the panel deletes its child widgets too, while the objects live on in the list.
  panel.reset();
  for (const auto& object : list.Objects) EXPECT_EQ(ControlWidget(*object), nullptr);
  // Setting a property has to work on an object whose widget is gone, and destroying the controls
  // afterwards has to find nothing left to delete.
  list.Objects[5]->SetProperty(TCheckboxObject::PropChecked, Number(1));
  DestroyRuntimeControls(list);
}

int ColourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

// Every kind on one panel; KX_SCREENSHOT_DIR keeps the picture for a look.
TEST(RuntimeControls, EveryKindDrawsItself) {
  TGuiObjectList list;
  const tokenlist rows[] = {
      {"0", "1", "1", "21", "3", "1", "Label: Spannung \xE4\xF6\xFC", "0"},
      {"1", "1", "4", "21", "9", "2", "12.5 V", "1", "20"},
      {"2", "23", "1", "28", "26", "3", "20", "100", "10", "1", "50", "0"},
      {"2", "1", "10", "21", "13", "4", "0", "5", "1", "1", "2", "1"},
      {"3", "1", "14", "31", "17", "5", "edit text", "0"},
      {"4", "1", "18", "16", "22", "6", "Button"},
      {"5", "1", "23", "16", "25", "7", "CheckBox", "checked"},
  };
  for (const tokenlist& row : rows) list.Objects.push_back(TGuiObjectList::ObjectFromRow(row));
  QWidget panel;
  // A cell is 7 px, so the panel has 32 by 27 cells, one more each way than the largest right edge
  // 31 and bottom edge 26.
  panel.resize(32 * 7, 27 * 7);
  // The controls are made before the panel is shown, the reverse of Make. Qt shows existing
  // children with their parent, but a child added to a visible parent needs a show of its own.
  CreateRuntimeControls(list, &panel);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const QImage image = panel.grab().toImage();
  for (const auto& object : list.Objects) {
    const TPixelRect r = PixelRect(object->Rect);
    const QImage part = image.copy(r.Left, r.Top, r.Width, r.Height);
    // An empty area has one colour and a plain shape on it makes two, so more than 2 needs real
    // drawing.
    EXPECT_GT(ColourCount(part), 2) << "control " << object->Id << " draws something";
  }
  if (const char* dir = std::getenv("KX_SCREENSHOT_DIR")) {
    image.save(QString(dir) + "/usergui-controls.png");
  }
}

}  // namespace
}  // namespace usergui
