/*
 * Drives the GUI editor as a user does, with mouse events on its PaintBox, button clicks and
 * design files in a temporary folder, and then checks the mode, the objects, the selection and the
 * saved bytes. Hooks stand in for the message boxes and the save dialog: messages are collected,
 * and the answers come from fields that a test sets beforehand. A gesture is a press, its moves
 * and a release, and the mode it leaves decides what the next one does. Grid cells are 7 px in
 * both directions, which ties the pixel points to the cells in the rows.
 */
#include "usergui/qt/Useredit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "tests/usergui/TempFolder.h"
#include "usergui/qt/Calcwidgets.h"
#include "usergui/qt/Labelparms.h"

// Messages in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace {

using namespace usergui;

struct TMessage {
  QString caption;
  QString text;
};

class GuiEditor : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    editor_ = new TUserForm(nullptr);
    // The fixture owns the editor and deletes it in TearDown; with delete-on-close, a close during
    // a test would free it earlier.
    editor_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The hook reads answer_ at the time of the message, so a test can change the answer after
    // SetUp.
    editor_->MessageHook = [this](QMessageBox::Icon, const QString& caption, const QString& text,
                                  QMessageBox::StandardButtons) {
      messages_.push_back({caption, text});
      return answer_;
    };
    editor_->SaveDialogHook = [this](const QString&) { return saveAs_; };
    editor_->show();
    // Keyboard shortcuts such as Delete act only in the active window.
    QApplication::setActiveWindow(editor_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_));
  }
  void TearDown() override {
    // The reverse of SetUp: the editor goes while the folder of its design still exists.
    delete editor_;
    TempFolderTest::TearDown();
  }
  // Opens the design with these bytes (none: a new file).
  void Open(const std::optional<std::string>& bytes, const std::string& name = "d.gui") {
    // Without bytes nothing is written, but nothing is removed either: a d.gui left by an earlier
    // step would be loaded. A test that wants a new design more than once has to delete the file
    // in between.
    if (bytes) WriteBytes(Path(name), *bytes);
    ASSERT_TRUE(editor_->LoadDesign(QString::fromStdString(Path(name))));
  }
  // In Qt button is what caused the event and held is what is down at that moment, so a move has
  // no cause and a release has nothing held. sendEvent delivers at once, so the editor has reacted
  // when this returns.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
             Qt::MouseButtons held = Qt::LeftButton) {
    QWidget* box = editor_->PaintBox;
    QMouseEvent e(type, QPointF(p), box->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  }
  void Press(QPoint p) { Mouse(QEvent::MouseButtonPress, p); }
  void Move(QPoint p, bool held = true) {
    Mouse(QEvent::MouseMove, p, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
  }
  void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
  void Click(QPoint p) {
    Press(p);
    Release(p);
  }
  // Qt delivers the second press of a double click as MouseButtonDblClick and not as another
  // press, so the order is press, release, double click, release.
  void DoubleClick(QPoint p) {
    Click(p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Release(p);
  }
  // Two moves, as a hand makes more than one: the first may only start the gesture.
  void Drag(QPoint from, QPoint to) {
    Press(from);
    Move(to);
    Move(to);
    Release(to);
  }
  TEditObject& At(size_t i) { return *editor_->Objects.at(i); }
  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (const auto& o : editor_->Objects) ids.push_back(o->Id);
    return ids;
  }
  // The new object's top-left cell comes from p: {14, 14} gives column 2, row 2. The move has no
  // button held because the object follows the mouse freely until the press sets it down.
  void Place(int type, QPoint p) {
    editor_->BtnNew[type]->click();
    ASSERT_EQ(editor_->Mode, TUserForm::ModePlacing);
    Move(p, false);
    Press(p);
    Release(p);
  }

  TUserForm* editor_ = nullptr;
  std::vector<TMessage> messages_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;
  QString saveAs_;
};

TEST_F(GuiEditor, StartsAsTheDesignWindow) {
  EXPECT_EQ(editor_->windowTitle(), "GUI Editor");
  EXPECT_EQ(editor_->size(), QSize(568, 387));
  EXPECT_EQ(editor_->minimumWidth(), 345);
  EXPECT_EQ(editor_->PanelControl->height(), 57);
  EXPECT_FALSE(editor_->BtnDelete->isEnabled());
  EXPECT_FALSE(editor_->BtnDuplicate->isEnabled());
  EXPECT_EQ(editor_->BtnNew[3]->text(), "New Edit");
  EXPECT_TRUE(editor_->PaintBox->hasMouseTracking());
  EXPECT_TRUE(editor_->PaintBox->testAttribute(Qt::WA_OpaquePaintEvent));
  // d.gui does not exist yet; loading it succeeds as a new design, and the title already names it.
  Open(std::nullopt);
  EXPECT_EQ(editor_->windowTitle(), "GUI Editor - " + QString::fromStdString(Path("d.gui")));
}

TEST_F(GuiEditor, NewObjectsTakeTheSmallestFreeId) {
  Open(std::nullopt);
  Place(0, {14, 14});
  EXPECT_EQ(Ids(), std::vector<uint32_t>{1});
  // A new label is 20 cells wide and 2 high, so from 2, 2 it reaches 22, 4.
  EXPECT_EQ(At(0).Rect, (TGridRect{2, 2, 22, 4}));
  EXPECT_EQ(editor_->Mode, TUserForm::ModeIdle);
  EXPECT_FALSE(editor_->BtnNew[0]->isChecked());
  // With the label moved to id 4 the ids 1 to 3 are free, and the next three objects take them in
  // turn; one more than the highest id would have been 5.
  At(0).Id = 4;
  Place(4, {0, 100});
  Place(5, {0, 150});
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{4, 1, 2}));
  Place(2, {300, 0});
  EXPECT_EQ(Ids().back(), 3u);
  // Another button than the left one gives up placing.
  editor_->BtnNew[1]->click();
  EXPECT_TRUE(editor_->BtnNew[1]->isChecked());
  Mouse(QEvent::MouseButtonPress, {200, 200}, Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(editor_->Mode, TUserForm::ModeIdle);
  EXPECT_FALSE(editor_->BtnNew[1]->isChecked());
  EXPECT_EQ(editor_->Objects.size(), 4u);
}

