// What the GUI editor knows of the design it edits: the objects and their ids, the selection and
// the rubber band, where a point hits an object or one of its handles, and the mouse gestures
// that place, move, resize, select, duplicate and delete objects on the grid of 7 x 7 pixels.
// Qt-free: the editor window (Useredit) paints it, hands it the mouse and carries out what a
// gesture asks for (a repaint, a cursor, a parameter dialog).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "usergui/Guifile.h"

namespace usergui {

// Pixels of the drawing area, or a grid cell.
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// The cursor over an object's handles and body.
enum class TCursor {
  Arrow,
  Move,       // the body
  SizeFDiag,  // handles 0 and 7: top-left to bottom-right
  SizeBDiag,  // handles 2 and 5
  SizeVer,    // handles 1 and 6
  SizeHor,    // handles 3 and 4
};

// A press on the drawing area.
struct TPress {
  TPoint At;
  bool Left = true;        // the button that went down is the left one
  bool OnlyButton = true;  // and it is the only button held
  bool Double = false;     // the second press of a double click
};

// What the window does after a mouse event.
struct TReaction {
  bool Repaint = false;
  std::optional<TCursor> Cursor;          // none: the cursor stays
  TEditObject* EditParameters = nullptr;  // open this object's parameter dialog
};

class TDesignModel : public TGuiObjectList {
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

  TMode Mode = ModeIdle;
  std::vector<TEditObject*> BandSet;
  std::vector<TEditObject*> Selection;

  // Handle i of a rectangle in pixels, kept within what a widget takes; handles 0 and 7 are
  // its corners.
  static TPoint HandlePoint(const TGridRect& r, int i);
  static int HitPart(const TEditObject& object, TPoint p);
  // Within 3 pixels of the object: its handles are drawn.
  static bool IsNear(const TEditObject& object, TPoint p);
  static TCursor CursorOf(int part);
  // The smallest positive id no object has.
  uint32_t NewId() const;
  bool Selected(const TEditObject* object) const;
  bool InBand(const TEditObject* object) const;

  // Placing a new object of a type id: false when ignored (a bad type, or neither idle nor
  // selecting). The preview follows the mouse from the given point.
  bool BeginAddObject(int type, TPoint mouse);
  void CancelAddObject();
  void PlaceNewObject(TPoint p);
  const TEditObjectCreator* Creator() const { return creator_; }
  int CreatorType() const { return creatorType_; }
  TPoint PreviewAt() const { return mouse_; }

  // Delete and Duplicate act on a selection only: false otherwise.
  bool DeleteSelection();
  // The copies become the selection and follow the mouse.
  bool DuplicateSelection();
  // Moves the selection by the cells the mouse went from the start cell; false when none.
  bool MoveSelection(TPoint p);

  // Idle with nothing selected, banded or being placed: a new design was loaded.
  void LeaveMode();
  void StartTest();
  void EndTest();
  void StartRuntime();

  // The mouse on the drawing area, in its pixels; none of it counts in test mode and on a
  // runtime panel.
  bool TakesMouse() const { return Mode != ModeTest && Mode != ModeRuntime; }
  TReaction Press(const TPress& press);
  TReaction Move(TPoint p, bool leftHeld);
  TReaction Release(TPoint p);
  TReaction Leave();
  // The rubber band's corners in mode 7.
  TPoint BandStart() const { return start_; }
  TPoint BandEnd() const { return bandEnd_; }

 protected:
  // After every change of mode: the window's toolbar follows it.
  virtual void ModeChanged() {}

 private:
  void SetMode(TMode mode);
  TReaction PressIdle(TPoint p);
  TReaction PressSelected(const TPress& press);
  void Drag(TPoint p);
  TReaction HoverAt(TPoint p);
  void UpdateBand(TPoint p);
  TReaction ReleasePressedObject(TPoint p);

  const TEditObjectCreator* creator_ = nullptr;
  int creatorType_ = -1;
  TPoint mouse_;  // where the new object's preview is drawn
  TPoint start_;  // pixels in modes 2 to 7, a cell in mode 9
  TPoint bandEnd_;
  TGridRect savedRect_;
  int hitPart_ = kMiss;
  TEditObject* dragged_ = nullptr;
};

}  // namespace usergui
