/*
 * Runs the editor window around the editing model it inherits from TDesignModel. Mouse events on
 * the paint box go to the form, which hands them to the model as presses, moves and releases and
 * then carries out the model's reaction: open a parameter dialog, change the cursor, repaint.
 * Painting reads the model's objects and mode afresh. An open parameter dialog holds values not
 * yet applied and a pointer to an object, so loading, saving, testing, deleting and the close
 * query first go through CloseParamDialog. Closing the editor saves the design unless its bytes
 * equal those kept in cleanBytes_.
 */
#include "usergui/qt/Useredit.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "platform/qt/Ansitext.h"
#include "usergui/qt/Calcwidgets.h"
#include "usergui/qt/Objectparms.h"
#include "usergui/qt/Parmform.h"

using namespace usergui;

namespace {

constexpr int kGrid = kGridPixels;
constexpr const char* kEditorCaption = "GUI Editor";
constexpr const char* kFilter = "GUI Files (*.gui);;All Files (*)";

QPoint ToQt(TPoint p) { return {p.X, p.Y}; }

// The open dialog of the editor: a file that does not exist may be named (it starts a new
// design), but its folder must exist, or the design could not be saved there.
class TGuiOpenDialog : public QFileDialog {
 public:
  using Refuse = std::function<void(QWidget* dialog, const QString& caption, const QString& text)>;

  TGuiOpenDialog(QWidget* parent, Refuse refuse)
      : QFileDialog(parent, "Open / Create GUI File"), refuse_(std::move(refuse)) {
    setNameFilter(kFilter);
    setDefaultSuffix("gui");
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
  }

  void accept() override {
    const QString name = selectedFiles().value(0);
    const QString folder = QFileInfo(name).absolutePath();
    if (!name.isEmpty() && !QFileInfo(folder).isDir()) {
      refuse_(this, windowTitle(),
              QString("%1\nFolder not found.\nPlease verify the correct path was given.")
                  .arg(QDir::toNativeSeparators(folder)));
      // Returning without the base accept leaves the file dialog open, so another path can be
      // chosen.
      return;
    }
    QFileDialog::accept();
  }

 private:
  Refuse refuse_;
};

// The object's pixels as a drawable rectangle, inside-out ones turned right.
QRect DrawnRect(const TGridRect& r) {
  const QPoint a = ToQt(TDesignModel::HandlePoint(r, 0)), b = ToQt(TDesignModel::HandlePoint(r, 7));
  // QRect counts its bottom right pixel as inside, hence the - 1: corners (0, 0) and (40, 16) give
  // pixels 0 to 39 across and 0 to 15 down. Min and max make swapped corners give the same result.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

Qt::CursorShape CursorShape(TCursor cursor) {
  switch (cursor) {
    case TCursor::Move: return Qt::SizeAllCursor;
    case TCursor::SizeFDiag: return Qt::SizeFDiagCursor;
    case TCursor::SizeBDiag: return Qt::SizeBDiagCursor;
    case TCursor::SizeVer: return Qt::SizeVerCursor;
    case TCursor::SizeHor: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
  }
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
    case TReadError::TooManyCells:
      return QString("a row holds more than %1 cells").arg(TCSVReadWrite::kMaxCells);
    default: return "it cannot be read";
  }
}

}  // namespace

// ---- paint box

TPaintBox::TPaintBox(TUserForm* form, QWidget* parent) : QWidget(parent), form_(form) {
  // Qt no longer clears the area before a paint, so PaintBoxPaint has to fill all of it itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive only while a button is held.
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
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(kEditorCaption);
  resize(568, 387);
  setMinimumWidth(345);
  QFont small = font();  // the toolbar's captions are laid out for 8 points
  small.setPointSize(8);
  setFont(small);

  PanelControl = new QWidget(this);
  PanelControl->setFixedHeight(57);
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
    connect(button, &QToolButton::clicked, this, [this, type] { NewButtonClicked(type); });
    BtnNew[type] = button;
  }
  BtnDuplicate = new QPushButton("Duplicate", PanelControl);
  BtnDelete = new QPushButton("Delete", PanelControl);
  BtnTest = new QToolButton(PanelControl);
  BtnTest->setText("Test");
  BtnTest->setCheckable(true);
  BtnSave = new QPushButton("Save", PanelControl);
  // The key works only while the button is enabled, which UpdateToolbar allows in ModeSelected
  // alone.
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
  // The dialog's callback writes into an object and into lost_, so it has to run before the
  // members and the model are destroyed.
  CloseParamDialog();
  DestroyRuntimeControls(*this);
}