TEST_F(GuiEditor, GeometryOfPressesAndDrags) {
  // Resizing puts the grabbed edge into the mouse's cell, rounded down: in the first case 60 / 7
  // gives 8 and 63 / 7 gives 9. Moving uses the distance from the press, cut toward zero: 6 px are
  // 0 cells and 7 px are 1, while -15 and -14 px are both -2. An edge may pass the opposite one,
  // so left can become 28 with right still 20.
  struct Case {
    const char* name;
    QPoint from;
    QPoint to;
    TGridRect after;
  };
  // The object covers the pixels 70..139 across and 70..97 down.
  const Case cases[] = {
      {"3 px left of the top-left corner resizes", {67, 70}, {60, 63}, {8, 9, 20, 14}},
      {"4 px left hits nothing", {66, 70}, {60, 63}, {10, 10, 20, 14}},
      {"a 6 px drag moves nothing", {100, 84}, {106, 84}, {10, 10, 20, 14}},
      {"a 7 px drag moves one cell", {100, 84}, {107, 84}, {11, 10, 21, 14}},
      {"a drag to the upper left", {100, 84}, {85, 70}, {8, 8, 18, 12}},
      {"the left handle past the right edge", {70, 84}, {200, 84}, {28, 10, 20, 14}},
      {"the bottom-middle handle", {105, 98}, {105, 130}, {10, 10, 20, 18}},
  };
  for (const Case& c : cases) {
    // Reopening resets the rectangle, so no case builds on the drag before it.
    Open("4,10,10,20,14,1,B\r\n");
    Drag(c.from, c.to);
    EXPECT_EQ(At(0).Rect, c.after) << c.name;
    EXPECT_NE(editor_->Mode, TUserForm::ModeMoving) << c.name;
  }
  // An inside-out rectangle is saved as it is.
  ASSERT_TRUE(editor_->BtnSaveClick());
  // The editor still holds the last case, whose bottom edge went to row 18; the inside-out
  // rectangle is dragged and saved after this.
  EXPECT_EQ(ReadBytes(Path("d.gui")), "4,10,10,20,18,1,B\r\n");
  Open("4,10,10,20,14,1,B\r\n");
  Drag({70, 84}, {200, 84});
  ASSERT_TRUE(editor_->BtnSaveClick());
  EXPECT_EQ(ReadBytes(Path("d.gui")), "4,28,10,20,14,1,B\r\n");
}

