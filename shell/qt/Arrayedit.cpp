/*
 * Shows an array variable in a two-column grid, index and value, and writes typed values and a new
 * length back to it. The grid paints from the model's copy, which FillValues takes from the entry.
 * A typed value travels from the model's setData through OnEdit to ValueListEditorSetEditText,
 * which stores it in both the array and the copy. A new length goes through BtnOkClick, which
 * resizes the entry, takes a fresh copy and then tells the owner. Both ways ask FCanChange before
 * they touch the array.
 */
#include "shell/qt/Arrayedit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "interpreter/Variables.h"
#include "platform/Convert.h"
#include "platform/qt/Ansitext.h"

using TolvoParser::TArrayEntry;

// ---- TArrayValuesModel ----

void TArrayValuesModel::Reload(const double* values, int count) {
  beginResetModel();
  // A negative count is taken as 0 and empties the grid.
  Values.assign(values, values + std::max(count, 0));
  endResetModel();
}

int TArrayValuesModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(Values.size());
}

int TArrayValuesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TArrayValuesModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  if (index.column() == 0) return QString::number(index.row());
  return FromAnsi(platform::DefaultFloatText(Values[index.row()]));
}

Qt::ItemFlags TArrayValuesModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  return index.column() == 1 ? f | Qt::ItemIsSelectable | Qt::ItemIsEditable : f;
}

bool TArrayValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // False makes the view keep the old text. OnEdit must update Values itself, because the repaint
  // that dataChanged causes reads the value from there.
  if (role != Qt::EditRole || index.column() != 1 || !OnEdit) return false;
  if (!OnEdit(index.row(), value.toString())) return false;
  emit dataChanged(index, index);
  return true;
}

// ---- TFormArrayEdit ----

TFormArrayEdit::TFormArrayEdit(QWidget* owner, std::function<void(TFormArrayEdit*)> onClosed,
                               std::function<void(TArrayEntry*)> onLengthChanged,
                               TArrayEntry* entry, std::function<bool()> canChange)
    : QWidget(owner, Qt::Tool),
      FEntry(entry),
      FOnClosed(std::move(onClosed)),
      FOnLengthChanged(std::move(onLengthChanged)),
      FCanChange(std::move(canChange)) {
  setObjectName("FormArrayEdit");
  // The form deletes itself once a close is accepted, so the owner must drop its pointer when
  // onClosed is called.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(206, 318);
  QFont tahoma("Tahoma");
  tahoma.setPointSize(8);
  setFont(tahoma);
  setWindowTitle("Array: " + FromAnsi(entry->Name));

  auto* panel1 = new QWidget(this);
  panel1->setFixedHeight(29);
  auto* label1 = new QLabel("Elements:", panel1);
  EdtCount = new QLineEdit(QString::number(entry->Length), panel1);
  EdtCount->setObjectName("EdtCount");
  EdtCount->setFixedWidth(60);
  BtnOk = new QPushButton("OK", panel1);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setEnabled(false);
  auto* top = new QHBoxLayout(panel1);
  top->setContentsMargins(4, 2, 4, 2);
  top->addWidget(label1);
  top->addWidget(EdtCount);
  top->addWidget(BtnOk);
  top->addStretch(1);

  Model = new TArrayValuesModel(this);
  Model->OnEdit = [this](int row, const QString& text) {
    return ValueListEditorSetEditText(row, text);
  };
  ValueListEditor = new QTableView(this);
  ValueListEditor->setObjectName("ValueListEditor");
  ValueListEditor->setModel(Model);
  ValueListEditor->horizontalHeader()->hide();
  ValueListEditor->verticalHeader()->hide();
  ValueListEditor->horizontalHeader()->setStretchLastSection(true);
  // Rows of one height need no measuring, however many there are.
  ValueListEditor->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height comes from the font, so setFont has to run before this.
  ValueListEditor->verticalHeader()->setDefaultSectionSize(ValueListEditor->fontMetrics().height() + 4);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel1);
  layout->addWidget(ValueListEditor, 1);

  // textEdited reports typing only; the setText at the end of BtnOkClick therefore doesn't enable
  // the button again.
  connect(EdtCount, &QLineEdit::textEdited, this, &TFormArrayEdit::EdtCountChange);
  connect(BtnOk, &QPushButton::clicked, this, &TFormArrayEdit::BtnOkClick);
  FillValues();
}

void TFormArrayEdit::FillValues() {
  // While the flag is set, ValueListEditorSetEditText refuses, so a cell edit committed during the
  // reset cannot reach the array.
  FFilling = true;
  Model->Reload(FEntry->Data, FEntry->Length);
  FFilling = false;
}

void TFormArrayEdit::EdtCountChange() { BtnOk->setEnabled(true); }

void TFormArrayEdit::BtnOkClick() {
  bool isNumber = false;
  const qlonglong typed = EdtCount->text().trimmed().toLongLong(&isNumber);
  // Kept because SetLength changes the entry: growing from 4 to 10 zeroes elements 4 to 9, while
  // shrinking from 10 to 4 leaves the fill below an empty range.
  const int length = FEntry->Length;
  // Text that is no integer and a negative count keep the length; so does a count the array
  // cannot hold, with a beep.
  if (isNumber && typed >= 0 && typed != length && FCanChange()) {
    // The limit is tested on the 64-bit number first, so a count too large for an int is refused
    // before the cast could cut it.
    if (typed > TolvoParser::kMaxArrayLength || !FEntry->SetLength(static_cast<int>(typed))) {
      QApplication::beep();
    } else {
      // New elements are 0, also where the storage still held earlier ones.
      std::fill(FEntry->Data + std::min(length, FEntry->Length), FEntry->Data + FEntry->Length,
                0.0);
      // The copy is renewed before the callback, so the owner finds grid and array in step.
      FillValues();
      if (FOnLengthChanged) FOnLengthChanged(FEntry);
    }
  }
  // Runs on every path, so refused text gives way to the length the array really has.
  EdtCount->setText(QString::number(FEntry->Length));
  BtnOk->setEnabled(false);
}

bool TFormArrayEdit::ValueListEditorSetEditText(int row, const QString& text) {
  // The row must lie in both the array and the copy, as their lengths can differ until the next
  // FillValues: if the array shrank from 10 to 4, an edit in row 6 is refused.
  if (FFilling || row < 0 || row >= FEntry->Length || row >= static_cast<int>(Model->Values.size()) ||
      !FCanChange()) {
    return false;
  }
  double value = 0;
  // Parsing goes to a local variable, so text that is no number leaves array and copy untouched.
  if (!platform::ReadFloatStrict(ToAnsi(text), value)) return false;
  FEntry->Data[row] = value;
  Model->Values[row] = value;
  return true;
}

void TFormArrayEdit::closeEvent(QCloseEvent* event) {
  // The base class goes first, so that isAccepted tells the outcome; the callback then still gets
  // a living form, as the deletion follows the close event.
  QWidget::closeEvent(event);
  if (event->isAccepted() && FOnClosed) FOnClosed(this);
}
