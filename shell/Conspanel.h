// The console window ("Output Window"): shows what programs print, and lets the user clear the
// text, save it, copy it and print it. Programs reach it only through its address on the window
// port; the texts of one turn of the event loop are shown in one edit.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <string>

#include "devices/Consoletext.h"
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
  std::function<bool(QPrinter&)> PrintDialogHook;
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
  // Shows what has come so far (normally at the end of the event loop's turn).
  void Flush();
  // For tests: a smaller cap on the lines kept.
  void SetMaxLines(int lines);

 private:
  platform::LResult Dispatch(platform::WindowMessage& m);
  void Add(const std::string& text, bool lineEnd);
  void ClearText();
  void MemoEdited();

  TWindowReceiver* receiver_;
  TolvoParser::TConsoleText lines_;
  std::string pending_;         // text to add at the next flush (Windows-1252)
  bool clearPending_ = false;   // the text is emptied first at the next flush
  bool flushQueued_ = false;
  bool editing_ = false;        // our own edit, not the user's
};