TEST_F(GuiEditor, ABandSelectsOnlyWhatItHoldsWholly) {
  Open("4,10,10,20,14,1,A\r\n4,30,10,40,14,2,B\r\n");
  // A's right edge is column 20, which starts at 140 px. A band to 139 stops short of it and one
  // to 145 holds it; B's edge at 280 px is passed only by the drag to 300.
  Drag({63, 63}, {139, 130});  // reaches into A's last column of cells but not past it
  EXPECT_EQ(editor_->Mode, TUserForm::ModeSelected);
  EXPECT_TRUE(editor_->Selection.empty());
  Drag({63, 63}, {145, 130});
  ASSERT_EQ(editor_->Selection.size(), 1u);
  EXPECT_EQ(editor_->Selection[0]->Id, 1u);
  EXPECT_TRUE(editor_->BtnDelete->isEnabled());
  // BandSet is empty again once the button is released; the result is in Selection.
  EXPECT_TRUE(editor_->BandSet.empty());
  Drag({63, 63}, {300, 130});
  EXPECT_EQ(editor_->Selection.size(), 2u);
}

TEST_F(GuiEditor, DeleteKeyAndDuplicateFollowTheMouse) {
  Open("4,10,10,20,14,3,A\r\n4,30,10,40,14,7,B\r\n4,30,30,40,34,5,C\r\n");
  Drag({63, 63}, {300, 130});
  ASSERT_EQ(editor_->Selection.size(), 2u);
  editor_->BtnDuplicate->click();
  // Copies count on from the highest id, 7, although 1 and 2 are free; only newly placed objects
  // fill such gaps.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 7, 5, 8, 9}));
  EXPECT_EQ(editor_->Mode, TUserForm::ModeMovingSelection);
  // The copies' top-left corner jumps to the mouse cell and follows it.
  Move({7 * 2, 7 * 20}, false);
  // The pair shifts as one block, from corner 10, 10 to 2, 20. That is 8 columns left and 10 rows
  // down, so B's copy goes from column 30 to 22 and keeps its distance.
  EXPECT_EQ(At(3).Rect, (TGridRect{2, 20, 12, 24}));
  EXPECT_EQ(At(4).Rect, (TGridRect{22, 20, 32, 24}));
  EXPECT_EQ(At(0).Rect, (TGridRect{10, 10, 20, 14})) << "the originals stay";
  // No move comes before this click, so the click itself has to bring the copies to its cell
  // before it sets them down.
  Click({7 * 3, 7 * 21});
  EXPECT_EQ(At(3).Rect, (TGridRect{3, 21, 13, 25}));
  EXPECT_EQ(editor_->Mode, TUserForm::ModeSelected);
  EXPECT_EQ(static_cast<TButtonObject&>(At(4)).Caption, "B");

  // The shortcut shows the button pressed for a moment before it clicks.
  QTest::keyClick(editor_, Qt::Key_Delete);
  // The loop ends as soon as three objects are left and gives up after about 2 seconds, when the
  // check below fails.
  for (int ms = 0; ms < 2000 && editor_->Objects.size() != 3; ms += 10) QTest::qWait(10);
  // The copies stayed selected after they were set down, so they are deleted and not the
  // originals.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 7, 5}));
  EXPECT_EQ(editor_->Mode, TUserForm::ModeIdle);
  QTest::keyClick(editor_, Qt::Key_Delete);
  // That nothing happens cannot be polled for; the fixed wait leaves time for a delayed click to
  // take effect.
  QTest::qWait(300);
  EXPECT_EQ(editor_->Objects.size(), 3u) << "nothing selected, nothing deleted";
}

TEST_F(GuiEditor, DuplicatesNeverWrapOntoUsedIds) {
  Open("4,10,10,20,14,4294967295,A\r\n4,30,10,40,14,1,B\r\n");
  Drag({63, 63}, {300, 130});
  editor_->BtnDuplicate->click();
  // 4294967295 is the largest 32-bit id. Counting on from it would wrap to 0 and then to 1, which
  // B already has, so the copies take the free ids 2 and 3.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{4294967295u, 1, 2, 3}));
}

