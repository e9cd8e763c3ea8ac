// The GUI editor's window: draws the design that its editing model (Designmodel) places, moves,
// resizes, duplicates and deletes, opens the objects' parameter dialogs, tries the dialog out
// with the real controls and saves it as a .gui file. Without its toolbar the same window is one
// loaded runtime panel.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "usergui/Designmodel.h"
#include "usergui/qt/Objectparms.h"

class QPushButton;
class QToolButton;
class TParmForm;
class TUserForm;

// The drawing area: painted opaquely in one pass (Qt's backing store is the back buffer).
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  TPaintBox(TUserForm* form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TUserForm* form_;
};

// The window of the editing model: its toolbar, drawing area, dialogs and files.
class TUserForm : public QWidget, public usergui::TDesignModel {
  Q_OBJECT
 public:
  explicit TUserForm(QWidget* owner);
  ~TUserForm() override;

  QWidget* PanelControl;
  QToolButton* BtnNew[usergui::kControlTypeCount];  // by type id
  QToolButton* BtnTest;
  QPushButton* BtnDuplicate;
  QPushButton* BtnDelete;
  QPushButton* BtnSave;
  QWidget* ControlPanel;
  TPaintBox* PaintBox;

  TParmForm* ParamDialog = nullptr;  // the dialog opened last by a double click

  // Replaceable for tests. Empty means the real message box or file dialog.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons)>
      MessageHook;
  std::function<QString()> OpenDialogHook;
  std::function<QString(const QString& current)> SaveDialogHook;
  // Places the parameter dialogs at the mouse; the owner keeps them on the screen with the rule
  // that places its own windows. Empty: they open at the mouse.
  usergui::TPlaceAt PlaceDialog;

  // Asks for a file ("Open / Create GUI File") and loads it. False when the dialog was
  // cancelled or the file refused (the reason is shown); a new name starts an empty design.
  bool LoadWithDialog();
  // Loads a chosen file; as above without the dialog.
  bool LoadDesign(const QString& fileName);
  // A runtime panel: no toolbar, the real controls shown.
  void EnterRuntimeMode();

  void BtnDeleteClick();
  void BtnDuplClick();
  void BtnTestClick();
  bool BtnSaveClick();
  void UpdateToolbar();
  // The close query: true when the editor may close (saved, unchanged, or given up).
  bool FormCloseQuery();
  // Applies and deletes the open parameter dialog.
  void CloseParamDialog();

  // The paint box's handlers.
  void PaintBoxPaint(QPainter& painter);
  void PaintBoxMouseDown(QMouseEvent* event, bool doubleClick);
  void PaintBoxMouseMove(QMouseEvent* event);
  void PaintBoxMouseUp(QMouseEvent* event);
  void PaintBoxLeave();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void ModeChanged() override { UpdateToolbar(); }

 private:
  void NewButtonClicked(int type);
  // Carries out what a mouse event on the drawing area asked for.
  void React(const usergui::TReaction& reaction, QMouseEvent* event);
  // The message box, over the given window or else over the editor.
  QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons,
                                  QWidget* over = nullptr);
  std::string DesignBytes() const;
  // Saves, first naming the characters that became '?' since the last save.
  bool Save();
  void ParamsChanged(const QString& lost);

  QString previewText_;  // what the new object's preview shows
  // The bytes the design had when last read or written; none for a new file.
  std::optional<std::string> cleanBytes_;
  QString lost_;  // characters typed since the last save that Windows-1252 cannot hold
};
