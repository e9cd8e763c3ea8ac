// The script input dialog ("Script  Input"): the modal prompt of userinput. The worker sends the
// request and waits; the dialog answers whether the user confirmed and the number entered.
#pragma once

#include <QDialog>
#include <optional>

#include "devices/Consolefuncs.h"
#include "platform/WindowPort.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TWindowReceiver;

class TUserInputForm : public QDialog {
 public:
  explicit TUserInputForm(QWidget* parent = nullptr);
  ~TUserInputForm() override;

  QLabel* Lbl;
  QLineEdit* Edt;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

  // Shows the request's prompt modally and fills in the answer. A break of the run or the closing
  // of the window's address ends it as Cancel.
  void WMUserInputAsk(TolvoParser::TUserInputRequest* request);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TWindowReceiver* receiver_;
  TolvoParser::TUserInputRequest* FRequest = nullptr;
  std::optional<QPoint> FLastPlace;  // where the last request left the dialog
};
