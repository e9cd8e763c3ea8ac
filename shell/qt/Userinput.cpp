/*
 * Answers a script's request for a number with a modal dialog. The request comes in as a message
 * to the Input receiver, whose handler shows the dialog and writes the answer straight into the
 * request before it returns. One dialog serves request after request, so the prompt and the edit
 * are reset each time.
 */
#include "shell/qt/Userinput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Convert.h"
#include "platform/qt/Ansitext.h"
#include "shell/qt/Placement.h"
#include "shell/qt/Qtport.h"

using namespace TolvoParser;

TUserInputForm::TUserInputForm(QWidget* parent) : QDialog(parent) {
  setObjectName("UserInputForm");
  setWindowTitle("Script  Input");
  setFont(QFont("Tahoma", 8));
  setModal(true);

  Lbl = new QLabel("Enter Distance X:", this);
  Edt = new QLineEdit(this);
  Edt->setFixedWidth(176);
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  BitBtn2 = new QPushButton("Cancel", this);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Lbl);
  layout->addWidget(Edt);
  layout->addLayout(buttons);
  resize(192, 105);

  receiver_ = new TWindowReceiver(platform::WindowId::Input, this, [this](platform::WindowMessage& m) {
    if (m.message == UM_USERINPUT_ASK) {
      WMUserInputAsk(reinterpret_cast<TUserInputRequest*>(m.lParam));
    }
    return platform::LResult{0};
  });
}

// The handler captures this, so the receiver is closed before the dialog's members go.
TUserInputForm::~TUserInputForm() { receiver_->Close(); }

void TUserInputForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edt->setFocus();
}

void TUserInputForm::WMUserInputAsk(TUserInputRequest* request) {
  if (request == nullptr) return;
  FRequest = request;
  Lbl->setText(FromAnsi(request->Prompt != nullptr ? request->Prompt : ""));
  Edt->clear();
  // Set before the dialog opens, so that a cancel or a break leaves a plain no and Value
  // untouched.
  request->Accepted = false;
  // Neither a break nor the end of the program may leave the worker waiting on an open dialog.
  QTimer watch;
  // A null BreakRequested means that only the closing of the receiver can end the dialog from
  // outside. The reject makes ExecWhereLast return something other than Accepted.
  connect(&watch, &QTimer::timeout, this, [this, request] {
    const bool broken = request->BreakRequested != nullptr && request->BreakRequested->load();
    if (broken || !receiver_->IsOpen()) reject();
  });
  watch.start(50);
  const int result = ExecWhereLast(*this, FLastPlace);
  watch.stop();
  if (result == QDialog::Accepted) {
    request->Accepted = true;
    *request->Value = platform::TextToNumber(ToAnsi(Edt->text()));
  }
  FRequest = nullptr;
}
