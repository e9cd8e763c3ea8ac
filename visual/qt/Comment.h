// The comment dialog: a memo with "Ok" and "Clear", borderless, opened next to the mouse. The
// caller reads the memo after it closed, whatever the result: an empty memo means no comment.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TCommentForm : public QDialog {
  Q_OBJECT
 public:
  // The result of "Clear".
  static constexpr int kClearResult = 13;

  explicit TCommentForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo;
  QPushButton* BtnOk;
  QPushButton* Button1;  // "Clear"

  // The memo as 8-bit text, lines separated by LF.
  std::string Text() const;
  void SetText(const std::string& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BtnOkClick();
  void Button1Click();
};
