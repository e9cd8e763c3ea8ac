// The main window's parse on edit: the status box, the colours of the parsed page and "Show error".
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "platform/qt/Ansitext.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Vishook.h"

TShellParser* TMainForm::ParserOf(TEditPanel* page) const {
  return page == Panel(0) ? GlobalParser : MainParser;
}

void TMainForm::PanelChanged(TEditPanel* page) {
  if (DebugForm == nullptr || Running || page == nullptr) return;
  SetModified(true);
  std::string text = ToAnsiPositional(page->Text());
  bool ok;
  if (page == Panel(0)) {
    MainParser->Clear();
    GlobalParser->SetText(text);
    ok = GlobalParser->ParseText(&CodePosList, nullptr);
  } else {
    MainParser->SetText(text);
    ok = MainParser->ParseText(&CodePosList, &AtomPosList);
  }
  SetErrorState(!ok);
  // The debugger never keeps a tree this parse has freed: a failed parse and every parse of the
  // Global page (which drops the page's program) leave it none, shown or hidden; a hidden
  // debugger takes the tree when it is opened.
  if (!ok || page == Panel(0) || !DebugForm->isVisible()) {
    DebugForm->ForgetHierarchy();
  } else {
    OpenDebugWindow();
  }
  PendingPanel = page;
  // Colours follow 200 ms after the last change that parsed; a faulty text keeps its colours.
  if (ok) {
    HighlightTimer->start();
  } else {
    HighlightTimer->stop();
  }
  if (page->VisualEditor != nullptr) page->VisualEditor->RefreshFromText(page == Panel(0));
}

void TMainForm::SetErrorState(bool error) {
  SyntaxError = error;
  QPalette pal = PanelError->palette();
  pal.setColor(QPalette::Window, error ? QColor(255, 0, 0) : QColor(0, 255, 0));
  pal.setColor(QPalette::WindowText, Qt::black);
  PanelError->setPalette(pal);
  PanelError->setText(error ? "Error" : "Ok");
  if (!error) StatusPanel1->clear();
  BtnShowError->setEnabled(error);
  UpdateActions();
}

void TMainForm::ShowError() {
  TEditPanel* page = CurrentPanel();
  if (page == nullptr) return;
  TShellParser* parser = ParserOf(page);
  if (!parser->Error) {
    SetErrorState(false);
    return;
  }
  StatusPanel1->setText(FromAnsi(parser->ErrorText));
  // From where the failing token began to where reading stopped; a fault found past the end of
  // the text reaches to the end.
  int last = page->MemoEdit->document()->characterCount() - 1;
  int start = std::clamp(parser->CurrentPos, 0, last);
  int end = parser->ErrorPos < 0 ? last : std::clamp(parser->ErrorPos, 0, last);
  QTextCursor c = page->MemoEdit->textCursor();
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  page->MemoEdit->setTextCursor(c);
  page->MemoEdit->setFocus();
}

void TMainForm::Highlight() {
  HighlightTimer->stop();
  TEditPanel* page = PendingPanel;
  if (page == nullptr) return;
  if (!CodePosList.empty()) {
    int length = static_cast<int>(ParserOf(page)->Text.size());
    page->ApplyColours(CodePosList, length);
  }
  // The timer may fire after a start: a run's programs are not bound again.
  if (DebugForm != nullptr && DebugForm->isVisible() && !Running) OpenDebugWindow();
}
