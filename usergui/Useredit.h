// The GUI editor: places, moves, resizes, duplicates and deletes control objects on a grid of
// 7 x 7 pixels, opens their parameter dialogs, tries the dialog out with the real controls and
// saves it as a .gui file. Without its toolbar the same window is one loaded runtime panel.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "usergui/Guifile.h"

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

class TUserForm : public QWidget, public usergui::TGuiObjectList {
  Q_OBJECT
 public:
  enum TMode {
    ModeIdle = 0,
    ModePlacing = 1,          // a New button is down
    ModePressedObject = 2,    // left button down on a body, not yet moved
    ModeMoving = 3,           // moving one object
    ModeResizing = 4,         // resizing one object by a handle
    ModeTest = 5,             // the real controls are shown
    ModePressedSpace = 6,     // left button down on empty space, not yet moved
    ModeBand = 7,             // dragging a rubber band
    ModeSelected = 8,         // a selection exists
    ModeMovingSelection = 9,  // moving the selection
    ModeRuntime = 10,         // a runtime panel; never left
  };
  // Hit parts: handles 0 (top-left) to 7 (bottom-right), then the body, then nothing.
  static constexpr int kBody = 8;
  static constexpr int kMiss = 9;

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

  TMode Mode = ModeIdle;
  std::vector<usergui::TEditObject*> BandSet;
  std::vector<usergui::TEditObject*> Selection;
  TParmForm* ParamDialog = nullptr;  // the dialog opened last by a double click

  // Replaceable for tests. Empty means the real message box or file dialog.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString& caption,
                                            const QString& text, QMessageBox::StandardButtons)>
      MessageHook;
  std::function<QString()> OpenDialogHook;
  std::function<QString(const QString& current)> SaveDialogHook;

  // Asks for a file ("Open / Create GUI File") and loads it. False when the dialog was
  // cancelled or the file refused (the reason is shown); a new name starts an empty design.
  bool LoadWithDialog();
  // Loads a chosen file; as above without the dialog.
  bool LoadDesign(const QString& fileName);
  // A runtime panel: no toolbar, the real controls shown.
  void EnterRuntimeMode();

  void BeginAddObject(int type);
  void CancelAddObject();
  void PlaceNewObject(int x, int y);
  void MoveSelection(int x, int y);
  void BtnDeleteClick();
  void BtnDuplClick();
  void BtnTestClick();
  bool BtnSaveClick();
  void UpdateToolbar();
  // The close query: true when the editor may close (saved, unchanged, or given up).
  bool FormCloseQuery();
  // Applies and deletes the open parameter dialog.
  void CloseParamDialog();

  static int HitPart(const usergui::TEditObject& object, QPoint p);
  static bool IsNear(const usergui::TEditObject& object, QPoint p);
  // The smallest positive id no object has.
  uint32_t NewId() const;

  // The paint box's handlers.
  void PaintBoxPaint(QPainter& painter);
  void PaintBoxMouseDown(QMouseEvent* event, bool doubleClick);
  void PaintBoxMouseMove(QMouseEvent* event);
  void PaintBoxMouseUp(QMouseEvent* event);
  void PaintBoxLeave();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetMode(TMode mode);
  void PressIdle(QMouseEvent* event);
  void Drag(QPoint p);
  void HoverAt(QPoint p);
  void UpdateBand(QPoint p);
  bool Selected(const usergui::TEditObject* object) const;
  bool InBand(const usergui::TEditObject* object) const;
  QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons);
  std::string DesignBytes() const;
  // Saves, first naming the characters that became '?' since the last save.
  bool Save();
  void ParamsChanged(const QString& lost);

  const usergui::TEditObjectCreator* creator_ = nullptr;
  int creatorType_ = -1;
  QPoint mouse_;        // where the new object's preview is drawn
  QString previewText_;  // and what it shows
  QPoint start_;        // pixels in modes 2 to 7, a cell in mode 9
  QPoint bandEnd_;
  usergui::TGridRect savedRect_;
  int hitPart_ = kMiss;
  usergui::TEditObject* dragged_ = nullptr;
  // The bytes the design had when last read or written; none for a new file.
  std::optional<std::string> cleanBytes_;
  QString lost_;  // characters typed since the last save that Windows-1252 cannot hold
};
