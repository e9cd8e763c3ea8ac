/*
 * Lets a user lay out dialog controls on a grid of cells, try them live and write the design to a
 * file. The paint box forwards mouse and paint events to the form, where Mode decides what a
 * press, move or release means. Selection, BandSet and dragged_ are plain pointers into Objects
 * and must not be used once their object is gone. start_ holds pixels during a press, drag or
 * band, but cells while a selection moves. Hiding an open parameter dialog applies its values, so
 * saving, loading, testing and deleting close it first.
 */
#include "usergui/Useredit.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <set>

#include "platform/qt/Ansitext.h"
#include "usergui/Calcwidgets.h"
#include "usergui/Objectparms.h"
#include "usergui/Parmform.h"

using namespace usergui;

namespace {

constexpr int kGrid = kGridPixels;
constexpr const char* kEditorCaption = "GUI Editor";
constexpr const char* kFilter = "GUI Files (*.gui);;All Files (*)";

// Cell coordinates are stored in 32 bits; a sum past either end stops there instead of wrapping,
// so 2147483647 + 5 stays 2147483647.
int32_t Saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pixels of a cell line, in 64 bits: cells times 7 overflow 32 bits.
int64_t Pixel(int32_t cell) { return int64_t{cell} * kGrid; }

// A pixel's cell, truncated toward zero.
int32_t Cell(int pixel) { return pixel / kGrid; }

// The eight handles as (fx, fy) halves of the width and height.
constexpr int kHandles[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

// The fractions are halves, so 0, 1 and 2 mean start, middle and end. For an object from cell 2 to
// 6 across, at 7 pixels a cell, handle 1 lies at 14 + 28 * 1 / 2 = 28. The clamp comes last, after
// the 64-bit arithmetic.
QPoint HandlePoint(const TGridRect& r, int i) {
  const int64_t left = Pixel(r.Left), top = Pixel(r.Top);
  const int64_t x = left + (Pixel(r.Right) - left) * kHandles[i][0] / 2;
  const int64_t y = top + (Pixel(r.Bottom) - top) * kHandles[i][1] / 2;
  return {static_cast<int>(std::clamp<int64_t>(x, -kMaxPixels, kMaxPixels)),
          static_cast<int>(std::clamp<int64_t>(y, -kMaxPixels, kMaxPixels))};
}

// The object's pixels as a drawable rectangle, inside-out ones turned right.
QRect DrawnRect(const TGridRect& r) {
  auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kMaxPixels, kMaxPixels)); };
  const QPoint a(clamp(Pixel(r.Left)), clamp(Pixel(r.Top)));
  const QPoint b(clamp(Pixel(r.Right)), clamp(Pixel(r.Bottom)));
  // QRect counts its bottom right corner as inside, hence the 1 taken off: cells 2 to 6 cover
  // pixels 14 to 41, which is a width of 28.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

// The numbers are indexes into kHandles, and opposite handles share a cursor. A miss falls to the
// default arrow.
Qt::CursorShape CursorOf(int part) {
  switch (part) {
    case 0: case 7: return Qt::SizeFDiagCursor;
    case 2: case 5: return Qt::SizeBDiagCursor;
    case 1: case 6: return Qt::SizeVerCursor;
    case 3: case 4: return Qt::SizeHorCursor;
    case TUserForm::kBody: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// Right and bottom are excluded, so two objects that touch do not share a cell.
bool InCells(const TEditObject& o, QPoint cell) {
  return cell.x() >= o.Rect.Left && cell.x() < o.Rect.Right && cell.y() >= o.Rect.Top &&
         cell.y() < o.Rect.Bottom;
}

// The offsets are 64 bits wide, so the sums cannot overflow before Saturated limits each edge.
void MoveBy(TGridRect& r, int64_t dx, int64_t dy) {
  r = {Saturated(r.Left + dx), Saturated(r.Top + dy), Saturated(r.Right + dx),
       Saturated(r.Bottom + dy)};
}

// What the editor writes on an object: its id, then ": " and its caption when it has one.
QString ObjectText(uint32_t id, const std::string& caption) {
  QString text = QString::number(id);
  if (!caption.empty()) text += ": " + FromAnsi(caption);
  return text;
}

QString ReadErrorText(TReadError error) {
  switch (error) {
    case TReadError::NotRegular: return "it is not a regular file";
    case TReadError::TooLarge: return "it is larger than 64 MiB";
    default: return "it cannot be read";
  }
}

}  // namespace

// ---- paint box

TPaintBox::TPaintBox(TUserForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  // Promises Qt that each paint covers the whole widget, which PaintBoxPaint keeps by filling the
  // area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is held; hovering, the placing preview
  // and fresh duplicates follow the pointer with none down.
  setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  form_->PaintBoxPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) { form_->PaintBoxMouseDown(event, false); }
// Qt sends the second press of a double click as its own event.
void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) { form_->PaintBoxMouseDown(event, true); }
void TPaintBox::mouseMoveEvent(QMouseEvent* event) { form_->PaintBoxMouseMove(event); }
void TPaintBox::mouseReleaseEvent(QMouseEvent* event) { form_->PaintBoxMouseUp(event); }
void TPaintBox::leaveEvent(QEvent*) { form_->PaintBoxLeave(); }

