// The main window's runs: enabled actions, start and break, the result box, the worker's window
// messages, and closing while a run goes on.
#include <QCloseEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include "platform/qt/Ansitext.h"
#include "shell/Resulttext.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Qtport.h"
#include "usergui/qt/Useredit.h"

using TolvoParser::TReturnValue;

void TMainForm::UpdateActions() {
  if (PageControl == nullptr) return;
  int index = PageControl->currentIndex();
  ActionSave->setEnabled(Modified);
  ActionNew->setEnabled(!Running);
  FileOpen->setEnabled(!Running);
  ActNewPanel->setEnabled(!Running);
  ActInsertGuiCode->setEnabled(!Running);
  ActionStart->setEnabled(!Running && !SyntaxError && index > 0);
  ActionBreak->setEnabled(Running);
  ActDelPanel->setEnabled(!Running && index > 0);
  ActRename->setEnabled(index > 0);
  PageControl->tabBar()->setEnabled(!Running);
  for (int i = 0; i < PageControl->count(); ++i) Panel(i)->SetReadOnly(Running);
  if (DebugForm == nullptr) return;
  ActDebug->setEnabled(!Running && !DebugForm->isVisible() && !SyntaxError);
  if (DebugForm->isVisible()) DebugForm->UpdateButtons();
}

void TMainForm::OpenDebugWindow() {
  if (PageControl->currentIndex() == 0) return;
  // While a run uses the programs they are neither bound again nor rebuilt: the window only shows.
  if (!Running && !MainParser->Error && !GlobalParser->Error) {
    GlobalParser->BindVariables();
    MainParser->BindVariables();
    DebugForm->SetHierarchy(MainParser->BuildHierarchy());
  }
  if (!DebugForm->isVisible()) ShowBeside(DebugForm, this, true);
}

void TMainForm::ShowAtomAtCaret(int textPosition) {
  if (DebugForm == nullptr) return;
  // The position list is the page's; after a Global parse or a failed one its nodes are gone.
  const bool tree = PageControl->currentIndex() > 0 && MainParser->RootAtom != nullptr;
  DebugForm->SetCurrentAtom(tree ? MainParser->AtomAtPosition(textPosition) : nullptr);
}

void TMainForm::SelectAtomText(TolvoParser::TParserAtom* atom) {
  TEditPanel* page = CurrentPanel();
  int start = 0;
  int end = 0;
  if (page == nullptr || atom == nullptr || !MainParser->AtomSpan(atom, start, end)) return;
  const int last = page->MemoEdit->document()->characterCount() - 1;
  QTextCursor c = page->MemoEdit->textCursor();
  c.setPosition(std::clamp(start, 0, last));
  c.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  page->MemoEdit->setTextCursor(c);
}

void TMainForm::StartCalculation() {
  if (Running || PageControl->currentIndex() <= 0 || MainParser->Error || GlobalParser->Error) {
    return;
  }
  GlobalParser->BindVariables();
  MainParser->BindVariables();
  Running = true;
  UpdateActions();
  StatusPanel1->setText("Running...");
  // A shown debugger takes the run from its first node on; a hidden one never stops it.
  if (DebugForm->isVisible()) {
    Worker->CalcInfo.SetDebugForm(DebugForm);
    Worker->CalcInfo.SingleStep = true;
  } else {
    Worker->CalcInfo.SetDebugForm(nullptr);
  }
  Worker->PrepareRun();
  if (!Worker->Queue().Post(UM_WORKER_RUN)) {
    Running = false;
    UpdateActions();
  }
}

void TMainForm::BreakCalculation() {
  if (!Running) return;
  StatusPanel1->setText("Breaking...");
  DebugForm->RunBreaks();
  Worker->Queue().Post(UM_WORKER_BREAK);
  Worker->Break();
}

void TMainForm::ShowResult(TReturnValue* value) {
  bool error = Worker->CalcInfo.Error;
  TEditPanel* page = CurrentPanel();
  if (page != nullptr) {
    page->edtResult->SetResult(
        FromAnsi(FormatResult(*value, error, Worker->CalcInfo.ErrorText, page->RadixIndex())));
  }
  StatusPanel1->setText(error ? "Calculation terminated" : "Calculation finished");
  Running = false;
  DebugForm->EndDebugging();
  UpdateActions();
  if (page != nullptr) page->MemoEdit->setFocus();
}

void TMainForm::WMStartRequest() {
  if (ActionStart->isEnabled()) ActionStart->trigger();
}

platform::LResult TMainForm::Dispatch(platform::WindowMessage& m) {
  switch (m.message) {
    case UM_MAIN_RESULT:
      ShowResult(reinterpret_cast<TReturnValue*>(m.lParam));
      break;
    case UM_MAIN_RELAYA:
    case UM_MAIN_RELAYB:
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
    QMetaObject::invokeMethod(
        this,
        [this] {
          Ask(QMessageBox::Critical, kProgramTitle,
              "Macro thread terminated unexpectedly, maybe the connection to the KXV program is "
              "lost. "
              "Please restart the program.",
              QMessageBox::Ok);
        },
        Qt::QueuedConnection);
  }
  WorkerDead = true;
}

bool TMainForm::FormCloseQuery() {
  if (Running && !WorkerDead) {
    if (Ask(QMessageBox::Question, kProgramTitle, "Calculation running, do you want to kill it?",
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
  // Open GUI editors ask first; one that stays open keeps the program open.
  for (TUserForm* editor : findChildren<TUserForm*>(Qt::FindDirectChildrenOnly)) {
    if (editor->isVisible() && !editor->close()) {
      event->ignore();
      return;
    }
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  // No window answers the worker any more: a send it makes gets 0 and never waits.
  if (killRequested_) TWindowReceiver::CloseAll();
  event->accept();
}
