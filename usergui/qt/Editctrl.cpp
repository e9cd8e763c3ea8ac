/*
 * Joins an edit box to an Ok button whose enabled state is the only record that a text awaits
 * confirmation. A change of text enables it; SetText and a confirmation disable it. A click and
 * the Enter key both end in BtnOkClick.
 */
#include "usergui/qt/Editctrl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TEditCtrlForm::TEditCtrlForm(QWidget* parent) : QWidget(parent) {
  Edit = new QLineEdit(this);
  BtnOk = new QToolButton(this);
  BtnOk->setText("Ok");
  BtnOk->setFixedWidth(23);
  BtnOk->setEnabled(false);
  BtnOk->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  Edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Edit);
  layout->addWidget(BtnOk);
  resize(116, 21);
  connect(Edit, &QLineEdit::textChanged, BtnOk, [this] { BtnOk->setEnabled(true); });
  connect(BtnOk, &QToolButton::clicked, this, &TEditCtrlForm::BtnOkClick);
  Edit->installEventFilter(this);
}

void TEditCtrlForm::SetText(const QString& text) {
  // When the text differs, setText emits textChanged, which enables Ok; the disabling must
  // therefore come second.
  Edit->setText(text);
  BtnOk->setEnabled(false);
}

void TEditCtrlForm::BtnOkClick() {
  if (OnConfirm) OnConfirm(*this);
  BtnOk->setEnabled(false);
}

// Enter confirms while there is something to confirm; otherwise it goes on as usual.
bool TEditCtrlForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit && event->type() == QEvent::KeyPress && BtnOk->isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnOkClick();
      // Swallows the key, so neither the edit box nor a parent acts on it too.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
