// The runtime window of an edit control: an edit box and an "Ok" button. A typed text counts
// only once the user confirms it with Ok or Enter; a text set by the program needs no Ok.
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

class TEditCtrlForm : public QWidget {
  Q_OBJECT

 public:
  explicit TEditCtrlForm(QWidget* parent);

  QLineEdit* Edit;
  QToolButton* BtnOk;
  // Called with the form when the user confirms the text.
  std::function<void(TEditCtrlForm&)> OnConfirm;

  // Shows the text and disables "Ok".
  void SetText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BtnOkClick();
};