// ---- the editor

TUserForm::TUserForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  // Closing the window deletes the form; EnterRuntimeMode turns this off.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kEditorCaption);
  resize(568, 387);
  setMinimumWidth(345);
  QFont small = font();  // the toolbar's captions are laid out for 8 points
  small.setPointSize(8);
  setFont(small);

  PanelControl = new QWidget(this);
  PanelControl->setFixedHeight(57);
  // Indexed by control type, like kColumn, kRow, BtnNew and EditObjectCreators, so all of them
  // must keep the same order.
  static const char* const kNewCaptions[kControlTypeCount] = {
      "New Label", "New Display", "New Scrollbar", "New Edit", "New Button", "New Checkbox"};
  // Three columns of two, upper one first: label/edit, display/scroll bar, button/check box.
  static const int kColumn[kControlTypeCount] = {0, 1, 1, 0, 2, 2};
  static const int kRow[kControlTypeCount] = {0, 0, 1, 1, 0, 1};
  for (int type = 0; type < kControlTypeCount; ++type) {
    QToolButton* button = new QToolButton(PanelControl);
    button->setText(kNewCaptions[type]);
    button->setCheckable(true);
    button->setGeometry(4 + kColumn[type] * 84, 4 + kRow[type] * 25, 82, 22);
    // Qt has already toggled the button when this runs. BeginAddObject may refuse, for instance
    // while another control is being placed, and UpdateToolbar then puts the check marks back to
    // match Mode.
    connect(button, &QToolButton::clicked, this, [this, type] {
      BeginAddObject(type);
      UpdateToolbar();
    });
    BtnNew[type] = button;
  }
  BtnDuplicate = new QPushButton("Duplicate", PanelControl);
  BtnDelete = new QPushButton("Delete", PanelControl);
  BtnTest = new QToolButton(PanelControl);
  BtnTest->setText("Test");
  BtnTest->setCheckable(true);
  BtnSave = new QPushButton("Save", PanelControl);
  // The key works only while the button is enabled, which UpdateToolbar limits to ModeSelected.
  BtnDelete->setShortcut(Qt::Key_Delete);
  connect(BtnDuplicate, &QPushButton::clicked, this, &TUserForm::BtnDuplClick);
  connect(BtnDelete, &QPushButton::clicked, this, &TUserForm::BtnDeleteClick);
  connect(BtnTest, &QToolButton::clicked, this, &TUserForm::BtnTestClick);
  connect(BtnSave, &QPushButton::clicked, this, &TUserForm::BtnSaveClick);

  ControlPanel = new QWidget(this);
  PaintBox = new TPaintBox(this, ControlPanel);
  auto* fill = new QHBoxLayout(ControlPanel);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(PaintBox);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(PanelControl);
  column->addWidget(ControlPanel, 1);
  UpdateToolbar();
}

TUserForm::~TUserForm() {
  // The dialog goes first, while the object it edits and the paint box it repaints still exist.
  CloseParamDialog();
  DestroyRuntimeControls(*this);
}

// The right-hand buttons follow the right edge.
void TUserForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At a width of 568 the left column of the two starts at 400 and the right one at 484, which
  // ends 4 pixels before the edge.
  const int right = PanelControl->width();
  BtnDuplicate->setGeometry(right - 168, 4, 80, 22);
  BtnDelete->setGeometry(right - 168, 29, 80, 22);
  BtnTest->setGeometry(right - 84, 4, 80, 22);
  BtnSave->setGeometry(right - 84, 29, 80, 22);
}

