/*
 * Runs a state machine over Mode: Press, Move and Release each branch on it, change rectangles or
 * the selection, and answer with what the window should show. A left press on an object leads to a
 * move or resize, or to a selection if the mouse hardly moves; a press on empty space can grow
 * into a band whose contents become the selection. Selection, BandSet and dragged_ point at
 * objects owned by Objects, so they must not outlive them. Mouse points arrive in pixels while
 * rectangles are kept in cells. Mode is set here through SetMode alone, so ModeChanged hears of
 * each change.
 */
#include "usergui/Designmodel.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace usergui {

namespace {

constexpr int kGrid = kGridPixels;

// Clamps instead of wrapping: 2147483647 + 1 stays 2147483647, so an object at the end of the
// range does not jump to the other side.
int32_t Saturated(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Pixels of a cell line, in 64 bits: cells times 7 overflow 32 bits.
int64_t Pixel(int32_t cell) { return int64_t{cell} * kGrid; }

// A pixel's cell, truncated toward zero.
int32_t Cell(int32_t pixel) { return pixel / kGrid; }
TPoint Cell(TPoint p) { return {Cell(p.X), Cell(p.Y)}; }

// The eight handles as (fx, fy) halves of the width and height.
constexpr int kHandles[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

// Right and Bottom are exclusive: an object from Left 2 to Right 5 covers columns 2, 3 and 4, so
// neighbours that touch share no cell.
bool InCells(const TEditObject& o, TPoint cell) {
  return cell.X >= o.Rect.Left && cell.X < o.Rect.Right && cell.Y >= o.Rect.Top &&
         cell.Y < o.Rect.Bottom;
}

void MoveBy(TGridRect& r, int64_t dx, int64_t dy) {
  r = {Saturated(r.Left + dx), Saturated(r.Top + dy), Saturated(r.Right + dx),
       Saturated(r.Bottom + dy)};
}

// How far the mouse went from a press, before a gesture starts.
int64_t Distance(TPoint a, TPoint b) {
  return std::abs(int64_t{a.X} - b.X) + std::abs(int64_t{a.Y} - b.Y);
}

// The cursor is left empty, which keeps the one now shown.
TReaction Repainted(bool repaint = true) { return {repaint, std::nullopt, nullptr}; }
TReaction WithCursor(TCursor cursor, bool repaint = false) { return {repaint, cursor, nullptr}; }

}  // namespace

// ---- geometry

TPoint TDesignModel::HandlePoint(const TGridRect& r, int i) {
  const int64_t left = Pixel(r.Left), top = Pixel(r.Top);
  // The factor is 0, 1 or 2 halves of the width. For columns 2 to 5, left is 14 and the width 21,
  // so the handles sit at 14, 14 + 21 / 2 = 24 and 35.
  const int64_t x = left + (Pixel(r.Right) - left) * kHandles[i][0] / 2;
  const int64_t y = top + (Pixel(r.Bottom) - top) * kHandles[i][1] / 2;
  return {static_cast<int32_t>(std::clamp<int64_t>(x, -kMaxPixels, kMaxPixels)),
          static_cast<int32_t>(std::clamp<int64_t>(y, -kMaxPixels, kMaxPixels))};
}

int TDesignModel::HitPart(const TEditObject& object, TPoint p) {
  // Handles are tested before the body because they overlap it: a point just inside a corner must
  // resize, not move. On a tiny object whose handles overlap each other, the lowest index wins.
  for (int i = 0; i < 8; ++i) {
    const TPoint h = HandlePoint(object.Rect, i);
    if (p.X >= h.X - 3 && p.X < h.X + 3 && p.Y >= h.Y - 3 && p.Y < h.Y + 3) return i;
  }
  const TGridRect& r = object.Rect;
  if (p.X >= Pixel(r.Left) && p.X < Pixel(r.Right) && p.Y >= Pixel(r.Top) &&
      p.Y < Pixel(r.Bottom)) {
    return kBody;
  }
  return kMiss;
}

bool TDesignModel::IsNear(const TEditObject& object, TPoint p) {
  const TGridRect& r = object.Rect;
  // The margin equals the reach of the handles in HitPart, so a point that hits a handle is also
  // near. The reverse does not hold: between two handles just outside the edge, HitPart gives
  // kMiss and the cursor stays an arrow.
  return p.X >= Pixel(r.Left) - 3 && p.X < Pixel(r.Right) + 3 && p.Y >= Pixel(r.Top) - 3 &&
         p.Y < Pixel(r.Bottom) + 3;
}

TCursor TDesignModel::CursorOf(int part) {
  switch (part) {
    case 0: case 7: return TCursor::SizeFDiag;
    case 2: case 5: return TCursor::SizeBDiag;
    case 1: case 6: return TCursor::SizeVer;
    case 3: case 4: return TCursor::SizeHor;
    case kBody: return TCursor::Move;
    default: return TCursor::Arrow;
  }
}

uint32_t TDesignModel::NewId() const {
  std::set<uint32_t> used;
  for (const auto& o : Objects) used.insert(o->Id);
  uint32_t id = 1;
  // The set is sorted, so the walk stops at the first gap: ids 1, 2 and 4 give 3. Starting at
  // lower_bound(1) skips an id of 0, which would otherwise end the walk at once.
  for (auto it = used.lower_bound(1); it != used.end() && *it == id; ++it) ++id;
  return id;
}

bool TDesignModel::Selected(const TEditObject* object) const {
  return std::find(Selection.begin(), Selection.end(), object) != Selection.end();
}

bool TDesignModel::InBand(const TEditObject* object) const {
  return std::find(BandSet.begin(), BandSet.end(), object) != BandSet.end();
}

// ---- modes

void TDesignModel::SetMode(TMode mode) {
  Mode = mode;
  // Called after Mode is stored, so an override sees the new mode. It also runs when the mode is
  // set to the value it already had.
  ModeChanged();
}

void TDesignModel::LeaveMode() {
  Selection.clear();
  BandSet.clear();
  creator_ = nullptr;
  SetMode(ModeIdle);
}

void TDesignModel::StartTest() {
  Selection.clear();
  BandSet.clear();
  SetMode(ModeTest);
}

void TDesignModel::EndTest() { SetMode(ModeIdle); }

void TDesignModel::StartRuntime() { SetMode(ModeRuntime); }

// ---- commands

bool TDesignModel::BeginAddObject(int type, TPoint mouse) {
  if (type < 0 || type >= kControlTypeCount || (Mode != ModeIdle && Mode != ModeSelected)) {
    return false;
  }
  Selection.clear();
  // The range check above guards this index. creator_ must be set before the mode becomes
  // ModePlacing, since the next left press calls PlaceNewObject, which dereferences it.
  creator_ = EditObjectCreators[static_cast<size_t>(type)];
  creatorType_ = type;
  SetMode(ModePlacing);
  mouse_ = mouse;
  return true;
}

void TDesignModel::CancelAddObject() {
  creator_ = nullptr;
  SetMode(ModeIdle);
}

void TDesignModel::PlaceNewObject(TPoint p) {
  std::unique_ptr<TEditObject> object = creator_->CreateObject();
  const TGridSize size = creator_->GetDefaultSize();
  // The id is chosen before the object joins Objects, so NewId looks only at the others.
  object->Id = NewId();
  // The mouse's cell becomes the top-left corner: at X = 20 the object starts in column 2, and a
  // width of 10 puts Right at 12.
  object->Rect.Left = Cell(p.X);
  object->Rect.Top = Cell(p.Y);
  object->Rect.Right = Saturated(int64_t{object->Rect.Left} + size.Width);
  object->Rect.Bottom = Saturated(int64_t{object->Rect.Top} + size.Height);
  Objects.push_back(std::move(object));
  creator_ = nullptr;
  SetMode(ModeIdle);
}

bool TDesignModel::DeleteSelection() {
  if (Mode != ModeSelected) return false;
  // Selected compares pointers, so the selection must stay filled until the erase is done; it is
  // cleared right after because its pointers then refer to destroyed objects.
  std::erase_if(Objects, [this](const auto& o) { return Selected(o.get()); });
  Selection.clear();
  SetMode(ModeIdle);
  return true;
}

bool TDesignModel::DuplicateSelection() {
  if (Mode != ModeSelected || Selection.empty()) return false;
  // Kept in 64 bits so that counting past the largest 32-bit id is noticed rather than wrapped.
  // With ids 1 and 5 in use, two copies get 6 and 7.
  int64_t next = 1;
  for (const auto& o : Objects) next = std::max<int64_t>(next, o->Id);
  std::vector<TEditObject*> copies;
  // The count is taken first because the loop appends to Objects; otherwise it would run over its
  // own copies. Indexes are used since appending may invalidate iterators.
  const size_t count = Objects.size();
  for (size_t i = 0; i < count; ++i) {
    if (!Selected(Objects[i].get())) continue;
    // Past the largest id the copies take free ids instead of wrapping onto used ones.
    const uint32_t id = ++next <= UINT32_MAX ? static_cast<uint32_t>(next) : NewId();
    Objects.push_back(CopyObject(*Objects[i], id));
    copies.push_back(Objects.back().get());
  }
  Selection = copies;
  // The start cell becomes the top-left corner of the box around all copies, so the first move
  // brings that corner to the mouse's cell and keeps the copies' distances to each other.
  start_ = {INT32_MAX, INT32_MAX};
  for (const TEditObject* c : copies) {
    start_.X = std::min(start_.X, c->Rect.Left);
    start_.Y = std::min(start_.Y, c->Rect.Top);
  }
  // No button need be held from here on: Move shifts the copies in this mode whatever leftHeld
  // says, Press ignores it, and the next Release drops them.
  SetMode(ModeMovingSelection);
  return true;
}

bool TDesignModel::MoveSelection(TPoint p) {
  const TPoint cell = Cell(p);
  if (cell == start_) return false;
  const int64_t dx = int64_t{cell.X} - start_.X;
  const int64_t dy = int64_t{cell.Y} - start_.Y;
  for (TEditObject* o : Selection) MoveBy(o->Rect, dx, dy);
  // Each call moves only by the step since the last one, so the start cell must advance; otherwise
  // earlier steps would be added again.
  start_ = cell;
  return true;
}

// ---- gestures

void TDesignModel::Drag(TPoint p) {
  TGridRect& r = dragged_->Rect;
  if (hitPart_ == kBody) {
    // The body is rebuilt from the saved rectangle each time, so steps smaller than a cell are not
    // lost. Pressed at X = 10 and dragged to 30, it moves 20 / 7 = 2 columns from where it began.
    r = savedRect_;
    MoveBy(r, (int64_t{p.X} - start_.X) / kGrid, (int64_t{p.Y} - start_.Y) / kGrid);
    return;
  }
  const int part = hitPart_;
  // A corner handle matches one horizontal and one vertical test and moves two edges, a side
  // handle only one. The edge goes to the mouse's cell itself, not by a distance.
  if (part == 0 || part == 3 || part == 5) r.Left = Cell(p.X);
  if (part == 0 || part == 1 || part == 2) r.Top = Cell(p.Y);
  if (part == 2 || part == 4 || part == 7) r.Right = Cell(p.X);
  if (part == 5 || part == 6 || part == 7) r.Bottom = Cell(p.Y);
}

TReaction TDesignModel::HoverAt(TPoint p) {
  TReaction reaction = WithCursor(TCursor::Arrow);
  for (const auto& o : Objects) {
    const bool near = IsNear(*o, p);
    // Tested before Hover is overwritten, so a repaint is asked for only when some object's
    // handles appear or vanish.
    reaction.Repaint |= near != o->Hover;
    o->Hover = near;
    if (near) reaction.Cursor = CursorOf(HitPart(*o, p));
  }
  return reaction;
}

void TDesignModel::UpdateBand(TPoint p) {
  bandEnd_ = p;
  // Taking minimum and maximum lets the band be drawn in any direction. An object counts only if
  // it lies wholly inside: one with Right 5 needs the band to reach pixel 35.
  const int32_t left = Cell(std::min(start_.X, p.X)), right = Cell(std::max(start_.X, p.X));
  const int32_t top = Cell(std::min(start_.Y, p.Y)), bottom = Cell(std::max(start_.Y, p.Y));
  BandSet.clear();
  for (const auto& o : Objects) {
    if (o->Rect.Left >= left && o->Rect.Top >= top && o->Rect.Right <= right &&
        o->Rect.Bottom <= bottom) {
      BandSet.push_back(o.get());
    }
  }
}

TReaction TDesignModel::PressIdle(TPoint p) {
  for (const auto& o : Objects) {
    const int part = HitPart(*o, p);
    if (part == kMiss) continue;
    dragged_ = o.get();
    // Saved before Drag, which rebuilds a moved body from it; Leave also restores it when the
    // gesture is abandoned.
    savedRect_ = o->Rect;
    hitPart_ = part;
    start_ = p;
    SetMode(part == kBody ? ModePressedObject : ModeResizing);
    Drag(p);
    return Repainted();
  }
  Selection.clear();
  start_ = p;
  SetMode(ModePressedSpace);
  return {};
}

TReaction TDesignModel::PressSelected(const TPress& press) {
  const TPoint p = press.At;
  // The pointer is copied out before the selection is cleared, and the mode is idle again by the
  // time the window opens the dialog.
  if (press.Double && Selection.size() == 1 && HitPart(*Selection[0], p) != kMiss) {
    TEditObject* object = Selection[0];
    Selection.clear();
    SetMode(ModeIdle);
    return {true, std::nullopt, object};
  }
  const TPoint cell = Cell(p);
  if (std::any_of(Selection.begin(), Selection.end(),
                  [&](const TEditObject* o) { return InCells(*o, cell); })) {
    start_ = cell;
    SetMode(ModeMovingSelection);
    return WithCursor(TCursor::Move);
  }
  Selection.clear();
  SetMode(ModeIdle);
  // A press outside the selection both drops it and counts as a fresh press, so another object can
  // be grabbed at once. The repaint is forced because PressIdle asks for none on empty space, yet
  // the old selection must disappear.
  TReaction reaction = PressIdle(p);
  reaction.Repaint = true;
  return reaction;
}

TReaction TDesignModel::Press(const TPress& press) {
  const bool leftOnly = press.Left && press.OnlyButton;
  switch (Mode) {
    case ModeIdle:
      return leftOnly ? PressIdle(press.At) : TReaction{};
    case ModePlacing:
      if (press.Left) {
        PlaceNewObject(press.At);
      } else {
        CancelAddObject();
      }
      return Repainted();
    case ModeSelected:
      return leftOnly ? PressSelected(press) : TReaction{};
    default:
      return {};
  }
}

TReaction TDesignModel::Move(TPoint p, bool leftHeld) {
  switch (Mode) {
    case ModeIdle:
      return HoverAt(p);
    case ModePlacing:
      mouse_ = p;
      return Repainted();
    case ModePressedObject:
      // Distance adds both axes, so 3 pixels across and 2 down start the move, while 4 in all
      // still count as a click.
      if (!leftHeld || Distance(p, start_) <= 4) return {};
      SetMode(ModeMoving);
      Drag(p);
      return Repainted();
    case ModeMoving:
    case ModeResizing:
      // The button went up without a Release reaching the model, so the gesture ends here.
      if (!leftHeld) return Release(p);
      Drag(p);
      return Repainted();
    case ModePressedSpace:
      if (Distance(p, start_) < 5) return {};
      SetMode(ModeBand);
      bandEnd_ = p;
      return Repainted();
    case ModeBand:
      UpdateBand(p);
      return Repainted();
    case ModeSelected: {
      const TPoint cell = Cell(p);
      const bool over = std::any_of(Objects.begin(), Objects.end(),
                                    [&](const auto& o) { return InCells(*o, cell); });
      return WithCursor(over ? TCursor::Move : TCursor::Arrow);
    }
    case ModeMovingSelection:
      return Repainted(MoveSelection(p));
    default:
      return {};
  }
}

TReaction TDesignModel::ReleasePressedObject(TPoint p) {
  const auto hit = std::find_if(Objects.begin(), Objects.end(),
                                [&](const auto& o) { return HitPart(*o, p) != kMiss; });
  if (hit == Objects.end()) {
    SetMode(ModeIdle);
    return {};
  }
  if (!Selected(hit->get())) Selection.push_back(hit->get());
  // Move does not call HoverAt while a selection exists, so a flag left set would keep its value
  // throughout.
  for (const auto& o : Objects) o->Hover = false;
  SetMode(ModeSelected);
  return Repainted();
}

TReaction TDesignModel::Release(TPoint p) {
  switch (Mode) {
    case ModePressedObject:
      return ReleasePressedObject(p);
    case ModeMoving:
    case ModeResizing:
      Drag(p);
      SetMode(ModeIdle);
      return Repainted();
    case ModePressedSpace:
      SetMode(ModeIdle);
      return {};
    case ModeBand:
      // The band may have caught nothing; the mode is then ModeSelected with an empty selection,
      // which the next left press turns back to idle.
      Selection = BandSet;
      BandSet.clear();
      SetMode(ModeSelected);
      return Repainted();
    case ModeMovingSelection: {
      const bool moved = MoveSelection(p);
      SetMode(ModeSelected);
      return WithCursor(TCursor::Arrow, moved);
    }
    default:
      return {};
  }
}

TReaction TDesignModel::Leave() {
  if (Mode == ModePlacing) {
    CancelAddObject();
    return Repainted();
  }
  // Only a single object's move or resize is undone when the mouse leaves; a band or a moving
  // selection stays in progress.
  if (Mode == ModeMoving || Mode == ModeResizing) {
    dragged_->Rect = savedRect_;
    SetMode(ModeIdle);
    return Repainted();
  }
  return {};
}

}  // namespace usergui
