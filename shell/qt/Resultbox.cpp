#include "shell/qt/Resultbox.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

constexpr const char* kTip = "Displays the calculation result";

// A menu entry with its key on the right.
QString MenuText(const char* text, QKeySequence::StandardKey key) {
  return QString("%1\t%2").arg(text, QKeySequence(key).toString(QKeySequence::NativeText));
}

}  // namespace

TResultBox::TResultBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setToolTip(kTip);
  connect(this, &QLineEdit::textChanged, this, [this] {
    whole_ = QString();
    setToolTip(kTip);
  });
}

void TResultBox::SetResult(const QString& result) {
  const bool cut = result.size() > kShownLength;
  setText(cut ? result.first(kShownLength) + QChar(0x2026) : result);
  // After the text, whose change resets them.
  whole_ = cut ? result : QString();
  if (cut) {
    setToolTip(QString("%1: the first %L2 of its %L3 characters; Copy takes them all")
                   .arg(kTip)
                   .arg(kShownLength)
                   .arg(result.size()));
  }
}

QString TResultBox::Result() const { return whole_.isNull() ? text() : whole_; }

void TResultBox::copy() const {
  const QString copied = CopiedText();
  if (!copied.isEmpty()) QGuiApplication::clipboard()->setText(copied);
}

QString TResultBox::CopiedText() const {
  if (!hasSelectedText()) return Result();
  // The mark stands for the rest of the result.
  if (selectionEnd() == text().size()) return Result().mid(selectionStart());
  return selectedText();
}

void TResultBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TResultBox::contextMenuEvent(QContextMenuEvent* event) {
  // A read-only line edit's menu, whose Copy copies as the key does: the line edit's own would copy
  // only the shown selection, and only where there is one.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyAction = menu->addAction(MenuText("&Copy", QKeySequence::Copy));
  copyAction->setEnabled(!Result().isEmpty());
  connect(copyAction, &QAction::triggered, this, &TResultBox::copy);
  menu->addSeparator();
  QAction* selectAllAction = menu->addAction(MenuText("Select All", QKeySequence::SelectAll));
  selectAllAction->setEnabled(!text().isEmpty() && selectedText() != text());
  connect(selectAllAction, &QAction::triggered, this, &QLineEdit::selectAll);
  menu->popup(event->globalPos());
}
