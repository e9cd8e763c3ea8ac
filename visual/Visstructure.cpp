#include "visual/Visstructure.h"

#include <cmath>
#include <unordered_set>

#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "interpreter/Sequence.h"
#include "interpreter/Userfunc.h"
#include "visual/Visnodes.h"
#include "visual/Vissource.h"

namespace visual {

using namespace TolvoParser;

void CollectItems(TDisplayItem* top, std::unordered_set<const TDisplayItem*>& items) {
  if (top == nullptr) return;
  std::vector<TDisplayItem*> stack{top};
  while (!stack.empty()) {
    TDisplayItem* item = stack.back();
    stack.pop_back();
    items.insert(item);
    for (TDisplayItem& child : item->Kids()) stack.push_back(&child);
  }
}

TVisStructure::TVisStructure(TVisHost& host, TTextMeasurer& measurer)
    : Host(host), Layout(*this, measurer) {}

TVisStructure::~TVisStructure() {
  // A source outliving its panel must not reach back into it.
  if (Source != nullptr) Source->PanelGone();
  ClearUnconnected();
  if (PaletteItem != nullptr) delete PaletteItem->Atom;
}

TGlobalFuncHandler* TVisStructure::GetFuncHandler() const {
  return Source != nullptr ? Source->GetFuncHandler() : nullptr;
}

// ---- Item tree ----

namespace {

// The kind of a node's box; false for a node class the editor does not show.
bool KindOfNode(TParserAtom* node, TDisplayItemKind& kind) {
  if (dynamic_cast<TFunction*>(node) != nullptr) {
    if (dynamic_cast<TOpFunction*>(node) != nullptr) {
      kind = dkOperator;
    } else if (dynamic_cast<TNewSep*>(node) != nullptr) {
      kind = dkSequence;
    } else if (dynamic_cast<TFunctionCall*>(node) != nullptr) {
      kind = dkUserCall;
    } else {
      kind = dkFunction;
    }
    return true;
  }
  if (dynamic_cast<TConstOperand*>(node) != nullptr) {
    kind = dkConstant;
  } else if (dynamic_cast<TOperand*>(node) != nullptr) {
    kind = dkVariable;
  } else if (dynamic_cast<TOpArray*>(node) != nullptr) {
    kind = dkArray;
  } else if (dynamic_cast<TFunctionDef*>(node) != nullptr) {
    kind = dkDefine;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool TVisStructure::BuildItemTree(TDisplayItem& item) { return BuildItem(item, nullptr, 0); }

bool TVisStructure::BuildItem(TDisplayItem& item, TParserAtom* parentNode, uint32_t slot) {
  // An empty slot is not simple: a Term over it would be written as nothing and break the text.
  if (item.Atom == nullptr) return false;
  TDisplayItemKind kind = dkPlaceholder;
  if (!KindOfNode(item.Atom, kind)) {
    item.Simple = false;
    return false;
  }
  if (auto* call = dynamic_cast<TFunctionCall*>(item.Atom)) {
    TGlobalFuncHandler* table = GetFuncHandler();
    if (table == nullptr || table->FindUserFunction(call->NameCopy) == nullptr) {
      // A call of a function the table no longer knows: its place becomes an empty slot.
      if (parentNode != nullptr) {
        StoreSlot(parentNode, slot, nullptr);
      } else if (&item == RootItem.get() && Source != nullptr) {
        Source->ClearRootAtom();
      }
      delete call;
      item.Atom = nullptr;
      item.Clear();
      return false;
    }
  }
  item.Kind = kind;
  bool simple = false;
  switch (kind) {
    case dkConstant:
    case dkVariable:
      simple = true;
      break;
    case dkArray:
    case dkDefine:
      item.MakeChildren(1);
      item.Children[0].Atom = SlotAt(item.Atom, 0);
      BuildItem(item.Children[0], item.Atom, 0);
      break;
    default: {  // every function node
      const uint32_t count = SlotCount(item.Atom);
      // A user call is never simple: a Term would hide it from re-binding, the purge and the
      // removal of calls of a deleted definition.
      simple = kind != dkUserCall && (kind == dkOperator || count == 0);
      item.MakeChildren(count);
      for (uint32_t i = 0; i < count; ++i) {
        item.Children[i].Atom = SlotAt(item.Atom, i);
        // Every child is built, even after the subtree is known not to be simple.
        if (!BuildItem(item.Children[i], item.Atom, i)) simple = false;
      }
    }
  }
  if (item.Atom->HasComments()) simple = false;
  item.Simple = simple;
  return simple;
}

void TVisStructure::DropRootReferences() {
  std::unordered_set<const TDisplayItem*> items;
  CollectItems(RootItem.get(), items);
  ForgetReferences(items);
  // A press not yet dragged ends with the tree it was made in.
  if (MouseMode == mmPressed) MouseMode = mmIdle;
  DropTargets.clear();
}

void TVisStructure::ForgetReferencesInto(TDisplayItem* top) {
  std::unordered_set<const TDisplayItem*> items;
  CollectItems(top, items);
  ForgetReferences(items);
}

void TVisStructure::ForgetReferences(const std::unordered_set<const TDisplayItem*>& items) {
  auto gone = [&](const TDisplayItem* ref) { return ref != nullptr && items.count(ref) != 0; };
  if (gone(HoverItem)) {
    HoverItem = nullptr;
    if (MouseMode != mmIdle) MouseMode = mmIdle;
  }
  if (gone(InsertTarget)) InsertTarget = nullptr;
  if (gone(DropTarget)) DropTarget = nullptr;
  if (gone(ContextItem)) ContextItem = nullptr;
  if (gone(AnimItem)) {
    AnimItem = nullptr;
    if (AnimationKind == akItem) AnimationKind = akNone;
  }
  std::erase_if(DropTargets, gone);
}

void TVisStructure::SetProgram(TParserAtom* root) {
  const bool rebuilt = root != nullptr || RootItem == nullptr;
  if (root != nullptr) {
    DropRootReferences();
    if (RootItem == nullptr) RootItem = std::make_unique<TDisplayItem>();
    RootItem->Clear();
    RootItem->Atom = root;
    BuildItemTree(*RootItem);
    if (SimpleTerms) RootItem->CollapseSimpleTerms();
  } else if (RootItem == nullptr) {
    RootItem = std::make_unique<TDisplayItem>();
  }
  // Unconnected calls of functions defined nowhere (not in the program, not on Global, not in an
  // unconnected box) go after the root is rebuilt: the passes below also walk the root tree,
  // which must not hold nodes of the replaced text.
  std::set<std::string> defined, called, missing;
  for (TDisplayItem* item : Unconnected) {
    item->CollectDefinedNames(defined);
    item->CollectCalledNames(called);
  }
  const TGlobalFuncHandler* table = GetFuncHandler();
  for (const std::string& name : called) {
    if (defined.count(name) != 0) continue;
    if (table != nullptr && table->FindUserFunction(name) != nullptr) continue;
    missing.insert(name);
  }
  if (!missing.empty()) {
    bool again = true;
    while (again) {
      again = false;
      for (TDisplayItem* item : Unconnected) {
        bool removed = false;
        if (RemoveUndefinedCalls(*item, missing, removed)) {
          again = true;
          break;
        }
      }
    }
  }
  if (rebuilt) {
    StructureChanged();
  } else {
    Host.Invalidate();
  }
}

void TVisStructure::ResetRoot() {
  DropRootReferences();
  if (RootItem == nullptr) RootItem = std::make_unique<TDisplayItem>();
  RootItem->Atom = nullptr;
  RootItem->Clear();
  StructureChanged();
}

void TVisStructure::StructureChanged() {
  UpdateStatus();
  Host.Invalidate();
}

void TVisStructure::SetSimpleTerms(bool on) {
  SimpleTerms = on;
  if (RootItem != nullptr && RootItem->Atom != nullptr) {
    DropRootReferences();
    RootItem->Clear();
    BuildItemTree(*RootItem);
    if (SimpleTerms) RootItem->CollapseSimpleTerms();
  }
  Host.Invalidate();
}

TDisplayItem* TVisStructure::DraggedItem() const {
  if (PaletteItem != nullptr) return PaletteItem.get();
  if (MouseMode == mmDragging) return HoverItem;
  return nullptr;
}

void TVisStructure::StartItemAnimation(TDisplayItem* item, TPointF fromSize) {
  AnimItem = item;
  AnimStartSize = fromSize;
  AnimStartTick = Host.TickCount();
  AnimationKind = akItem;
  Host.Invalidate();
}

// ---- Frame ----

void TVisStructure::SetClientSize(float width, float height) {
  Width = width;
  Height = height;
}

void TVisStructure::Render(TVisCanvas& canvas) {
  canvas.Clear();
  if (AnimationKind == akScroll) {
    const uint32_t t = Elapsed();
    if (t > kAnimationMs) {
      View.Dx = ScrollTo.X;
      View.Dy = ScrollTo.Y;
      AnimationKind = akNone;
    } else {
      View.Dx = t / double(kAnimationMs) * (ScrollTo.X - ScrollFrom.X) + ScrollFrom.X;
      View.Dy = t / double(kAnimationMs) * (ScrollTo.Y - ScrollFrom.Y) + ScrollFrom.Y;
      Host.Invalidate();
    }
  }
  InverseView = View.Inverted();
  DropTargets.clear();
  Layout.Canvas = &canvas;
  canvas.SetTransform(TDoubleMatrix{});
  const TMeasuredText& help = *Layout.Text(kHelpText, TVisFont::Normal);
  // As far from the foot as from the left edge: a glyph's descender may reach past its line's
  // measured descent, and the panel's edge would cut it.
  constexpr float kHelpMargin = 2.0f;
  canvas.DrawText(help, kHelpMargin, Height - help.Height - kHelpMargin, TVisColor::HelpText);
  canvas.SetTransform(View);
  if (RootItem == nullptr) {
    Layout.Canvas = nullptr;
    return;
  }
  // Boxes wholly outside the panel are laid out without drawing.
  const TPointD a = InverseView.Map({0.0, 0.0});
  const TPointD b = InverseView.Map({Width, Height});
  Layout.Visible = {float(std::min(a.X, b.X)), float(std::max(a.X, b.X)), float(std::min(a.Y, b.Y)),
                    float(std::max(a.Y, b.Y))};
  Layout.Culling = true;
  if (RootItem->IsPlaceholder()) {
    canvas.SetTransform(TDoubleMatrix::Translation(22.0, 40.0f / 3.0f).Then(View));
    canvas.DrawPicture(TVisPicture::StartHere, 0.0f, 0.0f, 1.0f);
    canvas.SetTransform(View);
  }
  const bool wasLaidOut = RootItem->LaidOut;
  TRectF r;
  Layout.DrawItem(*RootItem, r, false, false, false);
  if (!wasLaidOut) {
    ExtentWidth = r.Right + 2.0f;
    ExtentHeight = r.Bottom + 2.0f;
  }
  TDisplayItem* dragged = DraggedItem();
  for (TDisplayItem* item : Unconnected) {
    if (item == dragged) continue;
    if (item->LaidOut) canvas.FillRect(item->Rect, TVisColor::White);
    TRectF box{item->Rect.Left, item->Rect.Right, item->Rect.Top, item->Rect.Bottom};
    Layout.DrawItem(*item, box, false, false, true);
  }
  if (AnimItem != nullptr) {
    if (Elapsed() > kAnimationMs) {
      AnimItem = nullptr;
      AnimationKind = akNone;
      // Written back after the frame: the rebuild it causes replaces items this frame still uses.
      Host.QueueCommit();
    }
    Host.Invalidate();
  }
  dragged = DraggedItem();
  if (dragged != nullptr) {
    canvas.BeginLayer(0.7f);
    TRectF box = dragged->Rect;
    Layout.DrawItem(*dragged, box, false, true, false);
    canvas.EndLayer();
  }
  DrawTooltip(canvas);
  Layout.Culling = false;
  canvas.SetTransform(TDoubleMatrix{});
  canvas.DrawPictureIn(OverBin ? TVisPicture::OpenBin : TVisPicture::ClosedBin,
                       {Width - kBinWidth, Width, Height - kBinHeight, Height}, 0.5f);
  Layout.Canvas = nullptr;
  UpdateScrollBars();
}

void TVisStructure::DrawTooltip(TVisCanvas& canvas) {
  if (MouseMode != mmIdle || HitPart != hpFunctionName || HoverItem == nullptr ||
      HoverItem->Kind != dkFunction || HoverItem->LabelLayouts.empty()) {
    return;
  }
  auto* node = dynamic_cast<TFunction*>(HoverItem->Atom);
  TFunctionCreatorBase* creator = node != nullptr ? CreatorOf(node) : nullptr;
  if (creator == nullptr || creator->Description == nullptr || *creator->Description == '\0') {
    return;
  }
  TTextRef text = Layout.Text(creator->Description, TVisFont::Normal, 400.0f, Height);
  const float left = HoverItem->Rect.Left;
  const float top = HoverItem->MenuRect.Bottom + HoverItem->LabelLayouts[0]->Height + 25.0f;
  const TRectF box{left, left + text->Width + 4.0f, top, top + text->Height + 4.0f};
  canvas.FillRect(box, TVisColor::White);
  canvas.DrawRect(box, TVisColor::Black, 1.0f);
  canvas.DrawText(*text, left + 2.0f, top + 2.0f, TVisColor::Black);
}

void TVisStructure::UpdateScrollBars() {
  SettingScrollBars = true;
  const float s = static_cast<float>(View.M11);
  auto bar = [](float extent, float size, double offset) {
    TScrollBarState state;
    if (extent < size) return state;
    const int page = static_cast<int>(size);
    state.Visible = true;
    state.PageSize = page;
    // The range a scroll bar of a page size covers: its maximum excludes the last page.
    state.Maximum = static_cast<int>(std::trunc(extent)) - page + 1;
    state.LargeChange = page / 2;
    state.Position = static_cast<int>(std::trunc(-offset));
    return state;
  };
  Host.SetScrollBars(bar(ExtentWidth * s, Width, View.Dx), bar(ExtentHeight * s, Height, View.Dy));
  SettingScrollBars = false;
}

void TVisStructure::SetScrollX(float position) {
  if (SettingScrollBars) return;
  View.Dx = -position;
  InverseView = View.Inverted();
  Host.Invalidate();
}

void TVisStructure::SetScrollY(float position) {
  if (SettingScrollBars) return;
  View.Dy = -position;
  InverseView = View.Inverted();
  Host.Invalidate();
}

// ---- View and hit testing ----

void TVisStructure::ZoomAt(double x, double y, int delta) {
  const TPointD w = InverseView.Map({x, y});
  const double f = std::pow(1.05, delta / 30.0);
  View = TDoubleMatrix::Scaling(f, w).Then(View);
  // Kept in step at once, so a hit test before the next frame sees the new view.
  InverseView = View.Inverted();
  Host.Invalidate();
}

void TVisStructure::Pan(double x, double y) {
  View.Dx = (x - MouseDownPos.X) + PanStart.X;
  View.Dy = (y - MouseDownPos.Y) + PanStart.Y;
  InverseView = View.Inverted();
  Host.Invalidate();
}

bool TVisStructure::HitItem(TDisplayItem& item, TPointD world) {
  if (!item.LaidOut || !item.Rect.Contains(world.X, world.Y)) return false;
  for (TDisplayItem& child : item.Kids()) {
    if (HitItem(child, world)) return true;
  }
  HoverItem = &item;
  return true;
}

bool TVisStructure::HitTest(double x, double y) {
  TDisplayItem* previous = HoverItem;
  const int previousPart = HitPart;
  const int previousLine = HitLine;
  HoverItem = nullptr;
  const TPointD w = WorldPoint(x, y);
  bool found = false;
  for (TDisplayItem* item : Unconnected) {
    if (HitItem(*item, w)) {
      found = true;
      break;
    }
  }
  if (!found && RootItem != nullptr && RootItem->LaidOut) HitItem(*RootItem, w);
  if (HoverItem != nullptr && HoverItem->IsPlaceholder()) HoverItem = nullptr;
  if (HoverItem != nullptr) HitPart = PartAt(*HoverItem, w);
  if (HoverItem != previous || HitPart != previousPart || HitLine != previousLine) {
    Host.Invalidate();
  }
  return HoverItem != nullptr;
}

int TVisStructure::PartAt(TDisplayItem& item, TPointD w) {
  if (item.MenuRect.Contains(w.X, w.Y)) return hpMenuBox;
  if (!item.CommentLayouts.empty()) {
    float top = item.Rect.Top;
    for (uint32_t i = 0; i < item.CommentsBefore && i < item.CommentLayouts.size(); ++i) {
      const float height = item.CommentLayouts[i]->Height;
      if (TRectF{item.Rect.Left, item.Rect.Right, top, top + height}.Contains(w.X, w.Y)) {
        HitLine = static_cast<int>(i);
        return hpCommentBefore;
      }
      top += height;
    }
    float bottom = item.Rect.Bottom;
    for (uint32_t j = item.CommentsAfter; j-- > 0;) {
      const size_t index = item.CommentsBefore + j;
      if (index >= item.CommentLayouts.size()) continue;
      const float height = item.CommentLayouts[index]->Height;
      if (TRectF{item.Rect.Left, item.Rect.Right, bottom - height, bottom}.Contains(w.X, w.Y)) {
        HitLine = static_cast<int>(j);
        return hpCommentAfter;
      }
      bottom -= height;
    }
  }
  if (item.Kind == dkFunction && !item.LabelLayouts.empty()) {
    const TMeasuredText& name = *item.LabelLayouts[0];
    const float top = item.MenuRect.Bottom + 5.0f;
    const TRectF box{item.MenuRect.Left, item.MenuRect.Left + name.Width, top, top + name.Height};
    if (box.Contains(w.X, w.Y)) return hpFunctionName;
  }
  if (item.Kind == dkSequence) {
    for (int i = 0; i < item.MarkerCount(); ++i) {
      if (item.Markers[i].Contains(w.X, w.Y)) {
        HitMarker = i;
        return hpMarker;
      }
    }
  }
  return hpBody;
}

// ---- Status and scrolling to a node ----

// The line speaks of the structure on screen, whatever changed it (a drop, a dialog cancelled,
// a deletion, a new text), never of what the last write-back found: an empty program is no
// unused placeholder, a slot left empty by a box taken out is one at once.
void TVisStructure::UpdateStatus() {
  std::string message;
  Complete = IsComplete(RootItem.get());
  if (!Complete && RootItem != nullptr && !RootItem->IsPlaceholder()) message = kPlaceholderStatus;
  if (!Unconnected.empty()) {
    if (!message.empty()) message += ' ';
    message += kUnconnectedStatus;
  }
  StatusText = message;
  Host.SetStatusText(message);
}

void TVisStructure::ScrollToAtom(TParserAtom* atom) {
  if (RootItem == nullptr || UpdatingEditor || !RootItem->LaidOut) return;
  TDisplayItem* item = FindItemByAtom(RootItem.get(), atom);
  if (item == nullptr) return;
  const double s = View.M11;
  const TRectF& r = item->Rect;
  ScrollFrom = {static_cast<float>(View.Dx), static_cast<float>(View.Dy)};
  const double x = r.Right >= Width / s ? s * (Width / s - r.Right) : 0.0;
  const double y = s * (-r.Top - (r.Bottom - r.Top) / 2.0 + (Height / s) / 2.0);
  ScrollTo = {static_cast<float>(x), static_cast<float>(y)};
  AnimationKind = akScroll;
  AnimStartTick = Host.TickCount();
  Host.Invalidate();
}

}  // namespace visual
