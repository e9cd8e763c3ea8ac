// The panel's mouse: presses, the drag that starts after 50 DIP (Shift copies), the drop into a
// placeholder, the insertion above a box, the bin corner, and panning.
#include <algorithm>
#include <cmath>

#include "interpreter/Functions.h"
#include "visual/Visstructure.h"
#include "visual/Vissource.h"

namespace visual {

using namespace TolvoParser;

// Works on panel coordinates, so the corner stays put while the view pans or zooms. Truncation
// comes before the strict comparison: with the bin's edge at 300, x = 300.9 still counts as
// outside and 301 is the first hit.
bool TVisStructure::InBinCorner(double x, double y) const {
  return std::trunc(x) > Width - kBinWidth && std::trunc(y) > Height - kBinHeight;
}

void TVisStructure::MouseDown(const TVisMouse& event) {
  LastMouse = {event.X, event.Y};
  if (event.Button == TMouseButton::Left) {
    if (event.DoubleClick) {
      // The release of the first click cleared the hovered item.
      HitTest(event.X, event.Y);
      if (HoverItem != nullptr && !ReadOnly) HandleDoubleClick(HoverItem, {event.X, event.Y});
      return;
    }
    if (!HitTest(event.X, event.Y)) return;
    Panning = false;
    TDisplayItem* item = HoverItem;
    if (HitPart == hpMenuBox) {
      ShowContextMenu(item, event.X, event.Y);
      return;
    }
    if (item->Atom != nullptr && Source != nullptr) {
      // UpdatingEditor is up just for the caret move that ShowAtomInEditor asks of the host,
      // marking it as coming from the panel.
      UpdatingEditor = true;
      Source->ShowAtomInEditor(item->Atom);
      UpdatingEditor = false;
    }
    if (HitPart == hpFunctionName) {
      auto* node = dynamic_cast<TFunction*>(item->Atom);
      TFunctionCreatorBase* creator = node != nullptr ? CreatorOf(node) : nullptr;
      if (creator != nullptr && creator->Name != nullptr) Host.ShowHelpFor(creator->Name);
      return;
    }
    if (HitPart == hpMarker) {
      if (!ReadOnly) MarkerAction(*item, HitMarker);
      return;
    }
    // Read-only: a press shows the box's text and nothing more; no drag starts.
    if (ReadOnly) return;
    MouseDownPos = {event.X, event.Y};
    DragStartRect = item->Rect;
    // A free box needs no detaching and follows the mouse at once. Any other box waits in
    // mmPressed for the threshold, so Shift copies only boxes that are still part of a larger
    // tree.
    MouseMode = LocateItem(item) == ilUnconnectedTop ? mmDragging : mmPressed;
    return;
  }
  if (event.Button == TMouseButton::Right || event.Button == TMouseButton::Middle) {
    MouseDownPos = {event.X, event.Y};
    PanStart = {static_cast<float>(View.Dx), static_cast<float>(View.Dy)};
    Panning = true;
  }
}

void TVisStructure::MouseMove(const TVisMouse& event) {
  LastMouse = {event.X, event.Y};
  if (MouseMode == mmDragging) {
    if (!event.LeftDown) MouseMode = mmIdle;
    DragMove(event.X, event.Y);
    OverBin = InBinCorner(event.X, event.Y);
    return;
  }
  if (MouseMode == mmPressed) {
    // A move without the button ends the press; it never starts a drag, nor does a press made
    // before a run began.
    if (!event.LeftDown || HoverItem == nullptr || ReadOnly) {
      MouseMode = mmIdle;
      Host.Invalidate();
      return;
    }
    DragOffset = {event.X - MouseDownPos.X, event.Y - MouseDownPos.Y};
    // The offset is measured in panel units, whatever the zoom. An offset of (30, 40) has length
    // 50 and does not start a drag yet; (30, 41) does.
    if (VectorLength(DragOffset) > kDragThreshold) {
      // On failure StartDrag has already set the mode to idle, which the next line would
      // overwrite.
      if (!StartDrag(event.Shift)) return;
      MouseMode = mmDragging;
      DragMove(event.X, event.Y);
    }
    Host.Invalidate();
    return;
  }
  if (!Panning) {
    HitTest(event.X, event.Y);
  } else if (event.RightDown || event.MiddleDown) {
    Pan(event.X, event.Y);
  } else {
    Panning = false;
  }
}

// Makes HoverItem the box that DragMove will move: the pressed box itself once detached, or with
// copy a new box around a clone of its node. DragStartRect from the press stays valid for both, as
// the clone takes over the pressed box's rectangle.
bool TVisStructure::StartDrag(bool copy) {
  TDisplayItem* pressed = HoverItem;
  if (!copy) {
    // The place left behind shrinks from the box's size; the commit follows the animation.
    StartItemAnimation(pressed, {pressed->Rect.Width(), pressed->Rect.Height()});
    TDisplayItem* detached = DetachItem(*pressed);
    if (detached == nullptr) {
      // Nothing was detached, so the animation begun above has no gap to close and is cancelled.
      AnimItem = nullptr;
      AnimationKind = akNone;
      MouseMode = mmIdle;
      return false;
    }
    HoverItem = detached;
    return true;
  }
  auto* item = new TDisplayItem();
  item->Atom = pressed->Atom->Clone(GetFuncHandler());
  item->Rect = pressed->Rect;
  Unconnected.push_back(item);
  BuildItemTree(*item);
  if (SimpleTerms) item->CollapseSimpleTerms();
  UpdateStatus();
  HoverItem = item;
  return true;
}

void TVisStructure::MouseUp(const TVisMouse& event) {
  LastMouse = {event.X, event.Y};
  if (event.Button == TMouseButton::Left && MouseMode == mmDragging) {
    // Runs once more so that the drop and insertion targets belong to the point of release, not to
    // the last move.
    DragMove(event.X, event.Y);
    MouseMode = mmIdle;
    TDisplayItem* dragged = HoverItem;
    // A run that began during the drag leaves the box where it was let go.
    if (dragged != nullptr && !ReadOnly) {
      // The bin is asked first and wins over a placeholder or box lying under the same corner.
      if (InBinCorner(event.X, event.Y)) {
        OverBin = false;
        DeleteItem(dragged);
      } else if ((DropTarget != nullptr && DropAllowed) || InsertTarget != nullptr) {
        // The box leaves the list before it is handed over. InsertAbove deletes it, and an entry
        // left behind would dangle.
        Unconnected.remove(dragged);
        if (DropTarget != nullptr && DropAllowed) {
          TDisplayItem* target = DropTarget;
          DropTarget = nullptr;
          DropOnPlaceholder(*target, dragged);
        } else {
          InsertAbove(dragged);
        }
      }
    }
    DropTarget = nullptr;
    InsertTarget = nullptr;
    HoverItem = nullptr;
    Host.Invalidate();
    return;
  }
  if (event.Button == TMouseButton::Left && MouseMode == mmPressed) {
    MouseMode = mmIdle;
    HoverItem = nullptr;
    Host.Invalidate();
    return;
  }
  if ((event.Button == TMouseButton::Right || event.Button == TMouseButton::Middle) && Panning) {
    Pan(event.X, event.Y);
    Panning = false;
  }
}

// Places the box from DragStartRect and the whole distance since the press, so rounding does not
// add up over many moves. The distance is divided by the scale: at a scale of 2, 100 units of
// mouse travel move the box by 50.
void TVisStructure::DragMove(double x, double y) {
  TDisplayItem* dragged = HoverItem;
  if (dragged == nullptr) return;
  const double s = View.M11;
  dragged->Rect =
      OffsetRectF(DragStartRect, {(x - MouseDownPos.X) / s, (y - MouseDownPos.Y) / s});
  const TPointD w = WorldPoint(x, y);
  InsertTarget = nullptr;
  // A placeholder under the pointer rules out an insertion even when it refuses the box. A release
  // there finds neither target and leaves the box unconnected.
  if (FindDropTarget(w)) {
    DropAllowed = CanPlaceAt(*dragged, *DropTarget);
  } else {
    FindInsertTarget(*dragged, x, y);
  }
  Host.Invalidate();
}

bool TVisStructure::FindDropTarget(TPointD world) {
  DropTarget = nullptr;
  for (TDisplayItem* target : DropTargets) {
    if (target->Rect.Contains(world.X, world.Y)) {
      DropTarget = target;
      break;
    }
  }
  return DropTarget != nullptr;
}

bool TVisStructure::FindInsertTarget(TDisplayItem& dragged, double x, double y) {
  InsertTarget = nullptr;
  // The box to be covered becomes the dragged box's first argument, so that slot has to be empty.
  const bool freeFirstSlot =
      (dragged.Kind == dkFunction || dragged.Kind == dkUserCall || dragged.Kind == dkOperator ||
       dragged.Kind == dkSequence) &&
      dragged.ChildCount > 0 && dragged.Children[0].IsPlaceholder();
  if (!freeFirstSlot) return false;
  const TPointD w = WorldPoint(x, y);
  bool found = false;
  // Unconnected boxes are searched before the program's tree, so one lying over the tree is found
  // first.
  for (TDisplayItem* top : Unconnected) {
    if (CanInsertInto(*top, dragged, w)) {
      found = true;
      break;
    }
  }
  if (!found && RootItem != nullptr) CanInsertInto(*RootItem, dragged, w);
  return InsertTarget != nullptr;
}

bool TVisStructure::CanInsertInto(TDisplayItem& item, TDisplayItem& dragged, TPointD world) {
  TDisplayItem* parent = nullptr;
  uint32_t slot = 0;
  if (LocateItem(&item, &parent, &slot) == ilNowhere || parent == &item) parent = nullptr;
  return InsertCandidate(item, parent, slot, dragged, world);
}

bool TVisStructure::InsertCandidate(TDisplayItem& item, TDisplayItem* parent, uint32_t slot,
                                    TDisplayItem& dragged, TPointD world) {
  // The dragged box may itself be in Unconnected and lies under the pointer; without the first
  // test it could become its own target.
  if (&item == &dragged || !item.LaidOut || item.IsPlaceholder() ||
      !item.Rect.Contains(world.X, world.Y)) {
    return false;
  }
  for (uint32_t i = 0; i < item.ChildCount; ++i) {
    // Children are tried before the item itself, so the innermost box that fits wins. If it does
    // not fit, the search falls back to the boxes around it.
    if (InsertCandidate(item.Children[i], &item, i, dragged, world)) return true;
  }
  // The dragged box takes over the target's slot, so that slot must take it as well.
  if (dragged.AcceptsChild(item, 0) && (parent == nullptr || parent->AcceptsChild(dragged, slot))) {
    InsertTarget = &item;
    return true;
  }
  return false;
}

// Takes over dragged and frees its emptied shell. The target object keeps its address, so its
// parent's child array stays valid while the contents change: dropping g( ) on the x of f(x) moves
// x to old, g into the target, then x into g's first slot, giving f(g(x)).
void TVisStructure::InsertAbove(TDisplayItem* dragged) {
  TDisplayItem* target = InsertTarget;
  if (target == nullptr || dragged == nullptr) return;
  TDisplayItem old;
  target->MoveTo(old);
  dragged->MoveTo(*target);
  delete dragged;
  AttachAtom(*target);
  if (target->ChildCount > 0) {
    TDisplayItem& first = target->Children[0];
    old.MoveTo(first);
    AttachAtom(first);
    StartItemAnimation(&first, {20.0f, 20.0f});
  }
  InsertTarget = nullptr;
  UpdateStatus();
}

}  // namespace visual
