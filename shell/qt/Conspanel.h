// The console window ("Output Window"): shows what programs print, and lets the user clear the
// text, save it, copy it and print it. Programs reach it only through its address on the window
// port. The texts that arrive in one turn of the event loop are shown together in few edits, at
// most a short time's worth per turn, so the window stays responsive while a loop prints.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "devices/Consoletext.h"
#include "shell/qt/Printask.h"
#include "platform/WindowPort.h"

class QPrinter;
class QPushButton;
class TWindowReceiver;

class TOutputForm : public QWidget {
 public:
  explicit TOutputForm(QWidget* parent = nullptr);
  ~TOutputForm() override;

  QWidget* Panel1;
  QPushButton* btnClear;
  QPushButton* btnSave;
  QPushButton* btnCopy;
  QPushButton* btnPrint;
  QPlainTextEdit* Memo;

  // Replaceable for tests: the file dialog (empty name: cancelled), the print dialog (false:
  // cancelled; it may set up the printer) and the message box of a failed save.
  std::function<QString()> SaveDialogHook;
  TPrintDialogHook PrintDialogHook;
  std::function<void(const QString&)> ErrorHook;

  void btnClearClick();
  void btnSaveClick();
  void btnCopyClick();
  void btnPrintClick();

  // The console's lines as they are shown (an empty text has none).
  QStringList Lines() const;
  // Writes the lines, each followed by CR LF, in Windows-1252; the old file stays when it fails.
  bool SaveTo(const QString& path, QString* error);
  // Prints the lines on the printer, the job titled "Calculator output".
  void PrintTo(QPrinter& printer);
  // Shows everything that has come so far (normally shown in parts at the ends of turns).
  void Flush() { FlushFor(-1); }
  // For tests: a smaller cap on the lines kept.
  void SetMaxLines(int lines);

 private:
  // Text to add at the end (Windows-1252), with the block it came in: a block lives until its
  // text is shown, so the printing program waits while the window is far behind.
  struct TPending {
    std::string Text;
    std::unique_ptr<platform::MessageBlock> Block;
  };

  platform::LResult Dispatch(platform::WindowMessage& m);
  void Add(platform::WindowMessage& m, const std::string& text);
  void ClearText();
  void QueueFlush();
  // Shows pending text for about budgetMs (all of it when negative); the rest in the next turn.
  void FlushFor(qint64 budgetMs);
  void MemoEdited();

  TWindowReceiver* receiver_;
  TolvoParser::TConsoleText lines_;
  std::deque<TPending> pending_;
  bool clearPending_ = false;   // the text is emptied first at the next flush
  bool flushQueued_ = false;
  bool editing_ = false;        // our own edit, not the user's
};
