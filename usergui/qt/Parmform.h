// What the control parameter dialogs share: a small non-modal tool window whose callback runs
// every time it is hidden (OK, the close button, or the editor closing it), a radio group, and
// fields placed where the dialog's layout puts them.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class QButtonGroup;
class QLabel;
class QMessageBox;

// The width a window needs for its whole title in the title bar: the title in the bold title-bar
// font, the window icon and up to three frame buttons, and the frame's edges. The window
// manager draws the bar, so this is an estimate on the generous side.
int TitleBarWidth(const QWidget& window, const QString& title);
// Widens a message box, whose width otherwise follows its text alone, to show its title.
void FitTitle(QMessageBox& box);

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent);
  int ItemIndex() const;  // -1 when none is checked
  void SetItemIndex(int index);
  QList<QWidget*> Items() const;

 private:
  QButtonGroup* group_;
};

class TParmForm : public QDialog {
  Q_OBJECT
 public:
  // Filled by the object that opens the dialog; called with the dialog on every hide.
  std::function<void(TParmForm&)> Callback;
  void* UserData = nullptr;

  QLineEdit* edtId;
  QPushButton* BitBtn1;  // OK: closes (hides) the dialog

 protected:
  TParmForm(QWidget* owner, const QString& caption, int width, int height);
  void hideEvent(QHideEvent* event) override;
  // A new title may need a wider window.
  void changeEvent(QEvent* event) override;

  QLabel* AddLabel(const QString& text, int left, int top);
  QLineEdit* AddEdit(int left, int top, int width);
  // An edit with its caption above it.
  QLineEdit* AddLabelledEdit(const QString& caption, int left, int top, int width);
  QPushButton* AddOkButton(int left, int top);
  // The focus order, radio groups taken as their items.
  void SetTabOrder(const QList<QWidget*>& widgets);

 private:
  // The layout's own size; the window is only ever wider, for its title.
  QSize layoutSize_;
  void FitSize();
};
