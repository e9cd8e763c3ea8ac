/*
 * Shows a program's structure as rows with breakpoints, and lets the user stop, step and continue
 * a run while viewing and changing its variables. The run reports through window messages: a stop
 * brings the run's info, from which the grid and return value are filled, and the end clears what
 * pointed into the run. One flag says that the debugger counts as stopped, another that the run is
 * waiting at this moment; variables and the breakpoint list are changed only during that wait.
 * Continuing clears the waiting flag and then pulses the event that the run waits on.
 */
#include "shell/qt/Debug.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "interpreter/Atoms.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Arrayedit.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Qtport.h"

using TolvoParser::TArrayEntry;
using TolvoParser::TAtomHierarchy;
using TolvoParser::TParserAtom;
using TolvoParser::TVarEntry;
using TolvoParser::TVarEntryBase;

namespace {

constexpr int kRow = THierarchyPanel::kRowHeight;
// The window's first width, and the variables' pane at a stop in it.
constexpr int kDesignWidth = 621;
constexpr int kVarsWidth = 200;

// The width that a cell needs to show its text whole, measured as the grid measures a column.
int CellWidth(const QTableWidget& grid, int row, int column) {
  return grid.sizeHintForIndex(grid.model()->index(row, column)).width() +
         (grid.showGrid() ? 1 : 0);
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* icon, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(QIcon(QString(":/icons/%1.svg").arg(icon)));
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(32, 32);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TDebugForm::TDebugForm(TDebugHost host, QWidget* parent)
    : QWidget(parent, Qt::Window), Host(std::move(host)) {
  setObjectName("DebugForm");
  setWindowTitle("Debug Window");
  resize(kDesignWidth, 454);
  QFont tahoma("Tahoma");
  tahoma.setPointSize(8);
  setFont(tahoma);

  auto* panel1 = new QWidget(this);
  panel1->setFixedHeight(49);
  auto* groupBox1 = new QGroupBox("Breakpoints", panel1);
  BtnRemoveBreakpoints = new QPushButton("Remove All", groupBox1);
  BtnRemoveBreakpoints->setObjectName("BtnRemoveBreakpoints");
  BtnRemoveBreakpoints->setEnabled(false);
  auto* groupLayout = new QHBoxLayout(groupBox1);
  groupLayout->setContentsMargins(6, 0, 6, 2);
  groupLayout->addWidget(BtnRemoveBreakpoints);
  BtnRun = SpeedButton(panel1, "BtnRun", "start", "Run in Debug Mode");
  BtnStep = SpeedButton(panel1, "BtnStep", "step", "Do Single Step");
  BtnHold = SpeedButton(panel1, "BtnHold", "hold", "Hold Program Execution");
  BtnStop = SpeedButton(panel1, "BtnStop", "break", "Stop Debugging");
  BtnStep->setEnabled(false);
  BtnHold->setEnabled(false);
  BtnStop->setEnabled(false);
  auto* topLayout = new QHBoxLayout(panel1);
  topLayout->setContentsMargins(4, 0, 4, 4);
  topLayout->addWidget(groupBox1);
  // Windows opened while the debugger is up leave its buttons in sight.
  for (QToolButton* b : {BtnRun, BtnStep, BtnHold, BtnStop}) {
    topLayout->addWidget(b);
    KeepInSight(b);
  }
  topLayout->addStretch(1);

  PaneSplitter = new QSplitter(Qt::Horizontal, this);
  PaneSplitter->setObjectName("Splitter1");
  GBHierarchy = new QGroupBox("Hierarchy", PaneSplitter);
  // The panel is given the form as its constructor argument, then moved into the group box that
  // lays it out.
  Panel = new THierarchyPanel(this);
  Panel->setParent(GBHierarchy);
  ScrollBar = new QScrollBar(Qt::Vertical, GBHierarchy);
  ScrollBar->setObjectName("ScrollBar");
  ScrollBar->setPageStep(10);
  ScrollBar->setSingleStep(1);
  ScrollBar->setRange(0, 0);
  ScrollBar->hide();
  auto* hierarchyLayout = new QHBoxLayout(GBHierarchy);
  hierarchyLayout->setContentsMargins(4, 4, 4, 4);
  hierarchyLayout->setSpacing(2);
  hierarchyLayout->addWidget(Panel, 1);
  hierarchyLayout->addWidget(ScrollBar);

  PanelVars = new QWidget(PaneSplitter);
  PanelVars->setObjectName("PanelVars");
  auto* gbVariables = new QGroupBox("Variables", PanelVars);
  ValueListEditor = new QTableWidget(0, 2, gbVariables);
  ValueListEditor->setObjectName("ValueListEditor");
  ValueListEditor->horizontalHeader()->hide();
  ValueListEditor->verticalHeader()->hide();
  // The name column can be set as narrow as one pixel by FitVariableColumns; a larger minimum
  // would override that width.
  ValueListEditor->horizontalHeader()->setMinimumSectionSize(1);
  ValueListEditor->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  ValueListEditor->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ValueListEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ValueListEditor->verticalHeader()->setDefaultSectionSize(ValueListEditor->fontMetrics().height() + 4);
  ValueListEditor->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ValueListEditor->setSelectionMode(QAbstractItemView::SingleSelection);
  ValueListEditor->setMouseTracking(true);
  // Resizes and mouse moves arrive at the viewport, not at the table, so the filter sits there.
  ValueListEditor->viewport()->installEventFilter(this);
  auto* variablesLayout = new QVBoxLayout(gbVariables);
  variablesLayout->setContentsMargins(2, 2, 2, 2);
  variablesLayout->addWidget(ValueListEditor);
  GBReturnValue = new QGroupBox("Return Value", PanelVars);
  LblReturnValue = new QLabel(GBReturnValue);
  LblReturnValue->setObjectName("LblReturnValue");
  LblReturnValue->setAlignment(Qt::AlignCenter);
  auto* returnLayout = new QVBoxLayout(GBReturnValue);
  returnLayout->addWidget(LblReturnValue);
  auto* varsLayout = new QVBoxLayout(PanelVars);
  varsLayout->setContentsMargins(0, 0, 0, 0);
  varsLayout->addWidget(gbVariables, 1);
  varsLayout->addWidget(GBReturnValue);
  // The variables take no room until a run stops.
  PanelVars->setMinimumWidth(1);
  PaneSplitter->setChildrenCollapsible(false);
  PaneSplitter->setStretchFactor(0, 1);
  PaneSplitter->setStretchFactor(1, 0);

  auto* panel2 = new QWidget(this);
  panel2->setFixedHeight(41);
  // The hint is kept as users know it, "hiercharchy" included.
  HintLabel = new QLabel(
      "Set a break point by clicking left of the hierarchy. When moving the cursor in the source "
      "code and it can be parsed without errors, the current term under the cursor is "
      "highlighted in the hierarchy. While writing source code, the hiercharchy is updated in "
      "parallel.",
      panel2);
  HintLabel->setObjectName("Label1");
  HintLabel->setWordWrap(true);
  auto* bottomLayout = new QVBoxLayout(panel2);
  bottomLayout->setContentsMargins(4, 0, 4, 0);
  bottomLayout->addWidget(HintLabel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel1);
  layout->addWidget(PaneSplitter, 1);
  layout->addWidget(panel2);
  ShowVariables(false);

  ScrollTimer = new QTimer(this);
  ScrollTimer->setInterval(10);
  connect(ScrollTimer, &QTimer::timeout, this, &TDebugForm::ScrollTimerTimer);
  connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { Repaint(); });
  connect(BtnRemoveBreakpoints, &QPushButton::clicked, this, &TDebugForm::RemoveAllBreakpoints);
  connect(BtnRun, &QToolButton::clicked, this, &TDebugForm::BtnRunClick);
  connect(BtnStep, &QToolButton::clicked, this, &TDebugForm::BtnStepClick);
  connect(BtnHold, &QToolButton::clicked, this, &TDebugForm::BtnHoldClick);
  connect(BtnStop, &QToolButton::clicked, this, &TDebugForm::BtnStopClick);
  connect(ValueListEditor, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // The signal also comes when the form itself fills cells or sets tips; those changes must not
    // be written back as values.
    if (FFillingGrid || item->column() != 1) return;
    ValueListEditorSetEditText(item->row(), item->text());
    FitVariableColumns();
  });
  connect(ValueListEditor, &QTableWidget::cellClicked, this, &TDebugForm::ValueListEditorSelectCell);