TEST_F(GuiEditor, DoubleClickOpensTheParametersWhichTheCloseButtonApplies) {
  Open("0,10,10,30,12,1,Old,0\r\n");
  DoubleClick({100, 77});
  auto* dialog = qobject_cast<TLabelParmForm*>(editor_->ParamDialog);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Label Parameters");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->edtId->text(), "1");
  EXPECT_EQ(dialog->edtText->text(), "Old");
  EXPECT_EQ(editor_->Mode, TUserForm::ModeIdle);
  dialog->edtId->setText("-1");
  dialog->edtText->setText(QString::fromUtf8("Grüße, \"x\" \u4E00"));
  dialog->RGAlign->SetItemIndex(2);
  dialog->close();
  auto& label = static_cast<TLabelObject&>(At(0));
  // -1 is accepted as a whole number, and in the unsigned 32-bit id it becomes 2^32 - 1.
  EXPECT_EQ(label.Id, 4294967295u);
  // The literal is in two pieces because a hex escape takes in all hex digits that follow, so the
  // e of the text would become part of \xDF.
  EXPECT_EQ(label.Caption, "Gr\xFC\xDF" "e, \"x\" ?");
  EXPECT_EQ(label.Alignment, AlignRight);
  // The save names the character that became '?'.
  ASSERT_TRUE(editor_->BtnSaveClick());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.contains(QString::fromUtf8("\u4E00")));
  // The comma and the quotes force the cell into quotes, with each inner quote doubled; the last
  // cell, 2, is the right alignment chosen in the dialog.
  EXPECT_EQ(ReadBytes(Path("d.gui")), "0,10,10,30,12,4294967295,\"Gr\xFC\xDF" "e, \"\"x\"\" ?\",2\r\n");
  // An id that is not a whole number is 0.
  DoubleClick({100, 77});
  ASSERT_NE(editor_->ParamDialog, nullptr);
  editor_->ParamDialog->edtId->setText("12a");
  Click({300, 300});  // the next press applies and closes it
  EXPECT_EQ(editor_->ParamDialog, nullptr);
  EXPECT_EQ(At(0).Id, 0u);
}

TEST_F(GuiEditor, TestModeShowsRealControlsAndIgnoresTheMouse) {
  Open("5,10,10,25,12,1,Box,unchecked\r\n");
  editor_->BtnTest->click();
  EXPECT_EQ(editor_->Mode, TUserForm::ModeTest);
  EXPECT_TRUE(editor_->BtnTest->isChecked());
  auto* box = qobject_cast<QCheckBox*>(ControlWidget(At(0)));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // 6 px from the left edge the click falls on the box's indicator.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_TRUE(At(0).Changed);
  // The events go straight to PaintBox, past the check box lying on it, so this shows that the
  // editor itself ignores them in test mode.
  Drag({80, 80}, {200, 200});
  EXPECT_EQ(At(0).Rect, (TGridRect{10, 10, 25, 12}));
  EXPECT_EQ(editor_->Mode, TUserForm::ModeTest);
  editor_->BtnNew[0]->click();
  EXPECT_EQ(editor_->Mode, TUserForm::ModeTest);
  // The button is checkable and a click would leave it down, so the refusal has to release it
  // again.
  EXPECT_FALSE(editor_->BtnNew[0]->isChecked());
  editor_->BtnTest->click();
  EXPECT_EQ(editor_->Mode, TUserForm::ModeIdle);
  // Leaving test mode destroys the real controls, while the design objects stay.
  EXPECT_EQ(ControlWidget(At(0)), nullptr);
}

TEST_F(GuiEditor, SavedDesignsOpenAgainTheSame) {
  Open(std::nullopt);
  // Odd kinds start at column 32 and even ones at 0, each kind 6 rows below the one before: kind 3
  // goes to column 32, row 18.
  for (int type = 0; type < kControlTypeCount; ++type) Place(type, {7 * 32 * (type % 2), 7 * 6 * type});
  ASSERT_TRUE(editor_->BtnSaveClick());
  const std::string saved = ReadBytes(Path("d.gui"));
  TUserForm other(nullptr);
  ASSERT_TRUE(other.LoadDesign(QString::fromStdString(Path("d.gui"))));
  // The second editor formats what it loaded without saving, so a cell lost or changed on the way
  // in shows as a difference from the file.
  EXPECT_EQ(other.Table().Format(), saved);
  EXPECT_EQ(other.Objects.size(), 6u);
}

