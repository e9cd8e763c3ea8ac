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

  QLabel* AddLabel(const QString& text, int left, int top);
  QLineEdit* AddEdit(int left, int top, int width);
  // An edit with its caption above it.
  QLineEdit* AddLabelledEdit(const QString& caption, int left, int top, int width);
  QPushButton* AddOkButton(int left, int top);
  // The focus order, radio groups taken as their items.
  void SetTabOrder(const QList<QWidget*>& widgets);
};