  // Made last, because the handler works on the widgets built above.
  receiver_ = new TWindowReceiver(platform::WindowId::Debugger, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
}

// Closed before the members go, since its handler uses them.
TDebugForm::~TDebugForm() { receiver_->Close(); }

void TDebugForm::ShowVariables(bool shown) {
  const QList<int> sizes = PaneSplitter->sizes();
  const int panes = sizes.value(0) + sizes.value(1);
  // A pane already open stays as the user or the window's growth left it.
  const bool open = sizes.value(1) > 1;
  // A window of 1242 pixels gives 200 * 1242 / 621 = 400; one narrower than the design width still
  // gets 200.
  const int share = kVarsWidth * width() / kDesignWidth;
  // The splitter's children cannot collapse, so a width of 1 stands for closed, and a width above
  // 1 is taken as open.
  const int vars = !shown ? 1 : open ? sizes.value(1) : std::max(kVarsWidth, share);
  // Open, the variables grow with the window as the structure does.
  PaneSplitter->setStretchFactor(1, shown ? 1 : 0);
  // Leaves the structure at least one pixel, also when the splitter has no sizes yet and both read
  // as 0.
  const int total = std::max(panes, vars + 1);
  PaneSplitter->setSizes({total - vars, vars});
}

void TDebugForm::Repaint() {
  if (isVisible()) Panel->update();
}

// ---- The tree ----

void TDebugForm::SetHierarchy(TAtomHierarchy* hierarchy) {
  // Takes ownership of the tree and drops the previous one. The rows refer to its atoms, so they
  // are rebuilt before anything else uses them.
  FHierarchy.reset(hierarchy);
  FlattenHierarchy();
  // Breakpoints stay on their row numbers while the number of rows stays.
  if (FRows.Count() != FRowCount && hierarchy != nullptr) {
    // With 12 rows before and 12 after, the flags stay; with 13 they are all cleared. A null tree
    // changes neither the count nor the flags, so breakpoints come back with the next tree of the
    // same length.
    FRowCount = FRows.Count();
    FBreakpointFlags.assign(FRowCount, 0);
  }
  BtnRemoveBreakpoints->setEnabled(
      std::find(FBreakpointFlags.begin(), FBreakpointFlags.end(), 1) != FBreakpointFlags.end());
  UpdateScrollRange();
  Repaint();
}

void TDebugForm::FlattenHierarchy() { FRows.Build(FHierarchy.get()); }

void TDebugForm::ForgetHierarchy() {
  // The rows and the caret atom point into the tree and go with it. The breakpoint flags are kept,
  // as they depend on row numbers only.
  FHierarchy.reset();
  FRows.Clear();
  FCaretAtom = nullptr;
  UpdateScrollRange();
  Repaint();
}

void TDebugForm::SetCurrentAtom(TParserAtom* atom) {
  // The same atom again must not rearm the automatic scroll, or it would undo the user's own
  // scrolling.
  if (atom == FCaretAtom) return;
  FCaretAtom = atom;
  FAutoScroll = true;
  Repaint();
}

// ---- Scrolling ----

void TDebugForm::UpdateScrollRange() {
  // With room for 10 rows and 25 in the tree, the range is 0 to 15, and position 15 shows rows 15
  // to 24. When the rows fit, the range of 0 also brings the position back to the top.
  const int visible = Panel->height() / kRow;
  const int count = FRows.Count();
  if (visible < count) {
    ScrollBar->setPageStep(visible);
    ScrollBar->setRange(0, count - visible);
    ScrollBar->show();
  } else {
    ScrollBar->hide();
    ScrollBar->setRange(0, 0);
  }
}

void TDebugForm::ScrollToRow(int row) {
  // The target is stored even when no scroll is armed. With position 5 and a page of 10, rows 5 to
  // 14 are in view: row 14 just disarms the scroll, row 15 starts the timer.
  FScrollTarget = row;
  if (!FAutoScroll) return;
  const int position = ScrollBar->value();
  if (!ScrollBar->isHidden() &&
      (row < position || row > position + ScrollBar->pageStep() - 1)) {
    ScrollTimer->start();
  } else {
    FAutoScroll = false;
  }
}

void TDebugForm::ScrollTimerTimer() {
  // Each tick moves two rows, so the view glides to the target. From position 5 with a page of 10
  // and target 20 it goes to 7, 9 and 11; there row 20 is the last in view, and the next tick
  // finds nothing to move and stops.
  const int position = ScrollBar->value();
  if (position + ScrollBar->pageStep() < FScrollTarget + 1) {
    ScrollBar->setValue(position + 2);
  } else if (FScrollTarget < position) {
    ScrollBar->setValue(position - 2);
  }
  // Done when in view, and also when the bar can go no further (the tree changed meanwhile).
  if (ScrollBar->value() == position) {
    ScrollTimer->stop();
    FAutoScroll = false;
  }
}

void TDebugForm::FormMouseWheel(int delta) {
  if (ScrollBar->isHidden()) return;
  // A delta of 120 moves one row up: position 7 becomes 6, while a delta of -240 makes it 9.
  const int position = static_cast<int>(std::trunc(ScrollBar->value() - delta / 120.0));
  ScrollBar->setValue(std::clamp(position, 0, ScrollBar->maximum()));
}

// ---- Breakpoints ----

std::vector<TParserAtom*>* TDebugForm::GetBreakpoints() {
  std::vector<TParserAtom*> nodes;
  // A null tree leaves the flags in place without rows, so the shorter of the two sets the limit.
  const int count = std::min<int>(FRows.Count(), static_cast<int>(FBreakpointFlags.size()));
  for (int r = 0; r < count; ++r) {
    if (FBreakpointFlags[r] != 0) nodes.push_back(FRows.AtomAt(r));
  }
  // No breakpoints are passed as null rather than as an empty list; otherwise each call makes a
  // new list.
  return nodes.empty() ? nullptr : new std::vector<TParserAtom*>(std::move(nodes));
}

void TDebugForm::SendBreakpoints() {
  BtnRemoveBreakpoints->setEnabled(
      std::find(FBreakpointFlags.begin(), FBreakpointFlags.end(), 1) != FBreakpointFlags.end());
  // The hook reads the list while the run goes on: it is replaced only while the run waits.
  if (FWaiting && FCalcInfo != nullptr) FCalcInfo->SetBreakpoints(GetBreakpoints());
}

void TDebugForm::ToggleBreakpoint(int row) {
  if (row < 0 || row >= static_cast<int>(FBreakpointFlags.size())) return;
  FBreakpointFlags[row] ^= 1;
  SendBreakpoints();
  Repaint();
}

void TDebugForm::RemoveAllBreakpoints() {
  std::fill(FBreakpointFlags.begin(), FBreakpointFlags.end(), 0);
  Repaint();
  BtnRemoveBreakpoints->setEnabled(false);
  // Null is also what GetBreakpoints gives when no flag is set.
  if (FWaiting && FCalcInfo != nullptr) FCalcInfo->SetBreakpoints(nullptr);
}

// ---- Runs ----

void TDebugForm::UpdateButtons() {
  // FStopped stays true during a single step, so Step and Run remain enabled and Hold stays off
  // until the next stop. Hold also needs the run's info, which is known only from its first stop
  // on.
  const bool running = Host.IsRunning && Host.IsRunning();
  BtnStep->setEnabled(FStopped);
  BtnStop->setEnabled(running || FStopped);
  BtnRun->setEnabled(!running || FStopped);
  BtnHold->setEnabled(!FStopped && running && FCalcInfo != nullptr);
}

void TDebugForm::EndDebugging() {
  // Both flags fall first: an edit signalled while the grid is torn down then finds no waiting run
  // and stores nothing.
  FStopped = false;
  FWaiting = false;
  UpdateButtons();
  FCalcInfo = nullptr;
  FStopAtom = nullptr;
  FReturnText.clear();
  LblReturnValue->clear();
  // The next run binds new variables: no row may keep one of these.
  FFillingGrid = true;
  // These entries belong to the parser of the run that has ended; the pointers and their rows go
  // together.
  FVarEntries.clear();
  ValueListEditor->setRowCount(0);
  FFillingGrid = false;
  ShowVariables(false);
  Repaint();
  CloseArrayEditors();
}

platform::LResult TDebugForm::WMDebugStopped(const TolvoParser::TDebugStopInfo& info) {
  // FStopped lasts through single steps, while FWaiting is true only from a stop to the next
  // Continue. Both are set, and the info stored, before the variables are filled, because
  // FillVariables returns at once without them.
  FStopped = true;
  FWaiting = true;
  FCaretAtom = nullptr;
  FCalcInfo = info.Info;
  FStopAtom = info.Atom;
  // Breakpoints set while the run went on reach it now that it waits.
  FCalcInfo->SetBreakpoints(GetBreakpoints());
  if (Host.SelectAtomText) Host.SelectAtomText(FStopAtom);
  const TolvoParser::TReturnValue& value = *info.Value;
  // The value is turned into text here, so nothing of it is needed after the message; the info and
  // the atom are kept as pointers.
  FReturnText = value.IsString ? value.Text.str() : platform::DefaultFloatText(value.Number);
  FAutoScroll = true;
  GBReturnValue->show();
  LblReturnValue->setText(FromAnsi(FReturnText));
  FillVariables();
  Repaint();
  ShowVariables(true);
  for (TFormArrayEdit* editor : FArrayEditors) editor->FillValues();
  UpdateButtons();
  return 1;
}

void TDebugForm::FillVariables() {
  if (!FStopped || FCalcInfo == nullptr || FCalcInfo->Parser == nullptr) return;
  FFillingGrid = true;
  // Row r of the grid and element r of this list are the same variable; a click on a cell relies
  // on that, so both are emptied and filled together.
  FVarEntries.clear();
  ValueListEditor->setRowCount(0);
  const TolvoParser::TVarHandler& vars = FCalcInfo->Parser->Vars;
  auto add = [this](TVarEntryBase* entry) {
    QString text;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (auto* array = dynamic_cast<TArrayEntry*>(entry)) {
      // An array of length 3 reads "3 Elements..." and cannot be edited in the cell; a click opens
      // its own editor instead.
      text = QString::number(array->Length) + " Elements...";
    } else if (auto* scalar = dynamic_cast<TVarEntry*>(entry)) {
      if (scalar->IsString) {
        // A scalar that is neither a string nor has a value keeps an empty cell, which can still
        // be edited.
        text = FromAnsi(scalar->Text.str());
      } else if (scalar->HasValue) {
        text = FromAnsi(platform::DefaultFloatText(scalar->Number));
      }
      flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
    const int row = ValueListEditor->rowCount();
    ValueListEditor->insertRow(row);
    auto* key = new QTableWidgetItem(FromAnsi(entry->Name));
    key->setFlags(Qt::ItemIsEnabled);
    auto* value = new QTableWidgetItem(text);
    value->setFlags(flags);
    ValueListEditor->setItem(row, 0, key);
    ValueListEditor->setItem(row, 1, value);
    FVarEntries.push_back(entry);
  };
  // The parser's own entries come first, then the globals if it has such a list.
  for (TVarEntryBase* entry : vars.Entries) add(entry);
  if (vars.Globals != nullptr) {
    for (TVarEntryBase* entry : *vars.Globals) add(entry);
  }
  FFillingGrid = false;
  FitVariableColumns();
}

void TDebugForm::FitVariableColumns() {
  const int room = ValueListEditor->viewport()->width();
  const int rows = ValueListEditor->rowCount();
  int names = 1, values = 1;
  for (int r = 0; r < rows; ++r) {
    names = std::max(names, CellWidth(*ValueListEditor, r, 0));
    values = std::max(values, CellWidth(*ValueListEditor, r, 1));
  }
  // Names get their full width if the values still fit, else at least a quarter of the room. With
  // room 200 and names of 80, values of 60 leave the names 80; values of 190 would leave 10, so
  // the names get 50.
  const int nameWidth = std::max(std::min(names, std::max(room - values, room / 4)), 1);
  ValueListEditor->horizontalHeader()->resizeSection(0, nameWidth);
  // Read after the resize, because the second column stretches to what the first one leaves.
  const int widths[2] = {nameWidth, ValueListEditor->columnWidth(1)};
  // A tip is data of the cell: setting it must not read as an edit of the value.
  const bool filling = FFillingGrid;
  FFillingGrid = true;
  for (int r = 0; r < rows; ++r) {
    for (int c : {0, 1}) {
      QTableWidgetItem* cell = ValueListEditor->item(r, c);
      const bool cut = CellWidth(*ValueListEditor, r, c) > widths[c];
      cell->setToolTip(cut ? cell->text() : QString());
    }
  }
  // The earlier state is put back instead of false, so a caller that is still filling stays
  // guarded.
  FFillingGrid = filling;
}

namespace {

// The scalar of that name that the running program sees, looked up without touching the lists.
TVarEntry* FindScalar(TolvoParser::TVarHandler& vars, const std::string& name) {
  // A leading $ selects the globals, any other name the parser's own entries. An array of the same
  // name is passed over.
  const bool global = !name.empty() && name[0] == '$';
  if (global && vars.Globals == nullptr) return nullptr;
  for (TVarEntryBase* entry : global ? *vars.Globals : vars.Entries) {
    if (entry->Name == name) {
      if (auto* scalar = dynamic_cast<TVarEntry*>(entry)) return scalar;
    }
  }
  return nullptr;
}

}  // namespace

void TDebugForm::ValueListEditorSetEditText(int row, const QString& text) {
  if (FFillingGrid || !FWaiting || FCalcInfo == nullptr || FCalcInfo->Parser == nullptr ||
      row < 0 || row >= static_cast<int>(FVarEntries.size())) {
    return;
  }
  // The name in the row is looked up afresh, so the edit goes to the variable the run has now and
  // not through the pointer stored at the last refill.
  const std::string name = ToAnsi(ValueListEditor->item(row, 0)->text());
  TVarEntry* entry = FindScalar(FCalcInfo->Parser->Vars, name);
  if (entry == nullptr) return;
  // The variable keeps its kind: 12 typed into a string is stored as text, into a number as the
  // value 12.
  if (entry->IsString) {
    entry->SetString(ToAnsi(text));
  } else {
    double value = 0;
    // What does not read as a number stays typed, unstored, until the next refill.
    if (!platform::ReadFloatStrict(ToAnsi(text), value)) return;
    entry->SetNumber(value);
  }
  ValueListEditor->viewport()->update();
}

void TDebugForm::ValueListEditorSelectCell(int row, int column) {
  if (column != 1 || row < 0 || row >= static_cast<int>(FVarEntries.size()) || !FWaiting) return;
  auto* array = dynamic_cast<TArrayEntry*>(FVarEntries[row]);
  if (array == nullptr) {
    // The grid has no edit triggers of its own, so this click is what opens a scalar's cell for
    // typing.
    ValueListEditor->editItem(ValueListEditor->item(row, 1));
    return;
  }
  // An array has at most one editor in the list; a second click on it opens nothing.
  if (ArrayEditorOf(array) != nullptr) return;
  // The editor calls back to leave the list when closed and to have the grid refilled, and it can
  // ask whether the run is waiting.
  auto* editor = new TFormArrayEdit(
      this,
      [this](TFormArrayEdit* closed) {
        FArrayEditors.erase(std::remove(FArrayEditors.begin(), FArrayEditors.end(), closed),
                            FArrayEditors.end());
      },
      [this](TArrayEntry*) { FillVariables(); }, array, [this] { return FWaiting; });
  PlaceAt(editor, QCursor::pos());
  FArrayEditors.push_back(editor);
  editor->show();
}

TFormArrayEdit* TDebugForm::ArrayEditorOf(const TArrayEntry* entry) const {
  for (TFormArrayEdit* editor : FArrayEditors) {
    if (editor->Entry() == entry) return editor;
  }
  return nullptr;
}

void TDebugForm::CloseArrayEditors() {
  // Closing an editor can call back and erase it from FArrayEditors, which would break a loop over
  // that list itself; hence the copy.
  const std::vector<TFormArrayEdit*> editors = FArrayEditors;
  for (TFormArrayEdit* editor : editors) editor->close();
  FArrayEditors.clear();
}

void TDebugForm::Continue(bool singleStep) {
  // A value still in its cell editor is stored while the run still waits.
  ValueListEditor->setCurrentItem(nullptr);
  // The mode and the flag are set before the pulse, since the run may go on at once and must find
  // the right mode. FCalcInfo must not be null here; the callers check it.
  FCalcInfo->SingleStep = singleStep;
  FWaiting = false;
  FCalcInfo->ContinueEvent.Pulse();
}

void TDebugForm::BtnRunClick() {
  // The same button continues a stopped run or, when there is none, starts a new calculation
  // through the host.
  if (FStopped && FCalcInfo != nullptr) {
    Continue(false);
    FStopped = false;
    UpdateButtons();
  } else if (Host.StartCalculation) {
    Host.StartCalculation();
  }
}

void TDebugForm::BtnStepClick() {
  if (FStopped && FCalcInfo != nullptr) Continue(true);  // stopped until the next stop
}

void TDebugForm::BtnHoldClick() {
  if (FCalcInfo == nullptr) return;
  // A waiting run is continued by one step. A run that is going gets only the step flag and a
  // pulse, as there is no wait to leave and no cell edit to store.
  if (FWaiting) {
    Continue(true);
  } else {
    FCalcInfo->SingleStep = true;
    FCalcInfo->ContinueEvent.Pulse();
  }
}

void TDebugForm::BtnStopClick() {
  RunBreaks();
  if (Host.BreakCalculation) Host.BreakCalculation();
}

bool TDebugForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ValueListEditor->viewport() && event->type() == QEvent::Resize) {
    // The share of the name column depends on the room, so widths and tips are worked out again at
    // each resize.
    FitVariableColumns();
  }
  if (watched == ValueListEditor->viewport() && event->type() == QEvent::MouseMove) {
    const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
    // The hand marks the value column, the one where a click opens an editor.
    ValueListEditor->viewport()->setCursor(ValueListEditor->columnAt(x) == 1 ? Qt::PointingHandCursor
                                                                             : Qt::ArrowCursor);
  }
  // The filter only watches; the grid still handles these events itself.
  return QWidget::eventFilter(watched, event);
}

platform::LResult TDebugForm::Dispatch(platform::WindowMessage& m) {
  switch (m.message) {
    case TolvoParser::UM_DEBUG_STOPPED:
      // The message carries the address of the stop's data, which has to stay valid until this
      // call returns.
      return WMDebugStopped(*reinterpret_cast<TolvoParser::TDebugStopInfo*>(m.lParam));
    case TolvoParser::UM_DEBUG_ENDED:
      EndDebugging();
      break;
    default:
      break;
  }
  return 0;
}

void TDebugForm::FormHide() {
  // A hidden window offers no button to continue with, so a waiting run is released here. The
  // array editors close first, while the run still waits.
  if (FStopped && FCalcInfo != nullptr) {
    CloseArrayEditors();
    Continue(false);
    // The run goes on: the window is no longer stopped in it.
    FStopped = false;
    UpdateButtons();
  }
  if (Host.UpdateActions) Host.UpdateActions();
}

void TDebugForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) {
    // Hidden before FormHide, so that the host updates its actions with the window already out of
    // sight.
    hide();
    FormHide();
  }
}
