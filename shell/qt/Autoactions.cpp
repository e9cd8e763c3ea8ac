// The main window's actions: each is one block that creates it, gives it its shortcut and hint,
// connects it and places it in its menu and, where it has a button, in the tool bar. A new
// action is one more block in the section of its menu.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

#include "shell/qt/Automain.h"
#include "shell/qt/Placement.h"
#include "usergui/qt/Useredit.h"

namespace {

// A hint "tip|long hint" shows its tip as the tool tip. No status tip: a status bar message
// would cover the panels, which hold "Changed" and the run's state; so the long hint stays unshown.
void SetHint(QAction* action, const QString& hint) {
  action->setToolTip(hint.section('|', 0, 0));
}

// The standard edit actions work on whichever edit control has the focus.
auto OnFocused(const char* slot) {
  return [slot] {
    if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, slot);
  };
}

// Cut and Paste skip a read-only control: a line edit's slots change even a read-only text.
auto OnFocusedEditable(const char* slot) {
  return [slot] {
    QWidget* w = QApplication::focusWidget();
    if (w != nullptr && !w->property("readOnly").toBool()) QMetaObject::invokeMethod(w, slot);
  };
}

}  // namespace

void TMainForm::CreateActions() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  QMenu* edit = bar->addMenu("&Edit");
  QMenu* calc = bar->addMenu("&Calculation");
  QMenu* panel = bar->addMenu("&Panel");
  QMenu* view = bar->addMenu("&View");
  QMenu* help = bar->addMenu("&Help");
  QToolBar* tools = addToolBar("Tools");
  tools->setObjectName("ActionToolBar");
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonIconOnly);

  // ---- File ----
  ActionNew = new QAction("&New", this);
  SetHint(ActionNew, "Start with an empty file");
  connect(ActionNew, &QAction::triggered, this, [this] {
    if (!Modified || QuerySave()) NewDocument();
  });
  file->addAction(ActionNew);

  FileOpen = new QAction(Icon("open"), "&Open...", this);
  FileOpen->setShortcut(QKeySequence::Open);
  SetHint(FileOpen, "Öffnen|Vorhandene Datei öffnen");
  connect(FileOpen, &QAction::triggered, this, &TMainForm::FileOpenExecute);
  file->addAction(FileOpen);
  tools->addAction(FileOpen);

  ActionSave = new QAction(Icon("save"), "&Save", this);
  ActionSave->setShortcut(QKeySequence::Save);
  SetHint(ActionSave, "Speichern|Aktuelle Datei speichern");
  connect(ActionSave, &QAction::triggered, this, &TMainForm::ActionSaveExecute);
  file->addAction(ActionSave);
  tools->addAction(ActionSave);

  FileSaveAs = new QAction("Save &as...", this);
  SetHint(FileSaveAs, "Speichern unter|Aktive Datei unter einem neuen Namen speichern");
  connect(FileSaveAs, &QAction::triggered, this, &TMainForm::FileSaveAsExecute);
  file->addAction(FileSaveAs);

  ActEditGui = new QAction("&Create / Edit GUI...", this);
  ActEditGui->setObjectName("Action3");
  connect(ActEditGui, &QAction::triggered, this, [this] {
    // The editor belongs to this window and shows only for a file it could take.
    auto* editor = new TUserForm(this);
    editor->PlaceDialog = PlaceAt;
    if (NewGuiEditorHook) NewGuiEditorHook(editor);
    if (editor->LoadWithDialog()) {
      ShowBeside(editor, this, true);
    } else {
      delete editor;
    }
  });
  file->addAction(ActEditGui);

  ActQuit = new QAction("&Quit", this);
  ActQuit->setObjectName("FileExit1");
  SetHint(ActQuit, "Beenden|Anwendung beenden");
  connect(ActQuit, &QAction::triggered, this, &QWidget::close);
  file->addSeparator();
  file->addAction(ActQuit);

  tools->addSeparator();

  // ---- Edit ----
  EditCut1 = new QAction(Icon("cut"), "&Cut", this);
  EditCut1->setShortcut(QKeySequence::Cut);
  SetHint(EditCut1, "Ausschneiden|Markiertes Objekt in die Zwischenablage verschieben");
  connect(EditCut1, &QAction::triggered, this, OnFocusedEditable("cut"));
  edit->addAction(EditCut1);
  tools->addAction(EditCut1);

  EditCopy1 = new QAction(Icon("copy"), "C&opy", this);
  EditCopy1->setShortcut(QKeySequence::Copy);
  SetHint(EditCopy1, "Kopieren|Markiertes Objekt in die Zwischenablage kopieren");
  connect(EditCopy1, &QAction::triggered, this, OnFocused("copy"));
  edit->addAction(EditCopy1);
  tools->insertAction(EditCut1, EditCopy1);  // the tool bar shows Copy before Cut

  EditPaste1 = new QAction(Icon("paste"), "&Paste", this);
  EditPaste1->setShortcut(QKeySequence::Paste);
  SetHint(EditPaste1, "Einfügen|Inhalt der Zwischenablage einfügen");
  connect(EditPaste1, &QAction::triggered, this, OnFocusedEditable("paste"));
  edit->addAction(EditPaste1);
  tools->addAction(EditPaste1);

  EditSelectAll1 = new QAction("&Select all", this);
  EditSelectAll1->setShortcut(QKeySequence::SelectAll);
  SetHint(EditSelectAll1, "Alles markieren|Gesamtes Dokument markieren");
  connect(EditSelectAll1, &QAction::triggered, this, OnFocused("selectAll"));
  edit->addAction(EditSelectAll1);

  ActInsertGuiCode = new QAction("&Insert GUI Code...", this);
  ActInsertGuiCode->setObjectName("Action4");
  connect(ActInsertGuiCode, &QAction::triggered, this, &TMainForm::InsertGuiCode);
  edit->addSeparator();
  edit->addAction(ActInsertGuiCode);

  tools->addSeparator();

  // ---- Calculation ----
  ActionStart = new QAction(Icon("start"), "&Start", this);
  ActionStart->setShortcut(Qt::Key_F2);
  SetHint(ActionStart, "Start the calculation");
  connect(ActionStart, &QAction::triggered, this, &TMainForm::StartCalculation);
  calc->addAction(ActionStart);
  tools->addAction(ActionStart);

  ActionBreak = new QAction(Icon("break"), "&Break", this);
  ActionBreak->setShortcut(Qt::Key_F4);
  // Also in the console window, which prints bring up on top of this one.
  ActionBreak->setShortcutContext(Qt::ApplicationShortcut);
  SetHint(ActionBreak, "Interrupt calculation");
  connect(ActionBreak, &QAction::triggered, this, &TMainForm::BreakCalculation);
  calc->addAction(ActionBreak);
  tools->addAction(ActionBreak);

  ActDebug = new QAction(Icon("debug"), "D&ebug", this);
  SetHint(ActDebug, "Open Debug Window");
  connect(ActDebug, &QAction::triggered, this, [this] {
    OpenDebugWindow();
    UpdateActions();
  });
  tools->addAction(ActDebug);  // the tool bar only

  tools->addSeparator();

  // ---- Panel ----
  // Ctrl+N is the given key of a new page, not the standard "new document" key.
  ActNewPanel = new QAction(Icon("newpanel"), "New &panel", this);
  ActNewPanel->setShortcut(Qt::CTRL | Qt::Key_N);
  SetHint(ActNewPanel, "Create a new expression window");
  connect(ActNewPanel, &QAction::triggered, this, &TMainForm::NewPanel);
  panel->addAction(ActNewPanel);
  tools->addAction(ActNewPanel);

  ActDelPanel = new QAction(Icon("delpanel"), "&Delete panel", this);
  ActDelPanel->setShortcut(Qt::CTRL | Qt::Key_D);
  SetHint(ActDelPanel, "Delete the current expression window and the expression in it");
  connect(ActDelPanel, &QAction::triggered, this, &TMainForm::DeletePanel);
  panel->addAction(ActDelPanel);
  tools->addAction(ActDelPanel);

  ActRename = new QAction("&Rename...", this);
  SetHint(ActRename, "Rename the tabsheet label of the current panel");
  connect(ActRename, &QAction::triggered, this, &TMainForm::RenamePanel);
  panel->addAction(ActRename);

  tools->addSeparator();

  // ---- View ----
  // One radio group: the share of the page that the visual editor takes.
  auto* views = new QActionGroup(this);
  auto viewAction = [&](const char* icon, const char* caption, float ratio) {
    auto* action = new QAction(Icon(icon), caption, this);
    action->setCheckable(true);
    action->setActionGroup(views);
    connect(action, &QAction::triggered, this, [this, ratio] { SetViewRatio(ratio); });
    view->addAction(action);
    tools->addAction(action);
    return action;
  };
  ActViewText = viewAction("viewtext", "&View Text", 0.0f);
  ActViewVisual = viewAction("viewvisual", "V&iew Visual", 1.0f);
  ActViewBoth = viewAction("viewboth", "Vi&ew Both", 2.0f / 3.0f);
  ActViewText->setChecked(true);

  // ---- Help ----
  ActUserManual = new QAction("&User Manual...", this);
  ActUserManual->setObjectName("Action1");
  SetHint(ActUserManual, "Display the PDF-Manual");
  connect(ActUserManual, &QAction::triggered, this, [this] {
    // Looked for in the current folder. The manual does not come with the program, and a
    // desktop may have no viewer for it: either is said, never passed over as if shown.
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    const QString path = QDir::current().absoluteFilePath(kManualFile);
    const QUrl url = QUrl::fromLocalFile(path);
    if (!QFileInfo(path).isFile()) {
      Ask(QMessageBox::Warning, kProgramTitle,
          QString("The user manual \"%1\" was not found in the folder \"%2\", where it is looked "
                  "for. The manual is not included with the program.")
              .arg(QString(kManualFile), folder),
          QMessageBox::Ok);
    } else if (!(OpenDocumentHook ? OpenDocumentHook(url) : QDesktopServices::openUrl(url))) {
      Ask(QMessageBox::Warning, kProgramTitle,
          QString("No program was found that opens the user manual \"%1\".")
              .arg(QDir::toNativeSeparators(path)),
          QMessageBox::Ok);
    }
  });
  help->addAction(ActUserManual);

  ActAbout = new QAction("&About...", this);
  connect(ActAbout, &QAction::triggered, this, [this] {
    TAboutForm about(Version, this);
    about.exec();
  });
  help->addAction(ActAbout);
}
