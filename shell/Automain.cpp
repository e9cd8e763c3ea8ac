/*
 * Runs the main window: tabbed editor pages, the parsing of their text, file handling and
 * calculations on a worker thread. Page 0 holds the globals and has its own parser; the other
 * pages share MainParser, so a page is parsed again whenever it is shown. An edit goes through
 * PanelChanged, which parses, sets the error state and starts the colouring timer. A start posts a
 * request to the worker's queue, and the result comes back through receiver_ and Dispatch to
 * ShowResult. Running blocks edits and page changes in between, and pagesLocked_ silences
 * PageControlChange while code rearranges the tabs.
 */
#include "shell/Automain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/Ansitext.h"
#include "shell/Document.h"
#include "shell/Editpan.h"
#include "shell/Filetype.h"
#include "shell/Highlight.h"
#include "shell/Qtport.h"
#include "shell/Renamepanel.h"
#include "shell/Resulttext.h"

using TolvoParser::TReturnValue;

namespace {

const char* const kTitle = "The Tessivane Calculator";
const char* const kFileFilter = "KXV macro files (*.kxm);;All files (*.*)";

QIcon Icon(const char* name) { return QIcon(QString(":/icons/%1.svg").arg(name)); }

// A hint "tip|long hint" becomes the tool tip and the status bar text.
void SetHint(QAction* action, const QString& hint) {
  int bar = hint.indexOf('|');
  // "Öffnen|Vorhandene Datei öffnen" gives the tip "Öffnen" and the status text "Vorhandene Datei
  // öffnen"; a hint without a bar, such as "Interrupt calculation", serves as both.
  action->setToolTip(bar < 0 ? hint : hint.left(bar));
  action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

std::list<TolvoParser::TVarEntryBase*>& GlobalVariables() {
  // The entries belong to the parsers; only the list itself is the process's.
  static std::list<TolvoParser::TVarEntryBase*> globals;
  return globals;
}

// Static, so that it can still be read once the form is gone. The destructor sets it when the
// worker did not end in time.
std::atomic<bool> TMainForm::WorkerAbandoned{false};

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowIcon(Icon("tessivane"));
  Version = ReadVersion();
  RegisterFileType(QCoreApplication::applicationFilePath());
  // Must come before CreateLayout, which ends in SetErrorState and so in UpdateActions, where the
  // actions are dereferenced.
  CreateActions();
  CreateLayout();
  // Made before the worker starts, so that its messages to the main window have somewhere to go.
  receiver_ = new TWindowReceiver(platform::WindowId::Main, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
  // Installed on the application, so eventFilter sees the events of every widget, including those
  // in dialogs.
  qApp->installEventFilter(this);

  UpdateTitle();
  UpdateActions();
  MainParser = new TShellParser(&GlobalVariables());
  GlobalParser = dynamic_cast<TShellParser*>(MainParser->NewInstance());
  GlobalParser->SetText("");
  GlobalParser->DisableSingleStep();
  MainParser->SetGlobalFuncHandler(GlobalParser->FuncHandler);
  Worker = new TAutoParserThread(MainParser, GlobalParser);
  // Set before Resume, so that the callback is in place by the time the thread runs.
  Worker->OnTerminate = [this](TLargeStackThread*) { WorkerTerminated(); };
  Worker->Resume();
  // Needs both parsers, since it parses the Global page and the first calculator page.
  NewDocument();
  if (TEditPanel* page = CurrentPanel()) page->MemoEdit->setFocus();
  setAcceptDrops(true);
}

TMainForm::~TMainForm() {
  // Set before the worker is told to quit, or WorkerTerminated would report this expected end as a
  // failure.
  Closing = true;
  qApp->removeEventFilter(this);
  // Done before the waits below, during which this thread handles no messages and could not answer
  // the worker.
  receiver_->Close();
  if (Running) {
    killRequested_ = true;
    Worker->Break();
  }
  Worker->Queue().Post(platform::WM_QUIT);
  // A run asked to end at close gets a moment to do so; one that does not is left behind.
  bool ended = killRequested_ ? Worker->WaitFor(2000) : (Worker->WaitFor(), true);
  if (ended) {
    delete Worker;
    delete MainParser;
    delete GlobalParser;
  } else {
    // The thread may still be using itself and both parsers, so none of the three is deleted on
    // this path; the pointers are only cleared.
    Worker->Abandon();
    WorkerAbandoned = true;
  }
  Worker = nullptr;
  MainParser = GlobalParser = nullptr;
}

void TMainForm::CreateActions() {
  auto make = [this](const QString& text, const QString& hint, const char* icon = nullptr,
                     const char* shortcut = nullptr) {
    auto* a = new QAction(text, this);
    SetHint(a, hint);
    if (icon != nullptr) a->setIcon(Icon(icon));
    if (shortcut != nullptr) a->setShortcut(QKeySequence(shortcut));
    return a;
  };
  ActionNew = make("&New", "Start with an empty file");
  FileOpen = make("&Open...", "Öffnen|Vorhandene Datei öffnen", "open", "Ctrl+O");
  ActionSave = make("&Save", "Speichern|Aktuelle Datei speichern", "save", "Ctrl+S");
  FileSaveAs =
      make("Save &as...", "Speichern unter|Aktive Datei unter einem neuen Namen speichern");
  FileExit1 = make("&Quit", "Beenden|Anwendung beenden");
  EditCut1 = make("&Cut", "Ausschneiden|Markiertes Objekt in die Zwischenablage verschieben", "cut",
                  "Ctrl+X");
  EditCopy1 =
      make("C&opy", "Kopieren|Markiertes Objekt in die Zwischenablage kopieren", "copy", "Ctrl+C");
  EditPaste1 = make("&Paste", "Einfügen|Inhalt der Zwischenablage einfügen", "paste", "Ctrl+V");
  EditSelectAll1 =
      make("&Select all", "Alles markieren|Gesamtes Dokument markieren", nullptr, "Ctrl+A");
  Action4 = make("&Insert GUI Code...", "");
  ActionStart = make("&Start", "Start the calculation", "start", "F2");
  ActionBreak = make("&Break", "Interrupt calculation", "break", "F4");
  ActNewPanel = make("New &panel", "Create a new expression window", "newpanel", "Ctrl+N");
  ActDelPanel =
      make("&Delete panel", "Delete the current expression window and the expression in it",
           "delpanel", "Ctrl+D");
  ActRename = make("&Rename...", "Rename the tabsheet label of the current panel");
  Action1 = make("&User Manual...", "Display the PDF-Manual");
  ActAbout = make("&About...", "");

  connect(ActionNew, &QAction::triggered, this, [this] {
    if (!Modified || QuerySave()) NewDocument();
  });
  connect(FileOpen, &QAction::triggered, this, &TMainForm::FileOpenExecute);
  connect(ActionSave, &QAction::triggered, this, &TMainForm::ActionSaveExecute);
  connect(FileSaveAs, &QAction::triggered, this, &TMainForm::FileSaveAsExecute);
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  // The standard edit actions work on whichever edit control has the focus.
  auto onFocused = [](const char* slot) {
    // Looks the slot up by name when the action is triggered, so a focus widget without such a
    // slot is left alone. Only the pointer is captured, so slot must outlive the connection, as
    // the string literals below do.
    return [slot] {
      if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, slot);
    };
  };
  connect(EditCut1, &QAction::triggered, this, onFocused("cut"));
  connect(EditCopy1, &QAction::triggered, this, onFocused("copy"));
  connect(EditPaste1, &QAction::triggered, this, onFocused("paste"));
  connect(EditSelectAll1, &QAction::triggered, this, onFocused("selectAll"));
  connect(Action4, &QAction::triggered, this, &TMainForm::InsertGuiCode);
  connect(ActionStart, &QAction::triggered, this, &TMainForm::StartCalculation);
  connect(ActionBreak, &QAction::triggered, this, &TMainForm::BreakCalculation);
  connect(ActNewPanel, &QAction::triggered, this, &TMainForm::NewPanel);
  connect(ActDelPanel, &QAction::triggered, this, &TMainForm::DeletePanel);
  connect(ActRename, &QAction::triggered, this, &TMainForm::RenamePanel);
  connect(Action1, &QAction::triggered, this, [] {
    // Resolved against the current folder; a missing manual or viewer is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath("numbrix.pdf")));
  });
  connect(ActAbout, &QAction::triggered, this, [this] {
    TAboutForm about(Version, this);
    about.exec();
  });

  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  file->addActions({ActionNew, FileOpen, ActionSave, FileSaveAs});
  file->addSeparator();
  file->addAction(FileExit1);
  QMenu* edit = bar->addMenu("&Edit");
  edit->addActions({EditCut1, EditCopy1, EditPaste1, EditSelectAll1});
  edit->addSeparator();
  edit->addAction(Action4);
  QMenu* calc = bar->addMenu("&Calculation");
  calc->addActions({ActionStart, ActionBreak});
  QMenu* panel = bar->addMenu("&Panel");
  panel->addActions({ActNewPanel, ActDelPanel, ActRename});
  QMenu* help = bar->addMenu("&Help");
  help->addActions({Action1, ActAbout});

  QToolBar* tools = addToolBar("Tools");
  tools->setObjectName("ActionToolBar");
  tools->setMovable(false);
  tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tools->addActions({FileOpen, ActionSave});
  tools->addSeparator();
  tools->addActions({EditCopy1, EditCut1, EditPaste1});
  tools->addSeparator();
  tools->addActions({ActionStart, ActionBreak});
  tools->addSeparator();
  tools->addActions({ActNewPanel, ActDelPanel});
}

void TMainForm::CreateLayout() {
  resize(667, 488);
  setMinimumSize(500, 420);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  connect(PageControl, &QTabWidget::currentChanged, this, &TMainForm::PageControlChange);

  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(55);
  auto* logo = new QLabel(bottom);
  logo->setPixmap(Icon("tessivane").pixmap(40, 40));
  auto* notice = new QLabel(
      QString("The Tessivane Calculator, free software.<br><a href=\"%1\">%1</a>").arg(kWebAddress),
      bottom);
  notice->setOpenExternalLinks(true);
  auto* status = new QGroupBox("Status", bottom);
  PanelError = new QLabel("Ok", status);
  PanelError->setObjectName("PanelError");
  PanelError->setAlignment(Qt::AlignCenter);
  PanelError->setMinimumWidth(70);
  // SetErrorState shows red or green through the palette's Window colour, which a label does not
  // paint unless it fills its background.
  PanelError->setAutoFillBackground(true);
  BtnShowError = new QPushButton("Show error", status);
  BtnShowError->setObjectName("BtnShowError");
  BtnShowError->setToolTip("Display the reason why the status is red");
  connect(BtnShowError, &QPushButton::clicked, this, &TMainForm::ShowError);
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(6, 0, 6, 2);
  statusLayout->addWidget(PanelError);
  statusLayout->addWidget(BtnShowError);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 0, 4, 0);
  bottomLayout->addWidget(logo);
  bottomLayout->addWidget(notice, 1);
  bottomLayout->addWidget(status);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl, 1);
  layout->addWidget(bottom);
  setCentralWidget(central);

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setFixedWidth(60);
  StatusPanel1 = new QLabel(this);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1, 1);

  HighlightTimer = new QTimer(this);
  // PanelChanged starts the timer again on each change that parses, which restarts the 200 ms: a
  // burst of typing is coloured once, after it pauses.
  HighlightTimer->setSingleShot(true);
  HighlightTimer->setInterval(200);
  connect(HighlightTimer, &QTimer::timeout, this, &TMainForm::Highlight);
  // Last, because it writes to PanelError, BtnShowError and StatusPanel1, which must all exist by
  // now.
  SetErrorState(false);
}

