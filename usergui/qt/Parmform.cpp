/*
 * Gives the parameter dialogs their common frame: fixed-size tool windows with fields at given
 * pixel positions, radio groups read and set by item index, and widths that leave room for the
 * title. A derived dialog passes its layout size to the constructor and places its fields with the
 * Add methods. Closing only hides the form, and the hide event hands it to Callback, where the
 * values are collected.
 */
#include "usergui/qt/Parmform.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

int TitleBarWidth(const QWidget& window, const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QStyle* style = window.style();
  const int bar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  const int edge = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
  // For example, a title 120 pixels wide, a bar 24 high and edges of 4 give 120 + 96 + 8 = 224.
  return QFontMetrics(font).horizontalAdvance(title) + 4 * bar + 2 * edge;
}

void FitTitle(QMessageBox& box) {
  // The box sets its own fixed size from its layout's minimum: a spacer across the bottom
  // row sets that minimum.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
  // The layout adds its margins to the spacer's width, so they are taken off first. The title is
  // read now and has to be set before this call.
  const int width = TitleBarWidth(box, box.windowTitle()) - margins;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(2);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    group_->addButton(button, i);
    // Fills row by row: with 2 columns, item 3 goes to row 1, column 1.
    layout->addWidget(button, i / columns, i % columns);
  }
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = group_->button(index)) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // that one step.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

QList<QWidget*> TRadioGroup::Items() const {
  QList<QWidget*> items;
  for (QAbstractButton* b : group_->buttons()) items.append(b);
  return items;
}

TParmForm::TParmForm(QWidget* owner, const QString& caption, int width, int height)
    : QDialog(owner, Qt::Tool) {
  setWindowTitle(caption);
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  layoutSize_ = {width, height};
  FitSize();
}

void TParmForm::FitSize() {
  setFixedSize(std::max(layoutSize_.width(), TitleBarWidth(*this, windowTitle())),
               layoutSize_.height());
}

void TParmForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The constructor sets the title before layoutSize_, which is still invalid then, so that event
  // is passed over and the constructor calls FitSize itself.
  if (event->type() == QEvent::WindowTitleChange && layoutSize_.isValid()) FitSize();
}

void TParmForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (Callback) Callback(*this);
}

QLabel* TParmForm::AddLabel(const QString& text, int left, int top) {
  auto* label = new QLabel(text, this);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QLineEdit* TParmForm::AddEdit(int left, int top, int width) {
  auto* edit = new QLineEdit(this);
  edit->setGeometry(left, top, width, 21);
  return edit;
}

QLineEdit* TParmForm::AddLabelledEdit(const QString& caption, int left, int top, int width) {
  QLabel* label = AddLabel(caption, left, top - 15);
  QLineEdit* edit = AddEdit(left, top, width);
  label->setBuddy(edit);
  return edit;
}

QPushButton* TParmForm::AddOkButton(int left, int top) {
  auto* button = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
  button->setGeometry(left, top, 75, 25);
  button->setDefault(true);
  // Closing hides the dialog, so OK gets to Callback by the same way as the window's close button.
  connect(button, &QPushButton::clicked, this, &QDialog::close);
  return button;
}

void TParmForm::SetTabOrder(const QList<QWidget*>& widgets) {
  QList<QWidget*> chain;
  for (QWidget* w : widgets) {
    if (auto* group = qobject_cast<TRadioGroup*>(w)) {
      chain += group->Items();
    } else {
      chain.append(w);
    }
  }
  // Qt takes the order in pairs: a, b, c is set as a-b, then b-c.
  for (int i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}