QMessageBox::StandardButton TUserForm::Ask(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  // A hook that is set answers in place of the box, so no modal loop runs.
  if (MessageHook) return MessageHook(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, this);
  FitTitle(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// ---- files

bool TUserForm::LoadWithDialog() {
  QString name;
  if (OpenDialogHook) {
    name = OpenDialogHook();
  } else {
    QFileDialog dialog(parentWidget(), "Open / Create GUI File");
    dialog.setNameFilter(kFilter);
    dialog.setDefaultSuffix("gui");
    dialog.setFileMode(QFileDialog::AnyFile);  // a new name may be given
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted) name = dialog.selectedFiles().value(0);
  }
  // A cancelled dialog leaves the name empty and counts as not loaded, the same as a file
  // LoadDesign refuses.
  return !name.isEmpty() && LoadDesign(name);
}

bool TUserForm::LoadDesign(const QString& fileName) {
  // The steps down to SetMode drop whatever refers to the present objects, because LoadFromFile
  // destroys them.
  CloseParamDialog();
  if (Mode == ModeTest) DestroyRuntimeControls(*this);
  Selection.clear();
  BandSet.clear();
  creator_ = nullptr;
  SetMode(ModeIdle);
  FileName = QFile::encodeName(fileName).toStdString();
  const TLoadResult r = LoadFromFile();
  // Only a name that does not exist yet starts empty: an existing file that cannot be read
  // must not be overwritten by an empty design when the editor closes.
  if (r.Status == TLoadStatus::ReadFailed && r.ReadError != TReadError::Missing) {
    Ask(QMessageBox::Warning, kEditorCaption,
        QString("Cannot open \"%1\": %2.").arg(fileName, ReadErrorText(r.ReadError)),
        QMessageBox::Ok);
    return false;
  }
  if (r.Status == TLoadStatus::TooManyRows) {
    Ask(QMessageBox::Warning, kEditorCaption,
        QString("Cannot open \"%1\": it holds more than %2 rows.").arg(fileName).arg(kMaxRows),
        QMessageBox::Ok);
    return false;
  }
  if (r.SkippedRows > 0) {
    Ask(QMessageBox::Information, kEditorCaption,
        QString("%1 rows of \"%2\" are no controls and were skipped; saving drops them.")
            .arg(r.SkippedRows)
            .arg(fileName),
        QMessageBox::Ok);
  }
  if (r.Status == TLoadStatus::Loaded) {
    // Taken from the loaded objects, not from the file's bytes: a file that merely formats
    // differently or had rows skipped does not count as changed and is not rewritten on closing.
    cleanBytes_ = DesignBytes();
  } else {
    // The file does not exist yet. With no bytes to compare against, closing writes the design
    // even if nothing was added.
    cleanBytes_.reset();
  }
  lost_.clear();
  PaintBox->update();
  setWindowTitle(QString(kEditorCaption) + " - " + fileName);
  return true;
}

std::string TUserForm::DesignBytes() const { return Table().Format(); }

bool TUserForm::Save() {
  // Warns before writing, and clears the list so that a later save mentions only characters lost
  // since then.
  if (!lost_.isEmpty()) {
    Ask(QMessageBox::Warning, kEditorCaption,
        QString("These characters cannot be stored in a .gui file and are written as '?': %1")
            .arg(lost_),
        QMessageBox::Ok);
    lost_.clear();
  }
  if (!SaveToFile()) return false;
  // Only a successful write moves the mark that FormCloseQuery compares with.
  cleanBytes_ = DesignBytes();
  return true;
}

bool TUserForm::BtnSaveClick() {
  CloseParamDialog();
  if (Save()) return true;
  Ask(QMessageBox::Warning, "JVQ Calculator", "Error writing file!", QMessageBox::Ok);
  return false;
}

// Returns whether the window may close. Changes are saved without asking; only a failed save asks,
// where OK gives the changes up and Cancel leads on to a save under another name.
bool TUserForm::FormCloseQuery() {
  CloseParamDialog();  // its values belong to what is saved
  if (cleanBytes_ && *cleanBytes_ == DesignBytes()) return true;  // looking never rewrites
  if (Save()) return true;
  if (Ask(QMessageBox::Warning, kEditorCaption, "Cannot save file, close anyway?",
          QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok) {
    return true;
  }
  QString name;
  const QString current = QFile::decodeName(FileName.c_str());
  if (SaveDialogHook) {
    name = SaveDialogHook(current);
  } else {
    QFileDialog dialog(this, "Save GUI file", current);
    dialog.setNameFilter(kFilter);
    dialog.setDefaultSuffix("gui");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() == QDialog::Accepted) name = dialog.selectedFiles().value(0);
  }
  // No name was chosen, so the window stays open and keeps the design.
  if (name.isEmpty()) return false;
  // The new name replaces the old one for later saves too.
  FileName = QFile::encodeName(name).toStdString();
  setWindowTitle(QString(kEditorCaption) + " - " + name);
  if (Save()) return true;
  Ask(QMessageBox::Warning, "JVQ Calculator", "Error writing file!", QMessageBox::Ok);
  return false;
}

void TUserForm::closeEvent(QCloseEvent* event) {
  // A runtime panel is not a design being edited, so it closes without the save query.
  if (Mode != ModeRuntime && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  DestroyRuntimeControls(*this);
  event->accept();
}

// ---- modes and toolbar

void TUserForm::SetMode(TMode mode) {
  Mode = mode;
  UpdateToolbar();
}

// Derives the check marks and enabled states from Mode alone. creatorType_ keeps its last value
// after placing, so it counts only in ModePlacing.
void TUserForm::UpdateToolbar() {
  for (int type = 0; type < kControlTypeCount; ++type) {
    BtnNew[type]->setChecked(Mode == ModePlacing && type == creatorType_);
  }
  BtnTest->setChecked(Mode == ModeTest);
  BtnDelete->setEnabled(Mode == ModeSelected);
  BtnDuplicate->setEnabled(Mode == ModeSelected);
}

void TUserForm::EnterRuntimeMode() {
  // In runtime use closing must not delete the form; its lifetime is then up to whoever holds it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  SetMode(ModeRuntime);
  PanelControl->hide();
  CreateRuntimeControls(*this, ControlPanel);
}

void TUserForm::BtnTestClick() {
  if (Mode == ModeRuntime) return;
  CloseParamDialog();
  if (Mode == ModeTest) {
    DestroyRuntimeControls(*this);
    SetMode(ModeIdle);
  } else {
    CreateRuntimeControls(*this, ControlPanel);
    // The live controls are not selectable, and leaving the test goes to ModeIdle, which expects
    // an empty selection.
    Selection.clear();
    BandSet.clear();
    SetMode(ModeTest);
  }
  PaintBox->update();
}

void TUserForm::BeginAddObject(int type) {
  // Starting is refused in the middle of a drag, band, test or another placing, whose state would
  // otherwise be cut off.
  if (type < 0 || type >= kControlTypeCount || (Mode != ModeIdle && Mode != ModeSelected)) return;
  Selection.clear();
  creator_ = EditObjectCreators[static_cast<size_t>(type)];
  creatorType_ = type;
  // Built once from a throwaway object. NewId gives the same number again when the object is
  // placed, as long as the list has not changed in between.
  previewText_ = ObjectText(NewId(), creator_->CreateObject()->GetCaption());
  SetMode(ModePlacing);
  // Takes the pointer's present place, so the preview is right before the first mouse move
  // arrives.
  mouse_ = PaintBox->mapFromGlobal(QCursor::pos());
  PaintBox->update();
}

void TUserForm::CancelAddObject() {
  creator_ = nullptr;
  SetMode(ModeIdle);
  PaintBox->update();
}

// Finds the smallest free id from 1 up by walking the sorted ids until one is skipped: 0, 1, 2 and
// 4 in use gives 3. An id of 0 is passed over by lower_bound.
uint32_t TUserForm::NewId() const {
  std::set<uint32_t> used;
  for (const auto& o : Objects) used.insert(o->Id);
  uint32_t id = 1;
  for (auto it = used.lower_bound(1); it != used.end() && *it == id; ++it) ++id;
  return id;
}

void TUserForm::PlaceNewObject(int x, int y) {
  std::unique_ptr<TEditObject> object = creator_->CreateObject();
  const TGridSize size = creator_->GetDefaultSize();
  object->Id = NewId();
  object->Rect.Left = Cell(x);
  object->Rect.Top = Cell(y);
  // The press fixes the top left cell and the creator's default size, in cells, gives the rest; a
  // press at pixel 20 starts in cell 2, since 20 / 7 is 2.
  object->Rect.Right = Saturated(int64_t{object->Rect.Left} + size.Width);
  object->Rect.Bottom = Saturated(int64_t{object->Rect.Top} + size.Height);
  Objects.push_back(std::move(object));
  creator_ = nullptr;
  SetMode(ModeIdle);
  PaintBox->update();
}

void TUserForm::BtnDeleteClick() {
  if (Mode != ModeSelected) return;
  CloseParamDialog();
  // Erasing destroys the objects, so Selection holds dead pointers until the next line clears it;
  // nothing may read it in between.
  std::erase_if(Objects, [this](const auto& o) { return Selected(o.get()); });
  Selection.clear();
  SetMode(ModeIdle);
  PaintBox->update();
}

void TUserForm::BtnDuplClick() {
  if (Mode != ModeSelected || Selection.empty()) return;
  int64_t next = 1;
  // Copies are numbered on from the largest id: with 3 and 7 both selected, they become 8 and 9.
  for (const auto& o : Objects) next = std::max<int64_t>(next, o->Id);
  std::vector<TEditObject*> copies;
  // The count is taken before the loop, so the copies appended in it are not copied again. Indexes
  // are used because push_back may move the vector's storage.
  const size_t count = Objects.size();
  for (size_t i = 0; i < count; ++i) {
    if (!Selected(Objects[i].get())) continue;
    // Past the largest id the copies take free ids instead of wrapping onto used ones.
    const uint32_t id = ++next <= UINT32_MAX ? static_cast<uint32_t>(next) : NewId();
    Objects.push_back(CopyObject(*Objects[i], id));
    copies.push_back(Objects.back().get());
  }
  // Replaced only after the loop, which still asks Selected about the objects being copied.
  Selection = copies;
  // start_ becomes the common top left cell of the copies, so the first move puts that corner
  // under the pointer. Copies at (4, 3) and (9, 2) give (4, 2), and a pointer in cell (10, 5)
  // shifts both by (6, 3).
  start_ = {INT32_MAX, INT32_MAX};
  for (const TEditObject* c : copies) {
    start_.setX(std::min(start_.x(), c->Rect.Left));
    start_.setY(std::min(start_.y(), c->Rect.Top));
  }
  SetMode(ModeMovingSelection);
  PaintBox->update();
}

void TUserForm::MoveSelection(int x, int y) {
  const QPoint cell(Cell(x), Cell(y));
  // Moves inside one cell change nothing and need no repaint.
  if (cell == start_) return;
  const int64_t dx = int64_t{cell.x()} - start_.x();
  const int64_t dy = int64_t{cell.y()} - start_.y();
  for (TEditObject* o : Selection) MoveBy(o->Rect, dx, dy);
  // Each step counts from the last one, so start_ must follow the pointer's cell.
  start_ = cell;
  PaintBox->update();
}

void TUserForm::CloseParamDialog() {
  if (!ParamDialog) return;
  TParmForm* dialog = ParamDialog;
  // Cleared before hiding, because hiding runs the dialog's callback: a call of this method from
  // there finds nothing to close and the dialog is deleted once.
  ParamDialog = nullptr;
  dialog->hide();  // applies its values when it is still open
  delete dialog;
}

void TUserForm::ParamsChanged(const QString& lost) {
  // Keeps each lost character once, in the order first seen: "xy" followed by a report of "yz"
  // gives "xyz".
  for (const QChar c : lost) {
    if (!lost_.contains(c)) lost_ += c;
  }
  PaintBox->update();
}

// ---- geometry

int TUserForm::HitPart(const TEditObject& object, QPoint p) {
  // Handles are tried before the body, since their squares reach into it; where squares overlap on
  // a small object, the lower number wins. Each square is 6 pixels wide, from 3 before its point
  // to 2 after.
  for (int i = 0; i < 8; ++i) {
    const QPoint h = HandlePoint(object.Rect, i);
    if (p.x() >= h.x() - 3 && p.x() < h.x() + 3 && p.y() >= h.y() - 3 && p.y() < h.y() + 3) {
      return i;
    }
  }
  const TGridRect& r = object.Rect;
  if (p.x() >= Pixel(r.Left) && p.x() < Pixel(r.Right) && p.y() >= Pixel(r.Top) &&
      p.y() < Pixel(r.Bottom)) {
    return kBody;
  }
  return kMiss;
}

// The margin of 3 pixels takes in the outer halves of the handles, so they stay visible while the
// pointer is on them.
bool TUserForm::IsNear(const TEditObject& object, QPoint p) {
  const TGridRect& r = object.Rect;
  return p.x() >= Pixel(r.Left) - 3 && p.x() < Pixel(r.Right) + 3 && p.y() >= Pixel(r.Top) - 3 &&
         p.y() < Pixel(r.Bottom) + 3;
}

bool TUserForm::Selected(const TEditObject* object) const {
  return std::find(Selection.begin(), Selection.end(), object) != Selection.end();
}

bool TUserForm::InBand(const TEditObject* object) const {
  return std::find(BandSet.begin(), BandSet.end(), object) != BandSet.end();
}

// ---- mouse

void TUserForm::PressIdle(QMouseEvent* event) {
  // The left button must be the only one down; a press added to another held button starts
  // nothing.
  if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // The first object in list order that is hit takes the press.
  for (const auto& o : Objects) {
    const int part = HitPart(*o, p);
    if (part == kMiss) continue;
    dragged_ = o.get();
    // Drag computes moves from this rectangle and PaintBoxLeave restores it, so it must be saved
    // before the first Drag.
    savedRect_ = o->Rect;
    hitPart_ = part;
    start_ = p;
    // A press on the body may still turn out to be a click, so it waits for enough movement; a
    // handle starts resizing at once.
    SetMode(part == kBody ? ModePressedObject : ModeResizing);
    Drag(p);
    return;
  }
  Selection.clear();
  start_ = p;
  SetMode(ModePressedSpace);
}

void TUserForm::Drag(QPoint p) {
  TGridRect& r = dragged_->Rect;
  if (hitPart_ == kBody) {
    // A move counts from the rectangle at the press, not from the last step, so parts of a cell
    // are not lost: 13 pixels to the right is one cell, 14 is two.
    r = savedRect_;
    MoveBy(r, (p.x() - start_.x()) / kGrid, (p.y() - start_.y()) / kGrid);
  } else {
    const int part = hitPart_;
    // The numbers follow kHandles: 0, 3 and 5 lie on the left edge, 0 to 2 on the top, 2, 4 and 7
    // on the right, 5 to 7 on the bottom. Corners move two edges. An edge may pass its opposite
    // one; DrawnRect orders them for painting.
    if (part == 0 || part == 3 || part == 5) r.Left = Cell(p.x());
    if (part == 0 || part == 1 || part == 2) r.Top = Cell(p.y());
    if (part == 2 || part == 4 || part == 7) r.Right = Cell(p.x());
    if (part == 5 || part == 6 || part == 7) r.Bottom = Cell(p.y());
  }
  PaintBox->update();
}

void TUserForm::HoverAt(QPoint p) {
  bool changed = false;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  // Visits all objects, so those the pointer has left lose their flag too; a repaint follows only
  // when some flag changed.
  for (const auto& o : Objects) {
    const bool near = IsNear(*o, p);
    changed |= near != o->Hover;
    o->Hover = near;
    if (near) cursor = CursorOf(HitPart(*o, p));
  }
  PaintBox->setCursor(cursor);
  if (changed) PaintBox->update();
}

void TUserForm::UpdateBand(QPoint p) {
  bandEnd_ = p;
  // The corners are sorted first, so the band works in any direction. Pixels 10 to 45 give cells 1
  // to 6, and an object must lie within those on both axes to be taken.
  const int32_t left = Cell(std::min(start_.x(), p.x())), right = Cell(std::max(start_.x(), p.x()));
  const int32_t top = Cell(std::min(start_.y(), p.y())), bottom = Cell(std::max(start_.y(), p.y()));
  BandSet.clear();
  for (const auto& o : Objects) {
    if (o->Rect.Left >= left && o->Rect.Top >= top && o->Rect.Right <= right &&
        o->Rect.Bottom <= bottom) {
      BandSet.push_back(o.get());
    }
  }
  PaintBox->update();
}

void TUserForm::PaintBoxMouseDown(QMouseEvent* event, bool doubleClick) {
  if (Mode == ModeTest || Mode == ModeRuntime) return;
  // Any press in the editor applies and closes an open dialog before it acts.
  CloseParamDialog();
  const QPoint p = event->position().toPoint();
  switch (Mode) {
    case ModeIdle:
      PressIdle(event);
      break;
    case ModePlacing:
      if (event->button() == Qt::LeftButton) {
        PlaceNewObject(p.x(), p.y());
      } else {
        CancelAddObject();
      }
      break;
    case ModeSelected: {
      if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) break;
      // The first click of a double click selects the object and its release returns here, so the
      // second press finds it as the only selection.
      if (doubleClick && Selection.size() == 1 && HitPart(*Selection[0], p) != kMiss) {
        TEditObject* object = Selection[0];
        ParamDialog = EditParameters(*object, this, event->globalPosition().toPoint(),
                                     [this](const QString& lost) { ParamsChanged(lost); });
        // The edited object is deselected, which also disables Delete and Duplicate while its
        // dialog is open.
        Selection.clear();
        SetMode(ModeIdle);
        PaintBox->update();
        break;
      }
      const QPoint cell(Cell(p.x()), Cell(p.y()));
      if (std::any_of(Selection.begin(), Selection.end(),
                      [&](const TEditObject* o) { return InCells(*o, cell); })) {
        // In cells here, as MoveSelection expects, unlike the pixels PressIdle stores.
        start_ = cell;
        SetMode(ModeMovingSelection);
        PaintBox->setCursor(Qt::SizeAllCursor);
        break;
      }
      Selection.clear();
      SetMode(ModeIdle);
      PaintBox->update();
      // The same press goes on as an idle one, so one click both drops the selection and grabs
      // another object or starts a band.
      PressIdle(event);
      break;
    }
    default:
      break;
  }
}

void TUserForm::PaintBoxMouseMove(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool left = event->buttons() & Qt::LeftButton;
  // Means something only in the two pressed modes, where start_ holds the pixel of the press. Both
  // let a hand tremble up to 4 pixels, across and down added together.
  const int distance = std::abs(p.x() - start_.x()) + std::abs(p.y() - start_.y());
  switch (Mode) {
    case ModeIdle:
      HoverAt(p);
      break;
    case ModePlacing:
      mouse_ = p;
      PaintBox->update();
      break;
    case ModePressedObject:
      if (left && distance > 4) {
        SetMode(ModeMoving);
        Drag(p);
      }
      break;
    case ModeMoving:
    case ModeResizing:
      // A move without the left button means its release was not seen, so the drag ends here as if
      // it had been.
      if (!left) {
        PaintBoxMouseUp(event);
      } else if (!PaintBox->rect().contains(p)) {
        // Qt's mouse grab hides the leaving while a button is held.
        PaintBoxLeave();
      } else {
        Drag(p);
      }
      break;
    case ModePressedSpace:
      if (distance >= 5) {
        SetMode(ModeBand);
        bandEnd_ = p;
        PaintBox->update();
      }
      break;
    case ModeBand:
      UpdateBand(p);
      break;
    case ModeSelected: {
      const QPoint cell(Cell(p.x()), Cell(p.y()));
      const bool over = std::any_of(Objects.begin(), Objects.end(),
                                    [&](const auto& o) { return InCells(*o, cell); });
      PaintBox->setCursor(over ? Qt::SizeAllCursor : Qt::ArrowCursor);
      break;
    }
    case ModeMovingSelection:
      MoveSelection(p.x(), p.y());
      break;
    default:
      break;
  }
}

void TUserForm::PaintBoxMouseUp(QMouseEvent* event) {
  // Releases of other buttons do not end anything. The type is checked because PaintBoxMouseMove
  // passes on a move event, which carries no button.
  if (event->button() != Qt::LeftButton && event->type() == QEvent::MouseButtonRelease) return;
  const QPoint p = event->position().toPoint();
  switch (Mode) {
    case ModePressedObject: {
      // The pointer may have drifted a few pixels since the press, so the object is looked up
      // again; with none under it the click selects nothing.
      const auto hit = std::find_if(Objects.begin(), Objects.end(),
                                    [&](const auto& o) { return HitPart(*o, p) != kMiss; });
      if (hit == Objects.end()) {
        SetMode(ModeIdle);
        break;
      }
      if (!Selected(hit->get())) Selection.push_back(hit->get());
      for (const auto& o : Objects) o->Hover = false;
      SetMode(ModeSelected);
      PaintBox->update();
      break;
    }
    case ModeMoving:
    case ModeResizing:
      // Takes in the release position, which may differ from the last move.
      Drag(p);
      SetMode(ModeIdle);
      break;
    case ModePressedSpace:
      SetMode(ModeIdle);
      break;
    case ModeBand:
      // A band round nothing also ends in ModeSelected, with an empty selection; Duplicate checks
      // for that and the next press leaves the mode.
      Selection = BandSet;
      BandSet.clear();
      SetMode(ModeSelected);
      PaintBox->update();
      break;
    case ModeMovingSelection:
      // Ends both a drag of the selection and the placing of duplicates, which follow the pointer
      // with no button held until a click is released.
      MoveSelection(p.x(), p.y());
      SetMode(ModeSelected);
      PaintBox->setCursor(Qt::ArrowCursor);
      break;
    default:
      break;
  }
}

void TUserForm::PaintBoxLeave() {
  if (Mode == ModePlacing) {
    CancelAddObject();
  } else if (Mode == ModeMoving || Mode == ModeResizing) {
    // Leaving the area cancels the drag and puts the object back where it was at the press.
    dragged_->Rect = savedRect_;
    SetMode(ModeIdle);
    PaintBox->update();
  }
}

// ---- painting

void TUserForm::PaintBoxPaint(QPainter& painter) {
  const QRect area = PaintBox->rect();
  painter.fillRect(area, palette().color(QPalette::Button));
  // The live controls show themselves, so the grid and frames are left out.
  if (Mode == ModeTest || Mode == ModeRuntime) return;
  std::vector<QPoint> dots;
  // Room for one dot per started cell: a width of 20 has dots at 0, 7 and 14, and 20 / 7 + 1 is 3.
  dots.reserve(static_cast<size_t>((area.width() / kGrid + 1) * (area.height() / kGrid + 1)));
  for (int y = 0; y < area.height(); y += kGrid) {
    for (int x = 0; x < area.width(); x += kGrid) dots.emplace_back(x, y);
  }
  painter.setPen(Qt::blue);
  painter.drawPoints(dots.data(), static_cast<int>(dots.size()));

  for (const auto& o : Objects) {
    const QRect r = DrawnRect(o->Rect);
    // The area is widened by 3 pixels because the handles stick out that far from an object just
    // outside it.
    if (!r.intersects(area.adjusted(-3, -3, 3, 3))) continue;
    const QColor colour = Selected(o.get()) || InBand(o.get()) ? Qt::blue : Qt::black;
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, ObjectText(o->Id, o->GetCaption()));
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines one pixel past the given size, so the
    // rectangle is shrunk to keep the frame inside.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (o->Hover) {
      for (int i = 0; i < 8; ++i) {
        // The same squares HitPart tests, so what is drawn is what can be grabbed.
        const QPoint h = HandlePoint(o->Rect, i);
        painter.fillRect(h.x() - 3, h.y() - 3, 6, 6, colour);
      }
    }
  }
  if (Mode == ModePlacing && creator_) {
    // The new object as it will show once placed: its id and caption in its frame.
    const TGridSize size = creator_->GetDefaultSize();
    // Follows the pointer by pixels; only PlaceNewObject rounds to cells.
    const QRect preview(mouse_.x(), mouse_.y(), size.Width * kGrid, size.Height * kGrid);
    painter.setPen(Qt::black);
    painter.drawText(preview, Qt::AlignCenter | Qt::TextSingleLine, previewText_);
    painter.setPen(Qt::blue);
    painter.drawRect(preview.x(), preview.y(), preview.width(), preview.height());
  } else if (Mode == ModeBand) {
    painter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    // A band pulled up or to the left has negative sizes until normalized.
    painter.drawRect(QRect(start_, bandEnd_).normalized());
  }
}
