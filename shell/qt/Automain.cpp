// The main window's core: construction, layout, the dialog hooks, keys and the end of the window.
// Its other rooms: Autoactions (menus and tool bar), Autopages (document and pages), Autoparse
// (parse on edit, colours, error display), Autorun (runs, results, window messages, closing).
#include "shell/qt/Automain.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/qt/Conspanel.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Filetype.h"
#include "shell/qt/Helppanel.h"
#include "shell/qt/Imageview.h"
#include "shell/qt/Graphform.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Qtport.h"
#include "shell/qt/Userinput.h"
#include "usergui/qt/Userwindow.h"

std::list<TolvoParser::TVarEntryBase*>& GlobalVariables() {
  // The entries belong to the parsers; only the list itself is the process's.
  static std::list<TolvoParser::TVarEntryBase*> globals;
  return globals;
}

std::atomic<bool> TMainForm::WorkerAbandoned{false};

QIcon TMainForm::Icon(const char* name) { return QIcon(QString(":/icons/%1.svg").arg(name)); }

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowIcon(Icon("tessivane"));
  Version = ReadVersion();
  RegisterFileType(QCoreApplication::applicationFilePath());
  CreateActions();
  CreateLayout();
  receiver_ = new TWindowReceiver(platform::WindowId::Main, this,
                                  [this](platform::WindowMessage& m) { return Dispatch(m); });
  qApp->installEventFilter(this);
  OutputForm = new TOutputForm(this);
  UserInputForm = new TUserInputForm(this);
  ControlForm = new TControlForm(this);
  ControlForm->DocumentFileName = [this] { return FileName; };
  ControlForm->ShowWindow = [this](QWidget* window) { ShowBeside(window, this, false); };
  controlReceiver_ = new TWindowReceiver(platform::WindowId::UserGui, ControlForm,
                                         [this](platform::WindowMessage& m) { return ControlForm->Dispatch(m); });

  UpdateTitle();
  UpdateActions();
  MainParser = new TShellParser(&GlobalVariables());
  GlobalParser = dynamic_cast<TShellParser*>(MainParser->NewInstance());
  GlobalParser->SetText("");
  GlobalParser->DisableSingleStep();
  MainParser->SetGlobalFuncHandler(GlobalParser->FuncHandler);
  Worker = new TAutoParserThread(MainParser, GlobalParser);
  Worker->OnTerminate = [this](TLargeStackThread*) { WorkerTerminated(); };
  Worker->Resume();
  DebugForm = new TDebugForm({.IsRunning = [this] { return Running; },
                              .StartCalculation = [this] { StartCalculation(); },
                              .BreakCalculation = [this] { BreakCalculation(); },
                              .UpdateActions = [this] { UpdateActions(); },
                              .SelectAtomText = [this](auto* atom) { SelectAtomText(atom); }},
                             this);
  GraphicForm = new TGraphicForm(this);
  NewDocument();
  HelpPanel->FillFunctionList(MainParser->Creators);
  ImageViewForm = new TImageViewForm(this);
  if (TEditPanel* page = CurrentPanel()) page->MemoEdit->setFocus();
  setAcceptDrops(true);
}

TMainForm::~TMainForm() {
  Closing = true;
  qApp->removeEventFilter(this);
  receiver_->Close();
  // A run waiting for a panel ends at the break below, and its end-of-run close must not wait
  // for this thread, which is about to wait for the run.
  controlReceiver_->Close();
  // Before the worker is awaited: a stop it reports now is answered at once.
  delete DebugForm;
  DebugForm = nullptr;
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
    Worker->Abandon();
    WorkerAbandoned = true;
  }
  Worker = nullptr;
  MainParser = GlobalParser = nullptr;
}

void TMainForm::ShowHelpFor(const std::string& name) { HelpPanel->ShowHelpFor(name); }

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

  HelpPanel = new THelpPanel(this);
  HelpPanel->OnFocusPage = [this] {
    if (TEditPanel* page = CurrentPanel()) page->MemoEdit->setFocus();
  };

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PageControl, 1);
  layout->addWidget(HelpPanel);
  layout->addWidget(bottom);
  setCentralWidget(central);

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setFixedWidth(60);
  StatusPanel1 = new QLabel(this);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1, 1);

  HighlightTimer = new QTimer(this);
  HighlightTimer->setSingleShot(true);
  HighlightTimer->setInterval(200);
  connect(HighlightTimer, &QTimer::timeout, this, &TMainForm::Highlight);
  SetErrorState(false);
}

QMessageBox::StandardButton TMainForm::Ask(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  if (MessageHook) return MessageHook(icon, caption, text, buttons);
  QMessageBox box(icon, caption, text, buttons, this);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TMainForm::AskFileName(const std::function<QString()>& hook, const QString& title,
                               const QString& filter, const QString& suffix, bool save) {
  if (hook) return hook();
  QFileDialog dialog(this, title, QFileInfo(FileName).absolutePath(), filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(suffix);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

bool TMainForm::HandleKey(QObject* watched, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  if (!(key->modifiers() & Qt::KeypadModifier)) return false;
  // The filter sees an event again as it travels to the parents: act where it is delivered
  // first, at the focus widget or, without one, at the window.
  QWidget* first = QApplication::focusWidget();
  auto* widget = static_cast<QWidget*>(watched);
  if (first != nullptr ? widget != first : !widget->isWindow()) return false;
  if (key->key() == Qt::Key_Enter) {
    // The key does its own work first (a line break, and its parse), then the start request. In
    // another window, a dialog above all, it is that window's own key and starts nothing.
    if (widget->window() == this) {
      platform::WindowPort::Instance().Post(platform::WindowId::Main, UM_MAIN_START);
    }
    return false;
  }
  if (key->text() == ",") {
    // The keypad's decimal key always types a point, whatever the keyboard layout says.
    QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), ".");
    QCoreApplication::sendEvent(watched, &point);
    return true;
  }
  return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (watched->isWidgetType()) return HandleKey(watched, event);
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        return HandleDrag(event);
      }
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
