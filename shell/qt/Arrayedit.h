// The array editor of the debugger: one array variable of a stopped run, its elements and its
// number of elements. The debugger makes one per array on demand, refreshes it at every stop and
// closes it when the run ends.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableView;

namespace TolvoParser {
class TArrayEntry;
}

// The elements as the grid shows them: a copy taken at each stop, formatted when a cell is
// painted, so a long array costs one copy and painting never reads the array during a run.
class TArrayValuesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  std::vector<double> Values;
  // A typed value for an element; true when it was stored.
  std::function<bool(int row, const QString& text)> OnEdit;

  void Reload(const double* values, int count);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
};

class TFormArrayEdit : public QWidget {
  Q_OBJECT
 public:
  // canChange tells whether the run waits in the debugger: only then are elements and the count
  // changed.
  TFormArrayEdit(QWidget* owner, std::function<void(TFormArrayEdit*)> onClosed,
                 std::function<void(TolvoParser::TArrayEntry*)> onLengthChanged,
                 TolvoParser::TArrayEntry* entry, std::function<bool()> canChange);

  void FillValues();
  TolvoParser::TArrayEntry* Entry() const { return FEntry; }

  void EdtCountChange();
  void BtnOkClick();
  bool ValueListEditorSetEditText(int row, const QString& text);

  QLineEdit* EdtCount;
  QPushButton* BtnOk;
  QTableView* ValueListEditor;
  TArrayValuesModel* Model;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TolvoParser::TArrayEntry* FEntry;  // not owned
  bool FFilling = false;
  std::function<void(TFormArrayEdit*)> FOnClosed;
  std::function<void(TolvoParser::TArrayEntry*)> FOnLengthChanged;
  std::function<bool()> FCanChange;
};
