// The main window: a document of program pages, the two parsers and the calculation worker.
// One class in five files: Automain (core), Autoactions, Autopages, Autoparse, Autorun.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <atomic>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "usergui/Guiparser.h"
#include "interpreter/Parser.h"
#include "platform/WindowPort.h"
#include "shell/qt/About.h"
#include "shell/qt/Parsthread.h"

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QUrl;
class TDebugForm;
class TEditPanel;
class TGraphicForm;
class TOutputForm;
class TUserInputForm;
class TUserForm;
class TControlForm;
class TWindowReceiver;
// The windows below the pages and beside the main window.
class THelpPanel;
class TImageViewForm;

// The program's name: the main window's caption and the caption of its messages.
inline constexpr const char* kProgramTitle = "The Tessivane Calculator";
// The user manual that Help opens, a PDF file in the current folder.
inline constexpr const char* kManualFile = "numbrix.pdf";

// The parser class of the main window's two parsers.
using TShellParser = TolvoParser::TGUIParser;

// The variables whose names begin with '$', shared by every parser of the process.
std::list<TolvoParser::TVarEntryBase*>& GlobalVariables();

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Set when the window was destroyed while the worker still ran: the process must end without
  // waiting for it.
  static std::atomic<bool> WorkerAbandoned;

  bool Modified = false;
  bool Named = false;
  bool SyntaxError = false;
  bool Running = false;
  std::atomic<bool> Closing{false};
  std::atomic<bool> WorkerDead{false};
  TShellParser* MainParser = nullptr;
  // The windows the worker's programs print to and ask through; hidden until used.
  TOutputForm* OutputForm = nullptr;
  TUserInputForm* UserInputForm = nullptr;
  // The runtime GUI window of the programs' dialog panels.
  TControlForm* ControlForm = nullptr;
  TShellParser* GlobalParser = nullptr;
  TAutoParserThread* Worker = nullptr;
  std::vector<TolvoParser::TCodePosInfo> CodePosList;
  std::vector<TolvoParser::TAtomPosInfo> AtomPosList;
  TEditPanel* PendingPanel = nullptr;
  QString ShortName;
  QString FileName;
  float ViewRatio = 0.0f;
  TVersionInfo Version;
  // The plot window: hidden until a program draws, bound before the first run.
  TGraphicForm* GraphicForm = nullptr;

  QTabWidget* PageControl;
  THelpPanel* HelpPanel;
  // The window of viewimage's pictures, hidden until the first one arrives.
  TImageViewForm* ImageViewForm = nullptr;
  QLabel* PanelError;
  QPushButton* BtnShowError;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  QTimer* HighlightTimer;
  // The debugger window, made hidden with the main window.
  TDebugForm* DebugForm = nullptr;

  // Actions (Autoactions.cpp), in menu order.
  QAction* ActionNew;
  QAction* FileOpen;
  QAction* ActionSave;
  QAction* FileSaveAs;
  QAction* ActEditGui;
  QAction* ActQuit;
  QAction* EditCut1;
  QAction* EditCopy1;
  QAction* EditPaste1;
  QAction* EditSelectAll1;
  QAction* ActInsertGuiCode;
  QAction* ActionStart;
  QAction* ActionBreak;
  QAction* ActDebug;
  QAction* ActNewPanel;
  QAction* ActDelPanel;
  QAction* ActRename;
  QAction* ActViewText;
  QAction* ActViewVisual;
  QAction* ActViewBoth;
  QAction* ActUserManual;
  QAction* ActAbout;

  // Replaceable for tests: message boxes and file dialogs. Empty means the real dialog.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons)>
      MessageHook;
  std::function<QString()> OpenDialogHook;
  std::function<QString()> SaveDialogHook;
  std::function<QString()> GuiDialogHook;
  // Opens a document with the desktop's program for it (empty: the desktop itself); false
  // when no program could be started.
  std::function<bool(const QUrl&)> OpenDocumentHook;
  // Called with each new GUI editor before it asks for its file (tests set its hooks).
  std::function<void(TUserForm*)> NewGuiEditorHook;

  // Document and pages (Autopages.cpp).
  void NewDocument();
  bool OpenFile(const QString& path);
  bool SaveFile();
  bool QuerySave();
  void SetFileName();
  void SetModified(bool modified);
  void UpdateTitle();
  TEditPanel* AddPanel(const QString& caption, bool isGlobal);
  void NewPanel();
  void DeletePanel();
  void DeleteAllPages();
  TEditPanel* CurrentPanel() const;
  TEditPanel* Panel(int index) const;
  void RenamePanel();
  void SetCaretPos(int textPosition);
  void SetPanelText(const QString& text);
  // The visual editor's program text for its own page, which need not be the page shown.
  void SetPageText(TEditPanel* page, const QString& text);
  // The share of the current page's width given to its visual editor (the View actions).
  void SetViewRatio(float ratio);
  // Shows the help of the first built-in whose entry begins with name (F1 on a page).
  void ShowHelpFor(const std::string& name);
  // The path on the command line (arguments after the program, joined by blanks).
  void OpenCommandLine(const QStringList& arguments);
  // A file dropped on the window.
  void DropFile(const QString& path);

  // Parsing and colouring (Autoparse.cpp).
  void PanelChanged(TEditPanel* page);
  void SetErrorState(bool error);
  void Highlight();
  void ShowError();

  // Runs (Autorun.cpp).
  void StartCalculation();
  void BreakCalculation();
  void ShowResult(TolvoParser::TReturnValue* value);
  void WMStartRequest();
  bool IsRunning() const { return Running; }
  void UpdateActions();
  // Binds both programs, hands the debugger the page's structure and shows it.
  void OpenDebugWindow();
  // The node of the page's program at a text position goes to the debugger.
  void ShowAtomAtCaret(int textPosition);
  // Selects a node's source text in the current page's editor.
  void SelectAtomText(TolvoParser::TParserAtom* atom);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Core (Automain.cpp).
  static QIcon Icon(const char* name);
  void CreateLayout();
  QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons);
  QString AskFileName(const std::function<QString()>& hook, const QString& title,
                      const QString& filter, const QString& suffix, bool save);
  bool HandleKey(QObject* watched, QEvent* event);
  // Actions.
  void CreateActions();
  // Document and pages.
  void ActionSaveExecute();
  bool FileSaveAsExecute();
  bool SaveTo(const QString& path);
  void FileOpenExecute();
  void InsertGuiCode();
  void PageControlChange(int index);
  // Every calculator page's visual editor takes the Global program anew.
  void RefreshEditors();
  bool HandleDrag(QEvent* event);
  // Parsing and colouring.
  TShellParser* ParserOf(TEditPanel* page) const;
  // Runs.
  platform::LResult Dispatch(platform::WindowMessage& m);
  bool FormCloseQuery();
  void WorkerTerminated();

  TWindowReceiver* receiver_ = nullptr;
  TWindowReceiver* controlReceiver_ = nullptr;
  bool killRequested_ = false;
  bool pagesLocked_ = false;  // programmatic page changes are not user page changes
  int shownIndex_ = -1;       // the page shown before a page change
};