// The right-hand buttons follow the right edge.
void TUserForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int right = PanelControl->width();
  BtnDuplicate->setGeometry(right - 168, 4, 80, 22);
  BtnDelete->setGeometry(right - 168, 29, 80, 22);
  BtnTest->setGeometry(right - 84, 4, 80, 22);
  BtnSave->setGeometry(right - 84, 29, 80, 22);
}

QMessageBox::StandardButton TUserForm::Ask(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons, QWidget* over) {
  // With a hook set no window opens, and the hook is not told which window the message would lie
  // over.
  if (MessageHook) return MessageHook(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, over != nullptr ? over : this);
  FitTitle(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// ---- files

bool TUserForm::LoadWithDialog() {
  QString name;
  if (OpenDialogHook) {
    name = OpenDialogHook();
  } else {
    TGuiOpenDialog dialog(parentWidget(), [this](QWidget* over, const QString& caption,
                                                 const QString& text) {
      // Shown over the file dialog, not the editor, and through Ask so that MessageHook gets it
      // too.
      Ask(QMessageBox::Warning, caption, text, QMessageBox::Ok, over);
    });
    if (dialog.exec() == QDialog::Accepted) name = dialog.selectedFiles().value(0);
  }
  return !name.isEmpty() && LoadDesign(name);
}

bool TUserForm::LoadDesign(const QString& fileName) {
  // The old design is wound up first: the dialog writes its values into one of its objects, then
  // the test controls go, and only then is the new file read.
  CloseParamDialog();
  if (Mode == ModeTest) DestroyRuntimeControls(*this);
  LeaveMode();
  // LoadFromFile takes no argument, so the name has to be in the model before the call.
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
    // The design is formatted anew here, not compared with the file, so a file written in another
    // layout does not count as changed, and rows skipped above stay in it until something is
    // saved.
    cleanBytes_ = DesignBytes();
  } else {
    // A new file has no clean state: closing the editor saves it even when the design is still
    // empty.
    cleanBytes_.reset();
  }
  lost_.clear();
  PaintBox->update();
  setWindowTitle(QString(kEditorCaption) + " - " + fileName);
  return true;
}

std::string TUserForm::DesignBytes() const { return Table().Format(); }

bool TUserForm::Save() {
  if (!lost_.isEmpty()) {
    Ask(QMessageBox::Warning, kEditorCaption,
        QString("These characters cannot be stored in a .gui file and are written as '?': %1")
            .arg(lost_),
        QMessageBox::Ok);
    // Cleared before the write, so a second try after a failed one does not name them again.
    lost_.clear();
  }
  if (!SaveToFile()) return false;
  cleanBytes_ = DesignBytes();
  return true;
}

bool TUserForm::BtnSaveClick() {
  CloseParamDialog();
  if (Save()) return true;
  Ask(QMessageBox::Warning, "JVQ Calculator", "Error writing file!", QMessageBox::Ok);
  return false;
}

bool TUserForm::FormCloseQuery() {
  CloseParamDialog();  // its values belong to what is saved
  if (cleanBytes_ && *cleanBytes_ == DesignBytes()) return true;  // looking never rewrites
  if (Save()) return true;
  // OK gives the changes up; Cancel goes on to offer another file name.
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
  if (name.isEmpty()) return false;
  // The new name stays in use even if this save fails, so the next one aims at it as well.
  FileName = QFile::encodeName(name).toStdString();
  setWindowTitle(QString(kEditorCaption) + " - " + name);
  if (Save()) return true;
  Ask(QMessageBox::Warning, "JVQ Calculator", "Error writing file!", QMessageBox::Ok);
  return false;
}

void TUserForm::closeEvent(QCloseEvent* event) {
  // A runtime panel skips the query, so closing it does not save the design.
  if (Mode != ModeRuntime && !FormCloseQuery()) {
    event->ignore();
    return;
  }
  DestroyRuntimeControls(*this);
  event->accept();
}

// ---- modes and toolbar

void TUserForm::UpdateToolbar() {
  for (int type = 0; type < kControlTypeCount; ++type) {
    // setChecked does not emit clicked, so this cannot start NewButtonClicked.
    BtnNew[type]->setChecked(Mode == ModePlacing && type == CreatorType());
  }
  BtnTest->setChecked(Mode == ModeTest);
  BtnDelete->setEnabled(Mode == ModeSelected);
  BtnDuplicate->setEnabled(Mode == ModeSelected);
}

void TUserForm::EnterRuntimeMode() {
  // Closing then hides the panel instead of deleting it, so its holder's pointer stays valid.
  setAttribute(Qt::WA_DeleteOnClose, false);
  StartRuntime();
  PanelControl->hide();
  CreateRuntimeControls(*this, ControlPanel);
}

void TUserForm::BtnTestClick() {
  if (Mode == ModeRuntime) return;
  CloseParamDialog();
  // Either way the controls are dealt with first and the mode second: they are made before
  // StartTest and destroyed before EndTest.
  if (Mode == ModeTest) {
    DestroyRuntimeControls(*this);
    EndTest();
  } else {
    CreateRuntimeControls(*this, ControlPanel);
    StartTest();
  }
  PaintBox->update();
}

void TUserForm::NewButtonClicked(int type) {
  // The click is on the toolbar above the paint box, so y is usually negative here.
  const QPoint mouse = PaintBox->mapFromGlobal(QCursor::pos());
  if (BeginAddObject(type, {mouse.x(), mouse.y()})) {
    // Worked out once and kept, so that repainting the preview needs no new object just for its
    // caption.
    previewText_ = ObjectText(NewId(), Creator()->CreateObject()->GetCaption());
    PaintBox->update();
  }
  UpdateToolbar();  // a click in the wrong mode takes back the button's own checking
}

void TUserForm::BtnDeleteClick() {
  if (Mode != ModeSelected) return;
  // The dialog may point to the object that is about to be deleted.
  CloseParamDialog();
  DeleteSelection();
  PaintBox->update();
}

void TUserForm::BtnDuplClick() {
  if (DuplicateSelection()) PaintBox->update();
}

void TUserForm::CloseParamDialog() {
  if (!ParamDialog) return;
  TParmForm* dialog = ParamDialog;
  // Cleared first, so a call that comes back here while hide runs the callback finds no dialog.
  ParamDialog = nullptr;
  // The explicit hide is needed: during the delete, the base destructors no longer reach
  // TParmForm's hideEvent. A dialog closed earlier with OK is already hidden, so its values are
  // not applied twice.
  dialog->hide();  // applies its values when it is still open
  delete dialog;
}

void TUserForm::ParamsChanged(const QString& lost) {
  for (const QChar c : lost) {
    // Keeps each character once, in the order first met: "ΩπΩ" adds "Ωπ" to an empty lost_.
    if (!lost_.contains(c)) lost_ += c;
  }
  PaintBox->update();
}

// ---- mouse

namespace {

TPoint At(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

void TUserForm::React(const TReaction& reaction, QMouseEvent* event) {
  if (reaction.EditParameters) {
    // For a press, PaintBoxMouseDown has already closed the previous dialog, so this does not
    // overwrite the pointer to one.
    ParamDialog = EditParameters(*reaction.EditParameters, this, event->globalPosition().toPoint(),
                                 PlaceDialog, [this](const QString& lost) { ParamsChanged(lost); });
  }
  if (reaction.Cursor) PaintBox->setCursor(CursorShape(*reaction.Cursor));
  if (reaction.Repaint) PaintBox->update();
}

void TUserForm::PaintBoxMouseDown(QMouseEvent* event, bool doubleClick) {
  if (!TakesMouse()) return;
  // Comes before Press, so that the model works with the values typed in the dialog.
  CloseParamDialog();
  // buttons() holds all the buttons now down: a left press while the right one is held gives left
  // and right together, which differs from left, so OnlyButton is false.
  const TPress press{.At = At(event),
                     .Left = event->button() == Qt::LeftButton,
                     .OnlyButton = event->buttons() == event->button(),
                     .Double = doubleClick};
  React(Press(press), event);
}

void TUserForm::PaintBoxMouseMove(QMouseEvent* event) {
  const bool left = event->buttons() & Qt::LeftButton;
  // Qt's mouse grab hides the leaving while a button is held.
  if ((Mode == ModeMoving || Mode == ModeResizing) && left &&
      !PaintBox->rect().contains(event->position().toPoint())) {
    // Stands in for the leave event, so the model hears of it during the drag and not after it.
    PaintBoxLeave();
    return;
  }
  React(Move(At(event), left), event);
}

void TUserForm::PaintBoxMouseUp(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  React(Release(At(event)), event);
}

void TUserForm::PaintBoxLeave() {
  if (Leave().Repaint) PaintBox->update();
}

// ---- painting

void TUserForm::PaintBoxPaint(QPainter& painter) {
  const QRect area = PaintBox->rect();
  painter.fillRect(area, palette().color(QPalette::Button));
  // The real controls are created in ControlPanel for these modes, so only the background is
  // drawn.
  if (Mode == ModeTest || Mode == ModeRuntime) return;
  std::vector<QPoint> dots;
  // An upper bound on the dots: with a grid of 8, a width of 20 gives 20 / 8 + 1 = 3, at 0, 8 and
  // 16.
  dots.reserve(static_cast<size_t>((area.width() / kGrid + 1) * (area.height() / kGrid + 1)));
  for (int y = 0; y < area.height(); y += kGrid) {
    for (int x = 0; x < area.width(); x += kGrid) dots.emplace_back(x, y);
  }
  painter.setPen(Qt::blue);
  painter.drawPoints(dots.data(), static_cast<int>(dots.size()));

  for (const auto& o : Objects) {
    const QRect r = DrawnRect(o->Rect);
    // Handles reach 3 pixels past their points on the frame, so an object just outside the area
    // may still show them.
    if (!r.intersects(area.adjusted(-3, -3, 3, 3))) continue;
    const QColor colour = Selected(o.get()) || InBand(o.get()) ? Qt::blue : Qt::black;
    painter.setPen(Qt::black);
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, ObjectText(o->Id, o->GetCaption()));
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle's outline one pixel beyond its width and height; taking 1
    // off keeps a 40 by 16 object within its own pixels.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (o->Hover) {
      for (int i = 0; i < 8; ++i) {
        const QPoint h = ToQt(HandlePoint(o->Rect, i));
        painter.fillRect(h.x() - 3, h.y() - 3, 6, 6, colour);
      }
    }
  }
  if (Mode == ModePlacing && Creator()) {
    // The new object as it will show once placed: its id and caption in its frame.
    const TGridSize size = Creator()->GetDefaultSize();
    // The default size counts grid steps: 5 by 2 on a grid of 8 gives 40 by 16 pixels.
    const QRect preview(ToQt(PreviewAt()), QSize(size.Width * kGrid, size.Height * kGrid));
    painter.setPen(Qt::black);
    painter.drawText(preview, Qt::AlignCenter | Qt::TextSingleLine, previewText_);
    painter.setPen(Qt::blue);
    painter.drawRect(preview.x(), preview.y(), preview.width(), preview.height());
  } else if (Mode == ModeBand) {
    painter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    // The band may be dragged up or to the left, which gives a negative size; normalized swaps the
    // corners back.
    painter.drawRect(QRect(ToQt(BandStart()), ToQt(BandEnd())).normalized());
  }
}