QMessageBox::StandardButton TMainForm::Ask(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  // A set hook answers in place of the modal box, so that callers can run without a user. It must
  // return one of the buttons they compare with.
  if (MessageHook) return MessageHook(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, this);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// ---- Document and pages ----

TEditPanel* TMainForm::Panel(int index) const {
  // An index outside the tabs, such as the -1 of an empty tab widget, gives null, so callers of
  // Panel and CurrentPanel test the result where there may be no page.
  return qobject_cast<TEditPanel*>(PageControl->widget(index));
}

TEditPanel* TMainForm::CurrentPanel() const { return Panel(PageControl->currentIndex()); }

// Tab 0 belongs to GlobalParser. Tabs 1, 2 and so on share MainParser, which holds only the text
// parsed last, so its error and positions fit a page only after PanelChanged ran for it.
TShellParser* TMainForm::ParserOf(TEditPanel* page) const {
  return page == Panel(0) ? GlobalParser : MainParser;
}

void TMainForm::UpdateTitle() {
  setWindowTitle(Named ? QString(kTitle) + " - " + ShortName : QString(kTitle));
}

void TMainForm::SetModified(bool modified) {
  // Actions and status text change only when the flag does, so callers may set it as often as they
  // like.
  if (modified == Modified) return;
  Modified = modified;
  UpdateActions();
  StatusPanel0->setText(modified ? "Changed" : "");
}

// Expects FileName to be set already, and counts the document as saved under that name.
void TMainForm::SetFileName() {
  ShortName = QFileInfo(FileName).fileName();
  Named = true;
  SetModified(false);
  UpdateTitle();
}

TEditPanel* TMainForm::AddPanel(const QString& caption, bool isGlobal) {
  if (Running) return nullptr;
  auto* page = new TEditPanel(PageControl);
  page->OnTextChange = [this](TEditPanel* p) { PanelChanged(p); };
  page->OnHelpRequest = [](TEditPanel*, const std::string&) {};
  page->MemoEdit->setReadOnly(Running);
  if (isGlobal) page->ResultPanel->hide();
  // Adding and selecting a tab emits currentChanged. Without the lock PageControlChange would
  // parse the page before its caller has finished, so shownIndex_ is updated by hand instead. The
  // caller is also left to call PanelChanged.
  pagesLocked_ = true;
  PageControl->setCurrentIndex(PageControl->addTab(page, caption));
  shownIndex_ = PageControl->currentIndex();
  pagesLocked_ = false;
  UpdateActions();
  return page;
}

void TMainForm::NewPanel() {
  if (Running) return;
  // Taken from the page being left, so that the new page opens with the same split.
  if (TEditPanel* current = CurrentPanel()) ViewRatio = current->ViewRatio;
  // The count is read before the tab is added: with only Global present it is 1, which gives
  // "Calculator 1", and the next page becomes "Calculator 2".
  TEditPanel* page = AddPanel("Calculator " + QString::number(PageControl->count()), false);
  if (page == nullptr) return;
  if (page->isVisible()) page->MemoEdit->setFocus();
  page->SetViewRatio(ViewRatio);
  // PanelChanged sets Modified for any parse, but adding an empty page is no edit, so the former
  // value is put back.
  bool modified = Modified;
  PanelChanged(page);
  SetModified(modified);
}

void TMainForm::DeleteAllPages() {
  pagesLocked_ = true;
  // The timer and PendingPanel go first, since Highlight would otherwise use a page that has been
  // deleted.
  HighlightTimer->stop();
  PendingPanel = nullptr;
  while (PageControl->count() > 0) {
    QWidget* page = PageControl->widget(PageControl->count() - 1);
    PageControl->removeTab(PageControl->count() - 1);
    // removeTab only takes the page out of the tab widget and does not free it.
    delete page;
  }
  shownIndex_ = -1;
  pagesLocked_ = false;
}

void TMainForm::DeletePanel() {
  int index = PageControl->currentIndex();
  TEditPanel* page = CurrentPanel();
  // Page 0 stays for good: ParserOf and PanelChanged rely on the Global page being the first tab.
  if (Running || page == nullptr || index == 0) return;
  if (!page->Text().isEmpty() && Ask(QMessageBox::Question, "Calculator",
                                     "Panel is not empty, do you really want to delete it?",
                                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  pagesLocked_ = true;
  // With no pending page a timer that is still running finds nothing to colour.
  if (PendingPanel == page) PendingPanel = nullptr;
  PageControl->removeTab(index);
  delete page;
  // The following page takes the freed index, or the previous one if the last was deleted: with
  // three tabs, deleting 1 shows min(1, 1) = 1 and deleting 2 shows min(2, 1) = 1.
  PageControl->setCurrentIndex(std::min(index, PageControl->count() - 1));
  shownIndex_ = PageControl->currentIndex();
  pagesLocked_ = false;
  bool modified = Modified;
  // MainParser still holds the deleted page's text, so the page now shown has to be parsed before
  // a start.
  PanelChanged(CurrentPanel());
  SetModified(modified);
  UpdateActions();
}

void TMainForm::RenamePanel() {
  int index = PageControl->currentIndex();
  if (CurrentPanel() == nullptr || index == 0) return;
  TRenameForm dialog(this);
  QString caption = PageControl->tabText(index);
  dialog.lblRename->setText("Rename panel " + caption + " to:");
  dialog.edtNewName->setText(caption);
  if (dialog.exec() != QDialog::Accepted) return;
  PageControl->setTabText(index, dialog.edtNewName->text());
  // SaveTo writes the tab captions into the file, so a new caption is a change to the document.
  SetModified(true);
}

void TMainForm::PageControlChange(int index) {
  if (pagesLocked_) return;
  // shownIndex_ still names the page being left here; its split carries over to the page being
  // entered.
  if (TEditPanel* leaving = Panel(shownIndex_)) ViewRatio = leaving->ViewRatio;
  shownIndex_ = index;
  if (Running) return;
  // Showing a page parses it again, as MainParser and CodePosList serve one page at a time. That
  // is no edit, so Modified is restored below.
  bool modified = Modified;
  TEditPanel* page = CurrentPanel();
  PanelChanged(page);
  if (page != nullptr) page->SetViewRatio(ViewRatio);
  SetModified(modified);
  UpdateActions();
}

void TMainForm::NewDocument() {
  Named = false;
  FileName.clear();
  ViewRatio = 0.0f;
  // Must not be reached during a run: the pages would go, and AddPanel would then refuse to make
  // new ones.
  DeleteAllPages();
  AddPanel("Global", true);
  NewPanel();
  PanelChanged(Panel(0));
  // The calculator page's program was dropped with the Global parse; parse it again so that the
  // first start needs no edit.
  PanelChanged(Panel(1));
  UpdateTitle();
  // Last, since each PanelChanged above sets the flag.
  SetModified(false);
}

bool TMainForm::OpenFile(const QString& path) {
  if (Running) return false;
  // The old document is dropped before the file is read, so FileOpenExecute and DropFile ask about
  // unsaved changes first. A failure from here on leaves a new, unnamed document.
  NewDocument();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  // readAll returns what it got even after a read error, so a partial file is recognised only by
  // this test.
  if (file.error() != QFileDevice::NoError) {
    Ask(QMessageBox::Warning, kTitle, "Error opening file " + path, QMessageBox::Ok);
    return false;
  }
  FileName = path;
  kxm::TDecodedDocument doc =
      kxm::DecodeDocument(std::string_view(bytes.constData(), bytes.size()));
  if (!doc.Paged) {
    // A file without pages is a single text; it goes to the first calculator page and Global stays
    // empty.
    Panel(1)->SetText(FromAnsi(doc.Pages[0].Text));
    Highlight();
  } else {
    for (size_t k = 0; k < doc.Pages.size(); ++k) {
      QString caption = FromAnsi(doc.Pages[k].Caption);
      // NewDocument has already made two pages. Of four pages in the file, 0 and 1 fill those, and
      // 2 and 3 are added.
      TEditPanel* page = k < 2 ? Panel(static_cast<int>(k)) : AddPanel(caption, false);
      PageControl->setTabText(PageControl->indexOf(page), caption);
      page->SetText(FromAnsi(doc.Pages[k].Text));
      // PendingPanel and CodePosList hold one page only, so each page is coloured here before the
      // next one takes their place; waiting for the timer would colour just the last.
      Highlight();
    }
  }
  pagesLocked_ = true;
  PageControl->setCurrentIndex(1);
  shownIndex_ = 1;
  pagesLocked_ = false;
  SetFileName();
  UpdateActions();
  if (TEditPanel* page = CurrentPanel()) {
    page->MemoEdit->setFocus();
    // Global first, because parsing it clears MainParser; the page on show is then parsed again
    // and is ready to start.
    PanelChanged(Panel(0));
    PanelChanged(page);
    Highlight();
  }
  SetModified(false);
  return true;
}

bool TMainForm::SaveFile() { return SaveTo(FileName); }

// Writes all pages to path but leaves FileName and Modified alone: callers update them when it
// returns true. Refusing the '?' replacement counts as not saved.
bool TMainForm::SaveTo(const QString& path) {
  if (PageControl->count() == 0) return false;
  std::vector<kxm::TDocumentPage> pages;
  QString lost;
  for (int i = 0; i < PageControl->count(); ++i) {
    // lost gathers over the captions and texts of all pages, so the user is asked once at most.
    pages.push_back({ToAnsi(PageControl->tabText(i), &lost), ToAnsi(Panel(i)->Text(), &lost)});
  }
  if (!lost.isEmpty() &&
      Ask(QMessageBox::Warning, kTitle,
          "These characters cannot be stored in a macro file and would be saved as '?': " + lost +
              "\nSave anyway?",
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    return false;
  }
  std::string bytes = kxm::EncodeDocument(pages);
  // The old file stays until the new content is complete on disk.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
          static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    Ask(QMessageBox::Critical, kTitle, "Cannot save file \"" + path + "\". " + file.errorString(),
        QMessageBox::Ok);
    return false;
  }
  return true;
}

void TMainForm::ActionSaveExecute() {
  if (!Named) {
    // Clears Modified itself through SetFileName when the save succeeds, so only the other branch
    // has to do it here.
    FileSaveAsExecute();
  } else if (SaveFile()) {
    SetModified(false);
  }
}

QString TMainForm::AskFileName(const std::function<QString()>& hook, const QString& title,
                               const QString& filter, const QString& suffix, bool save) {
  // An empty result means cancelled, from the hook as well as from the dialog.
  if (hook) return hook();
  QFileDialog dialog(this, title, QFileInfo(FileName).absolutePath(), filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: with "kxm", "test" becomes "test.kxm".
  dialog.setDefaultSuffix(suffix);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool TMainForm::FileSaveAsExecute() {
  QString path = AskFileName(SaveDialogHook, "Save As", kFileFilter, "kxm", true);
  // FileName changes only after the write succeeded, so a failed or cancelled save keeps the
  // former name for the next one.
  if (path.isEmpty() || !SaveTo(path)) return false;
  FileName = path;
  SetFileName();
  return true;
}

void TMainForm::FileOpenExecute() {
  QString path = AskFileName(OpenDialogHook, "Open", kFileFilter, "kxm", false);
  if (path.isEmpty()) return;
  // Asked after the file is chosen, so cancelling the file dialog never raises the question about
  // unsaved changes.
  if (!Modified || QuerySave()) OpenFile(path);
}

// True means the caller may drop the current document, whether it was saved, given up by the user
// or too small to ask about.
bool TMainForm::QuerySave() {
  // A short untouched-looking calculation in a new document may be dropped without a question;
  // edits to a document that has a file are never dropped silently.
  if (!Named && PageControl->count() == 2 && PageControl->currentIndex() == 1 &&
      Panel(0)->Text().size() + Panel(1)->Text().size() < 50) {
    // Both pages count together: 30 and 19 characters make 49 and pass silently, 30 and 20 make 50
    // and lead to the question.
    return true;
  }
  raise();
  activateWindow();
  switch (Ask(QMessageBox::Question, kTitle,
              "The current file has been modified, do you want to save it?",
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      ActionSaveExecute();
      return !Modified;  // a save that failed or was cancelled keeps the document
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

void TMainForm::InsertGuiCode() {
  TEditPanel* page = CurrentPanel();
  if (page == nullptr || Running) return;
  QString path = AskFileName(GuiDialogHook, "Select GUI File to Insert",
                             "GUI Files (*.gui);;All Files (*.*)", "gui", false);
  if (path.isEmpty()) return;
  // Goes in at the cursor and replaces a selection, if there is one.
  page->MemoEdit->textCursor().insertText(
      "loadgui(0;'" + path + "'),\nwhile(waitguievent(0);\n println('GUI Event...')\n)\n");
}

void TMainForm::SetCaretPos(int textPosition) {
  if (TEditPanel* page = CurrentPanel()) {
    QTextCursor c = page->MemoEdit->textCursor();
    // characterCount includes the final paragraph mark: "abc" counts 4, so the last valid position
    // is 3 and a request for 10 ends there. An empty page counts 1 and allows only 0.
    c.setPosition(std::clamp(textPosition, 0, page->MemoEdit->document()->characterCount() - 1));
    page->MemoEdit->setTextCursor(c);
  }
}

void TMainForm::SetPanelText(const QString& text) {
  if (Running) return;
  if (TEditPanel* page = CurrentPanel()) page->SetText(text);
}

void TMainForm::OpenCommandLine(const QStringList& arguments) {
  // A path with blanks may arrive in pieces: "my" and "calc.kxm" become "my calc.kxm" again.
  QString path = arguments.join(' ');
  if (path.startsWith('"')) {
    path.remove(0, 1);
    // Only a closing quote goes: "abc without one keeps its last character.
    if (path.endsWith('"')) path.chop(1);
  }
  if (!path.isEmpty()) OpenFile(path);
  SetModified(false);
}

void TMainForm::DropFile(const QString& path) {
  if (!Modified || QuerySave()) OpenFile(path);
}

bool TMainForm::HandleDrag(QEvent* event) {
  // Enter and move events derive from QDropEvent in Qt, so one cast serves all three types that
  // eventFilter passes in.
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty() ||
      !mime->urls().first().isLocalFile()) {
    // Anything but a local file, such as dragged text, is left to the widget under the pointer.
    return false;
  }
  // Enter and move have to be accepted too, or Qt does not deliver the drop.
  drop->acceptProposedAction();
  // Only the first of several files opens; the dialogs it may show must not run inside the drop.
  if (event->type() == QEvent::Drop) {
    QString path = mime->urls().first().toLocalFile();
    // With this as context the call is cancelled if the window is destroyed first.
    QTimer::singleShot(0, this, [this, path] { DropFile(path); });
  }
  return true;
}

// ---- Parsing and colouring ----

void TMainForm::PanelChanged(TEditPanel* page) {
  if (Running || page == nullptr) return;
  SetModified(true);
  // One byte per UTF-16 unit, so the positions the parser reports are positions in the editor as
  // well. ToAnsi would shift everything after a character that takes two units.
  std::string text = ToAnsiPositional(page->Text());
  bool ok;
  if (page == Panel(0)) {
    // A calculator page's program does not outlast a new Global parse. It comes back when that
    // page is parsed again, as PageControlChange does on showing it.
    MainParser->Clear();
    GlobalParser->SetText(text);
    ok = GlobalParser->ParseText(&CodePosList, nullptr);
  } else {
    MainParser->SetText(text);
    ok = MainParser->ParseText(&CodePosList, &AtomPosList);
  }
  SetErrorState(!ok);
  // Always the page that CodePosList was just filled from; Highlight relies on the two belonging
  // together.
  PendingPanel = page;
  // Colours follow 200 ms after the last change that parsed; a faulty text keeps its colours.
  if (ok) {
    HighlightTimer->start();
  } else {
    HighlightTimer->stop();
  }
}

void TMainForm::SetErrorState(bool error) {
  SyntaxError = error;
  QPalette pal = PanelError->palette();
  pal.setColor(QPalette::Window, error ? QColor(255, 0, 0) : QColor(0, 255, 0));
  pal.setColor(QPalette::WindowText, Qt::black);
  PanelError->setPalette(pal);
  PanelError->setText(error ? "Error" : "Ok");
  // Also removes the error text that ShowError may have put there.
  if (!error) StatusPanel1->clear();
  BtnShowError->setEnabled(error);
  UpdateActions();
}

void TMainForm::ShowError() {
  TEditPanel* page = CurrentPanel();
  if (page == nullptr) return;
  TShellParser* parser = ParserOf(page);
  if (!parser->Error) {
    // The shown page's parser has no error to explain, so the red status is withdrawn.
    SetErrorState(false);
    return;
  }
  StatusPanel1->setText(FromAnsi(parser->ErrorText));
  // From where the failing token began to where reading stopped; a fault found past the end of
  // the text reaches to the end.
  int last = page->MemoEdit->document()->characterCount() - 1;
  // With ten characters last is 10: CurrentPos 4 and ErrorPos 7 select characters 4 to 6, while a
  // negative ErrorPos selects from 4 to the end.
  int start = std::clamp(parser->CurrentPos, 0, last);
  int end = parser->ErrorPos < 0 ? last : std::clamp(parser->ErrorPos, 0, last);
  QTextCursor c = page->MemoEdit->textCursor();
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  page->MemoEdit->setTextCursor(c);
  page->MemoEdit->setFocus();
}

void TMainForm::Highlight() {
  // OpenFile calls this directly, and a timer still running would colour the same page a second
  // time.
  HighlightTimer->stop();
  TEditPanel* page = PendingPanel;
  if (page == nullptr || CodePosList.empty()) return;
  // The parser's text has one byte per editor position, so its size is also the length to colour.
  int length = static_cast<int>(ParserOf(page)->Text.size());
  page->ApplyColours(BuildColourRuns(CodePosList, length));
}

// ---- Runs ----

void TMainForm::UpdateActions() {
  if (PageControl == nullptr) return;
  int index = PageControl->currentIndex();
  ActionSave->setEnabled(Modified);
  ActionNew->setEnabled(!Running);
  FileOpen->setEnabled(!Running);
  ActNewPanel->setEnabled(!Running);
  // The Global page cannot be started itself; a calculator page must be in front and the last
  // parse free of errors.
  ActionStart->setEnabled(!Running && !SyntaxError && index > 0);
  ActionBreak->setEnabled(Running);
  ActDelPanel->setEnabled(!Running && index > 0);
  ActRename->setEnabled(index > 0);
  // ShowResult writes to whichever page is current when the answer comes, so the tabs are locked
  // until then.
  PageControl->tabBar()->setEnabled(!Running);
  for (int i = 0; i < PageControl->count(); ++i) Panel(i)->MemoEdit->setReadOnly(Running);
}

void TMainForm::StartCalculation() {
  // Checks both parsers and not just SyntaxError, which reflects only the page parsed last.
  if (Running || PageControl->currentIndex() <= 0 || MainParser->Error || GlobalParser->Error) {
    return;
  }
  GlobalParser->BindVariables();
  MainParser->BindVariables();
  // Set before the post, as the worker may take the request at once; taken back below if its queue
  // refuses the message.
  Running = true;
  UpdateActions();
  StatusPanel1->setText("Running...");
  Worker->CalcInfo.SetDebugForm(nullptr);
  // Has to be finished before the request is posted, for the same reason.
  Worker->PrepareRun();
  if (!Worker->Queue().Post(UM_WORKER_RUN)) {
    Running = false;
    UpdateActions();
  }
}

void TMainForm::BreakCalculation() {
  if (!Running) return;
  StatusPanel1->setText("Breaking...");
  // Only asks for the stop: Running stays true until UM_MAIN_RESULT arrives and ShowResult clears
  // it.
  Worker->Queue().Post(UM_WORKER_BREAK);
  Worker->Break();
}

// Ends the run for the window, after success and error alike. value is read during the call and
// neither kept nor freed here.
void TMainForm::ShowResult(TReturnValue* value) {
  bool error = Worker->CalcInfo.Error;
  TEditPanel* page = CurrentPanel();
  if (page != nullptr) {
    page->edtResult->setText(
        FromAnsi(FormatResult(*value, error, Worker->CalcInfo.ErrorText, page->RadixIndex())));
  }
  StatusPanel1->setText(error ? "Calculation terminated" : "Calculation finished");
  // Cleared before UpdateActions, which reads it to make the editors writable and the tabs usable
  // again.
  Running = false;
  UpdateActions();
  if (page != nullptr) page->MemoEdit->setFocus();
}

void TMainForm::WMStartRequest() {
  // Going through the action applies its conditions: a request during a run, on the Global page or
  // with a syntax error is dropped.
  if (ActionStart->isEnabled()) ActionStart->trigger();
}

platform::LResult TMainForm::Dispatch(platform::WindowMessage& m) {
  switch (m.message) {
    case UM_MAIN_RESULT:
      ShowResult(reinterpret_cast<TReturnValue*>(m.lParam));
      break;
    case UM_MAIN_RELAYA:
    case UM_MAIN_RELAYB:
      // Passed on unchanged while a run is there to receive it; at other times the message is
      // dropped.
      if (Running) Worker->Queue().Post(m.message, m.wParam, m.lParam);
      break;
    case UM_MAIN_START:
      WMStartRequest();
      break;
    default:
      break;
  }
  return 0;
}

void TMainForm::WorkerTerminated() {
  // Runs on the worker thread: the message box is shown by the window's own thread.
  if (!Closing) {
    // Queued with this as context, so the call is discarded if the window is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
          Ask(QMessageBox::Critical, kTitle,
              "Macro thread terminated unexpectedly, maybe the connection to the KXV program is "
              "lost. "
              "Please restart the program.",
              QMessageBox::Ok);
        },
        Qt::QueuedConnection);
  }
  // Lets FormCloseQuery skip the question about a running calculation, since there is no thread
  // left to stop.
  WorkerDead = true;
}

// Settles the run first and the unsaved changes second. Cancelling the second question keeps the
// window open, but the stop has already been requested.
bool TMainForm::FormCloseQuery() {
  if (Running && !WorkerDead) {
    if (Ask(QMessageBox::Question, kTitle, "Calculation running, do you want to kill it?",
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
      return false;
    }
    // A thread cannot be ended from outside: ask the run to stop, and leave it behind at the end
    // if it does not.
    killRequested_ = true;
    Worker->Queue().Post(UM_WORKER_BREAK);
    Worker->Break();
  }
  return !Modified || QuerySave();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // No window answers the worker any more: a send it makes gets 0 and never waits.
  if (killRequested_) TWindowReceiver::CloseAll();
  event->accept();
}

bool TMainForm::HandleKey(QObject* watched, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Limits both rules below to the numeric keypad; the main Enter and comma keys keep their usual
  // effect.
  if (!(key->modifiers() & Qt::KeypadModifier)) return false;
  // The filter sees an event again as it travels to the parents: act where it is delivered
  // first, at the focus widget or, without one, at the window.
  QWidget* first = QApplication::focusWidget();
  auto* widget = static_cast<QWidget*>(watched);
  if (first != nullptr ? widget != first : !widget->isWindow()) return false;
  if (key->key() == Qt::Key_Enter) {
    // The key does its own work first (a line break, and its parse), then the start request.
    platform::WindowPort::Instance().Post(platform::WindowId::Main, UM_MAIN_START);
    // Not consumed: the editor still gets the key, and the posted start is handled afterwards from
    // the event loop.
    return false;
  }
  if (key->text() == ",") {
    // The keypad's decimal key always types a point, whatever the keyboard layout says.
    QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), ".");
    // The new event passes this filter too, but its text is "." and not ",", so it goes through
    // without another round.
    QCoreApplication::sendEvent(watched, &point);
    // Consumes the original key, or a comma would follow the point.
    return true;
  }
  return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Objects that are not widgets can receive key events too, and HandleKey casts watched to
      // QWidget.
      if (watched->isWidgetType()) return HandleKey(watched, event);
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // Drags over other windows, dialogs included, do not get here; keys above have no such
        // limit.
        return HandleDrag(event);
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