TEST_F(GuiEditor, CloseQueryPaths) {
  // A failed save asks first. OK closes without a file; Cancel leads to the save dialog, whose
  // result decides. Cancelling that keeps the editor open, a path that can be written closes it,
  // and another failure brings the second message and keeps it open.
  struct Case {
    const char* name;
    bool writable;
    QMessageBox::StandardButton answer;
    const char* saveAs;  // "" cancels the dialog
    bool closes;
    std::vector<QString> messages;
    const char* writtenTo;
  };
  const QString cannot = "Cannot save file, close anyway?";
  const Case cases[] = {
      {"saved", true, QMessageBox::Ok, "", true, {}, "d.gui"},
      {"fails, then OK", false, QMessageBox::Ok, "", true, {cannot}, nullptr},
      {"fails, Cancel, dialog cancelled", false, QMessageBox::Cancel, "", false, {cannot}, nullptr},
      {"fails, Cancel, saved elsewhere", false, QMessageBox::Cancel, "other.gui", true, {cannot},
       "other.gui"},
      {"fails twice", false, QMessageBox::Cancel, "no/such/other.gui", false,
       {cannot, "Error writing file!"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    Open(std::nullopt);
    Place(4, {0, 0});
    // The path is changed after loading. Its folder does not exist, so the write fails whatever
    // rights the user running the test has.
    if (!c.writable) editor_->FileName = Path("no/such/d.gui");
    answer_ = c.answer;
    // An empty name is what a cancelled save dialog returns.
    saveAs_ = *c.saveAs ? QString::fromStdString(Path(c.saveAs)) : QString();
    EXPECT_EQ(editor_->FormCloseQuery(), c.closes);
    std::vector<QString> texts;
    for (const TMessage& m : messages_) texts.push_back(m.text);
    EXPECT_EQ(texts, c.messages);
    if (!messages_.empty()) {
      EXPECT_EQ(messages_[0].caption, "GUI Editor");
    }
    if (c.writtenTo) {
      EXPECT_EQ(ReadBytes(Path(c.writtenTo)), "4,0,0,15,4,1,Button\r\n");
      // Without this the next case would load the file where it wants a new design, and it would
      // start with a button too many.
      std::filesystem::remove(Path(c.writtenTo));
    }
    // A case that writes nothing must leave no d.gui behind; for the others this line holds either
    // way.
    EXPECT_FALSE(std::filesystem::exists(Path("d.gui")) && !c.writtenTo);
  }
}

TEST_F(GuiEditor, TheCloseQueryAppliesTheOpenDialogFirst) {
  Open("4,10,10,25,14,1,Old\r\n");
  DoubleClick({100, 84});
  ASSERT_NE(editor_->ParamDialog, nullptr);
  // The line edits come in the order of their creation: 0 is the id and 1 the text.
  static_cast<QLineEdit*>(editor_->ParamDialog->findChildren<QLineEdit*>().at(1))->setText("New");
  // The query has to take over the dialog's values before it saves, or the file would still say
  // Old.
  EXPECT_TRUE(editor_->FormCloseQuery());
  EXPECT_EQ(ReadBytes(Path("d.gui")), "4,10,10,25,14,1,New\r\n");
}

TEST_F(GuiEditor, LookingNeverRewritesAFile) {
  // A save would change several things here: the plus sign, the needless quotes, the empty row and
  // the missing line end after the last one.
  const std::string bytes = "4,10,10,25,14,+1,\"Go\"\r\n\r\n4,1,1,2,2,2,x";  // not the writer's form
  Open(bytes);
  Click({100, 80});
  // One pixel is less than a cell, so this drag moves the object by 0 cells and must not count as
  // a change.
  Drag({100, 80}, {101, 81});
  EXPECT_TRUE(editor_->FormCloseQuery());
  EXPECT_EQ(ReadBytes(Path("d.gui")), bytes);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(GuiEditor, RefusesFilesItCannotTake) {
  // 4097 rows are one more than the editor accepts.
  WriteBytes(Path("big.gui"), [] {
    std::string rows;
    for (int i = 0; i < 4097; ++i) rows += "4,0,0,1,1,1,b\r\n";
    return rows;
  }());
  // The row has 7 cells before the commas and each comma adds one, which makes 107 against the
  // limit of 64.
  WriteBytes(Path("wide.gui"), "4,0,0,1,1,1,b" + std::string(100, ',') + "\r\n");
  struct Case {
    std::string name;
    const char* why;
  };
  const Case cases[] = {{Folder(), "it is not a regular file"},
                        {Path("big.gui"), "it holds more than 4096 rows"},
                        {Path("wide.gui"), "a row holds more than 64 cells"}};
  for (const Case& c : cases) {
    messages_.clear();
    EXPECT_FALSE(editor_->LoadDesign(QString::fromStdString(c.name)));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains(QString::fromStdString(c.name))) << messages_[0].text.toStdString();
    EXPECT_TRUE(messages_[0].text.contains(c.why)) << messages_[0].text.toStdString();
  }
  // Skipped rows are announced; a save drops them.
  messages_.clear();
  Open("4,0,0,1,1,1,b\r\n9,0,0,1,1,1,b\r\nx\r\n");
  ASSERT_EQ(messages_.size(), 1u);
  // Kind 9 is outside the known kinds 0 to 5, and the row "x" has too few cells; both are counted
  // in one message.
  EXPECT_TRUE(messages_[0].text.startsWith("2 rows")) << messages_[0].text.toStdString();
  EXPECT_EQ(editor_->Objects.size(), 1u);
}

TEST_F(GuiEditor, OpenDialogCancelledChangesNothing) {
  Open("4,0,0,1,1,1,b\r\n");
  editor_->OpenDialogHook = [] { return QString(); };
  EXPECT_FALSE(editor_->LoadWithDialog());
  EXPECT_EQ(editor_->Objects.size(), 1u);
}

// A new file may be named, but not in a folder that does not exist: the dialog refuses it and
// stays, as the open dialogs for existing files do.
TEST_F(GuiEditor, OpenDialogRefusesAFolderThatDoesNotExist) {
  // The first name points into a missing folder; the second has no extension and is expected to
  // become new.gui.
  const QStringList typed = {"nodir/x.gui", "new"};
  int tries = 0;
  bool stayedAfterRefusal = false;
  // LoadWithDialog blocks in the dialog's own event loop, so the typing has to come from a timer
  // running inside it. The std::function has a name that the lambda can capture, which lets it
  // schedule itself again.
  std::function<void()> answer = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The timer may fire before the dialog is up; it then tries again 10 ms later without using up
    // a name.
    if (dialog == nullptr) {
      QTimer::singleShot(10, answer);
      return;
    }
    // The typed names are relative, so the dialog has to stand in the test's folder before the
    // first one is entered.
    if (tries == 0) dialog->setDirectory(QString::fromStdString(Folder()));
    // fileNameEdit is the object name that Qt's own file dialog gives its name field.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(typed[tries]);
    ++tries;
    // QFileDialog declares accept as protected, QDialog as public. The call is virtual, so the
    // file dialog's own checks still run.
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's Open button does
    if (tries < typed.size()) {
      // Looked at right after the refused name: the dialog must still be open and not accepted,
      // ready for the second one.
      stayedAfterRefusal = dialog->isVisible() && dialog->result() != QDialog::Accepted;
      QTimer::singleShot(10, answer);
    }
  };
  QTimer::singleShot(10, answer);
  ASSERT_TRUE(editor_->LoadWithDialog());
  EXPECT_EQ(tries, 2);
  EXPECT_TRUE(stayedAfterRefusal);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "Open / Create GUI File");
  EXPECT_TRUE(messages_[0].text.startsWith(QString::fromStdString(Path("nodir")) + "\n"))
      << messages_[0].text.toStdString();
  EXPECT_EQ(editor_->FileName, Path("new.gui"));
  EXPECT_TRUE(editor_->Objects.empty());
}

