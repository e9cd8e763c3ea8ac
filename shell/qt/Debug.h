// The debugger: the "Debug Window" with the structure tree of the active page's program, its
// breakpoints and the node under the editor's caret (drawn by THierarchyPanel, Hierarchy.h), and
// what a run stopped in it shows.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interpreter/Values.h"
#include "platform/WindowPort.h"
#include "shell/Debugrows.h"
#include "shell/qt/Hierarchy.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QSplitter;
class QTableWidget;
class QTimer;
class QToolButton;
class TDebugForm;
class TFormArrayEdit;
class TWindowReceiver;

namespace TolvoParser {
class TArrayEntry;
class TAtomHierarchy;
class TVarEntryBase;
}  // namespace TolvoParser

// What the debugger asks of the main window.
struct TDebugHost {
  std::function<bool()> IsRunning;
  std::function<void()> StartCalculation;
  std::function<void()> BreakCalculation;
  std::function<void()> UpdateActions;
  std::function<void(TolvoParser::TParserAtom*)> SelectAtomText;
};

class TDebugForm : public QWidget, public TolvoParser::TDebugWindowLink {
  Q_OBJECT
 public:
  explicit TDebugForm(TDebugHost host, QWidget* parent = nullptr);
  ~TDebugForm() override;

  // Takes ownership of a new structure tree (null: none).
  void SetHierarchy(TolvoParser::TAtomHierarchy* hierarchy);
  // Drops the tree and its rows and the caret node; the breakpoint flags and their row count
  // stay for the next tree of the same size.
  void ForgetHierarchy();
  void SetCurrentAtom(TolvoParser::TParserAtom* atom);
  bool HasTree() const { return FHierarchy != nullptr && FRows.Count() > 0; }

  std::vector<TolvoParser::TParserAtom*>* GetBreakpoints() override;
  void SendBreakpoints();
  void ToggleBreakpoint(int row);
  void RemoveAllBreakpoints();

  void UpdateScrollRange();
  void ScrollToRow(int row);
  // A wheel turn over the structure view.
  void FormMouseWheel(int delta);

  void UpdateButtons();
  void EndDebugging();
  bool IsStopped() const { return FStopped; }
  // The run waits in the debugger: from a stop to the next continue or the end. Only then are
  // its variables and breakpoints changed.
  bool IsWaiting() const { return FWaiting; }
  // The run is being broken: nothing of it is changed any more.
  void RunBreaks() { FWaiting = false; }

  // A run stopped after a node (answers 1: the worker waits for a button).
  platform::LResult WMDebugStopped(const TolvoParser::TDebugStopInfo& info);
  void FillVariables();
  void BtnRunClick();
  void BtnStepClick();
  void BtnHoldClick();
  void BtnStopClick();
  // A value typed into the variables grid.
  void ValueListEditorSetEditText(int row, const QString& text);
  // A click on a row of the variables grid: a scalar's value is edited, an array opens its editor.
  void ValueListEditorSelectCell(int row, int column);
  TFormArrayEdit* ArrayEditorOf(const TolvoParser::TArrayEntry* entry) const;

  TDebugHost Host;
  THierarchyPanel* Panel;
  QScrollBar* ScrollBar;
  QTimer* ScrollTimer;
  QPushButton* BtnRemoveBreakpoints;
  QToolButton* BtnRun;
  QToolButton* BtnStep;
  QToolButton* BtnHold;
  QToolButton* BtnStop;
  QLabel* HintLabel;
  QGroupBox* GBHierarchy;
  QSplitter* PaneSplitter;
  QWidget* PanelVars;
  QTableWidget* ValueListEditor;
  QGroupBox* GBReturnValue;
  QLabel* LblReturnValue;

  bool FStopped = false;
  TolvoParser::TCalcInfo* FCalcInfo = nullptr;
  TolvoParser::TParserAtom* FStopAtom = nullptr;
  TolvoParser::TParserAtom* FCaretAtom = nullptr;
  std::unique_ptr<TolvoParser::TAtomHierarchy> FHierarchy;
  int FRowCount = 0;
  THierarchyRows FRows;
  std::vector<uint8_t> FBreakpointFlags;
  std::string FReturnText;
  std::vector<TolvoParser::TVarEntryBase*> FVarEntries;
  bool FFillingGrid = false;
  bool FWaiting = false;
  std::vector<TFormArrayEdit*> FArrayEditors;
  int FScrollTarget = 0;
  bool FAutoScroll = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  platform::LResult Dispatch(platform::WindowMessage& m);
  void FlattenHierarchy();
  void ScrollTimerTimer();
  void FormHide();
  // Opens the variables' pane at a run's first stop: 200 pixels in the window's first width,
  // the same share of a wider one, growing with the window from then on; or closes it to a pixel.
  void ShowVariables(bool shown);
  // The names' column as wide as the longest name while the values keep room for theirs: names
  // give way down to a quarter of the grid before a value is cut. A cut text shows whole as the
  // cell's tool tip.
  void FitVariableColumns();
  void Repaint();
  void CloseArrayEditors();
  // Lets the waiting run go on: a value still being typed is taken first.
  void Continue(bool singleStep);
  bool eventFilter(QObject* watched, QEvent* event) override;

  TWindowReceiver* receiver_ = nullptr;
};