// Handles, a band, a dialog and test mode as pictures; KX_SCREENSHOT_DIR keeps them for a look.
// The object that follows the mouse shows what it will show once placed: id and caption.
TEST_F(GuiEditor, ANewObjectShowsItsTextWhileItIsPlaced) {
  // Two labels hold the ids 1 and 2, so the object being placed shows the id 3.
  Open("0,0,0,10,2,1,a\r\n0,0,3,10,5,2,b\r\n");
  struct Case {
    int type;
    QSize cells;
  } cases[] = {{0, {20, 2}}, {2, {5, 25}}};  // "3: <no text entered>", "3: Bar"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const QPoint at(70, 70);  // on a cell corner, where the object will lie
    // One pixel is cut off on each side, which keeps the object's outline out of the comparison.
    const QRect inside = QRect(at, c.cells * 7).adjusted(1, 1, -1, -1);
    editor_->BtnNew[c.type]->click();
    Move(at, false);
    const QImage placing = editor_->PaintBox->grab().toImage().copy(inside);
    Press(at);
    Release(at);
    ASSERT_EQ(editor_->Objects.size(), 3u);
    const QImage placed = editor_->PaintBox->grab().toImage().copy(inside);
    EXPECT_TRUE(placed == placing) << "the preview shows the placed object's text";
    int dark = 0;  // the text's pixels: neither the background nor the blue grid
    for (int y = 0; y < placing.height(); ++y) {
      for (int x = 0; x < placing.width(); ++x) {
        const QColor p = placing.pixelColor(x, y);
        dark += p.red() < 100 && p.green() < 100 && p.blue() < 100;
      }
    }
    EXPECT_GT(dark, 10);
    // Taking the object away frees id 3 and brings the count back to 2, as the next case expects.
    editor_->Objects.pop_back();
    editor_->PaintBox->update();
  }
}

TEST_F(GuiEditor, DrawsObjectsHandlesBandAndTestMode) {
  Open("0,2,1,22,3,1,Voltage,1\r\n1,2,4,22,9,2,12.5 V,1,20\r\n2,25,1,30,26,3,0,100,10,1,50,0\r\n"
       "3,2,10,32,13,4,edit text,0\r\n4,2,14,17,18,5,Go\r\n5,2,19,17,21,6,Pump,checked\r\n");
  auto keep = [](const QImage& image, const char* name) {
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR")) {
      image.save(QString(dir) + "/" + name + ".png");
    }
  };
  auto count = [](const QImage& image, QRect r, QColor colour) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == colour;
    }
    return n;
  };
  Move({100, 80}, false);  // on the edit: its handles
  // The edit ends at pixel row 90 and its handles reach about 3 px further, so a press at 95 hits
  // nothing and starts a band.
  Press({7, 95});
  Move({7 * 18, 7 * 20});
  Move({7 * 18 + 3, 7 * 20 + 3});  // a band over the button and part of the check box
  // The picture is taken before the release, as the band exists only while the button is down.
  const QImage editing = editor_->PaintBox->grab().toImage();
  keep(editing, "editor-handles-band");
  const QRect edit = QRect(14, 70, 210, 21);
  // A handle is a 6 px square centred on the corner, 36 pixels in all, of which at least 30 must
  // be black.
  EXPECT_GE(count(editing, QRect(edit.left() - 3, edit.top() - 3, 6, 6), Qt::black), 30)
      << "a handle square on the hovered edit";
  // The button starts at column 2, row 14 and is 15 cells wide, so its top edge runs from x 14 at
  // y 98 for 105 px.
  EXPECT_GE(count(editing, QRect(14, 98, 105, 1), Qt::blue), 100) << "the banded button's frame";
  Release({7 * 18 + 3, 7 * 20 + 3});

  DoubleClick({50, 105});
  ASSERT_NE(editor_->ParamDialog, nullptr);
  keep(editor_->ParamDialog->grab().toImage(), "editor-dialog");
  // A press on an empty place applies and closes the dialog before test mode begins.
  Click({500, 300});

  editor_->BtnTest->click();
  const QImage test = editor_->grab().toImage();
  keep(test, "editor-test-mode");
  // This picture shows the whole window, so the point inside the display is converted from
  // PaintBox to window coordinates.
  const QPoint display = editor_->PaintBox->mapTo(editor_, QPoint(20, 32));
  EXPECT_EQ(test.pixelColor(display), QColor(Qt::black)) << "the real display";
}

}  // namespace
