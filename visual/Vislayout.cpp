/*
 * Lays out and paints a tree of boxes in one recursive walk. DrawItem takes a rectangle with its
 * left and top fixed, the content methods place children from that corner, and the right and
 * bottom edges travel back up to size the parent. For ordinary boxes BeginBox places comments and
 * label before the content, and EndBox paints the label bar and frame once the content's extent is
 * known. A pass with measureOnly set, or without a Canvas, runs the same arithmetic and paints
 * nothing. Texts come from a shared cache, and items hold on to theirs until their layout lists
 * are emptied.
 */
#include "visual/Vislayout.h"

#include <algorithm>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "visual/Visnodes.h"
#include "visual/Visstack.h"
#include "visual/Visstructure.h"

namespace visual {

using namespace TolvoParser;

namespace {

// Space between a box's frame and what it holds: BeginBox adds it at the left and top, EndBox at
// the right and bottom.
constexpr float kMargin = 5.0f;
// DrawPlaceholder insets its inner square from 5 to 15, which is centred for a side of 20; change
// both together.
constexpr float kPlaceholderSize = 20.0f;
// DrawMarker's strokes run from 2 to 10 and cross at 6, the middle of a side of 12.
constexpr float kMarkerSize = 12.0f;

// Indexed by the number of a TVisColor, so the order here must follow the enum: Alert is number 14
// and finds 0xFF0000.
constexpr uint32_t kColors[] = {
    0x000000, 0x008000, 0x808080, 0x0000FF, 0xD3D3D3, 0x805050, 0xA00000, 0xFFFFFF,
    0xC00000, 0xA52A2A, 0xA0A0A0, 0x202020, 0x0000FF, 0x008000, 0xFF0000, 0xE0E0FF,
};

// Indexed by an item's kind number. If kKindCount grows without a new entry here, the missing one
// becomes zero, which is Black.
constexpr TVisColor kKindColors[kKindCount] = {
    TVisColor::FunctionKind, TVisColor::DefineKind, TVisColor::FunctionKind, TVisColor::OperatorKind,
    TVisColor::VarKind,      TVisColor::ConstKind,  TVisColor::ArrayKind,    TVisColor::SequenceKind,
    TVisColor::Black,        TVisColor::SequenceKind,
};

// The comparisons include the edges, so boxes that merely touch count as overlapping: one ending
// at 10 meets one starting at 10.
bool Overlaps(const TRectF& a, const TRectF& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

uint32_t ColorRgb(TVisColor color) { return kColors[static_cast<int>(color)]; }

// A kind beyond the table gets the sequence colour instead of an index past the end.
TVisColor KindColor(uint32_t kind) {
  return kind < kKindCount ? kKindColors[kind] : TVisColor::SequenceKind;
}

TVisLayout::TVisLayout(TVisStructure& panel, TTextMeasurer& measurer)
    : Panel(panel), Measurer(measurer) {}

// Wraps at the panel's present size. Since that size is part of the key, a resized panel measures
// the text anew, while items keep the record they already hold.
TTextRef TVisLayout::Text(const std::string& text, TVisFont font) {
  return Text(text, font, Panel.Width, Panel.Height);
}

TTextRef TVisLayout::Text(const std::string& text, TVisFont font, float maxWidth,
                          float maxHeight) {
  // An empty text still takes the height of one line.
  const std::string& shown = text.empty() ? std::string(" ") : text;
  // Width and height are compared exactly, so one text asked for at widths 300 and 301 has two
  // records.
  TKey key{shown, font, maxWidth, maxHeight};
  auto found = Measured.find(key);
  if (found != Measured.end()) return found->second;
  auto measured = std::make_shared<TMeasuredText>();
  measured->Text = shown;
  measured->Font = font;
  measured->MaxWidth = maxWidth;
  measured->MaxHeight = maxHeight;
  const TTextSize size = Measurer.Measure(shown, font, maxWidth, maxHeight);
  measured->Width = size.Width;
  measured->Height = size.Height;
  // Stored after Measure has returned, so a measurer that throws leaves no half-filled record in
  // the cache.
  Measured.emplace(std::move(key), measured);
  // The record just made survives this pruning, because the local pointer is a second owner beside
  // the map.
  if (Measured.size() > PruneAt) PruneTexts();
  return measured;
}

// The pointer kept in KindLabels is an owner of its own, so pruning passes these labels by and the
// returned reference stays valid. Unknown kinds get the placeholder's label.
const TMeasuredText& TVisLayout::KindLabelText(uint32_t kind) {
  if (kind >= kKindCount) kind = dkPlaceholder;
  if (KindLabels[kind] == nullptr) KindLabels[kind] = Text(KindLabel(kind), TVisFont::Normal);
  return *KindLabels[kind];
}

// A use count of 1 means that the map alone holds the record. The next limit is twice the
// survivors but at least 4096: 1000 kept give 4096, 3000 kept give 6000. Without the doubling, a
// cache full of texts in use would be scanned again at each insertion.
void TVisLayout::PruneTexts() {
  std::erase_if(Measured, [](const auto& entry) { return entry.second.use_count() == 1; });
  PruneAt = std::max<size_t>(4096, Measured.size() * 2);
}

// ---- Items ----

// DrawItem recurses once per level of the tree (down to the parser's deepest), so it keeps its
// own frame small: every part that is not on the way down lives in a helper of its own.
void TVisLayout::DrawItem(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged,
                          bool unconnected) {
  // Depth counts the open calls; when it reaches a multiple of kLevelsPerStack, the rest of that
  // subtree runs through RunOnFreshStack. The lambda captures by reference and fills r, so it has
  // to finish before that call returns.
  if (++Depth % kLevelsPerStack == 0) {
    RunOnFreshStack([&] { DrawItemHere(item, r, measureOnly, dragged, unconnected); });
  } else {
    DrawItemHere(item, r, measureOnly, dragged, unconnected);
  }
  // DrawItemHere's early returns still come back through here, so siblings start from the same
  // depth.
  --Depth;
}

void TVisLayout::DrawItemHere(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged,
                              bool unconnected) {
  // DrawAnimated measures the item through DrawItem with measureOnly set, which fails this test
  // and so keeps it from entering itself again. Once the time is up it returns false and the box
  // is drawn as usual below.
  if (&item == Panel.AnimItem && !measureOnly && !dragged && !unconnected &&
      DrawAnimated(item, r)) {
    return;
  }
  // SkipHidden's own probe is a measuring pass, for which Draws is false, so it does not come back
  // here.
  if (Culling && Draws(measureOnly) && SkipHidden(item, r, dragged, unconnected)) {
    return;
  }
  // Painted before the box so that the contents land on top. The new size is not known yet, hence
  // the rectangle of the previous layout and the LaidOut test.
  if (&item == Panel.InsertTarget && item.LaidOut && Draws(measureOnly)) {
    Canvas->FillRect(item.Rect, TVisColor::Highlight);
  }
  // Kinds numbered from dkPlaceholder up are bare slots: they get no comments, label bar or frame.
  if (item.Kind >= dkPlaceholder) {
    DrawPlaceholder(item, r, measureOnly, dragged);
    return;
  }
  TRectF content = BeginBox(item, r, measureOnly);
  switch (item.Kind) {
    case dkFunction:
    case dkUserCall:
      if (dynamic_cast<TNull*>(item.Atom) == nullptr) {
        DrawFunctionContent(item, content, measureOnly, dragged);
      } else {
        // An empty call has no content. Raising the bottom by the margin cancels the one EndBox
        // adds: a content top of 40 gives 35 here and a box bottom of 40 again, if no comments
        // follow.
        content.Right = content.Left;
        content.Bottom = content.Top - kMargin;
      }
      break;
    case dkDefine:
      DrawDefineContent(item, content, measureOnly, dragged);
      break;
    case dkOperator:
      DrawOperatorContent(item, content, measureOnly, dragged);
      break;
    case dkVariable:
      DrawVariableContent(item, content, measureOnly);
      break;
    case dkConstant:
      DrawConstantContent(item, content, measureOnly);
      break;
    case dkArray:
      DrawArrayContent(item, content, measureOnly, dragged);
      break;
    case dkSequence:
      DrawSequenceContent(item, content, measureOnly, dragged);
      break;
    case dkTerm:
      DrawTermContent(item, content, measureOnly);
      break;
    default:
      break;
  }
  EndBox(item, r, content, measureOnly, unconnected);
}

// Grows the box in a straight line from AnimStartSize to its full size: from width 20 to 100, half
// way through the time, it is 60 wide. The parent receives this in-between size, so neighbours
// move along, while item.Rect already holds the full one. Until the time is over just the frame is
// painted.
bool TVisLayout::DrawAnimated(TDisplayItem& item, TRectF& r) {
  const uint32_t t = Panel.Elapsed();
  if (t > kAnimationMs) return false;
  // The full size first (it also gives the subtree its rectangles), then the box in between.
  TRectF full = r;
  DrawItem(item, full, true, false, false);
  const float w = full.Width(), h = full.Height();
  const TPointF from = Panel.AnimStartSize;
  r.Right = r.Left + from.X + t * (w - from.X) / kAnimationMs;
  r.Bottom = r.Top + from.Y + t * (h - from.Y) / kAnimationMs;
  if (Canvas != nullptr) DrawFrame(item, r, false);
  return true;
}

bool TVisLayout::SkipHidden(TDisplayItem& item, TRectF& r, bool dragged, bool unconnected) {
  // Boxes that lie wholly outside the panel are laid out without drawing; they are drawn after
  // all when the fresh layout shows them inside. A box not laid out yet is outside when it
  // starts beyond the panel's right or lower edge (boxes grow to the right and down).
  const bool beyond = r.Left > Visible.Right || r.Top > Visible.Bottom;
  // A known rectangle that meets the visible area settles it at once: draw. A box starting beyond
  // the edge is measured even if its old rectangle was visible, since it may have moved.
  if (!beyond && (!item.LaidOut || Overlaps(item.Rect, Visible))) return false;
  // Works on a copy, so that r still has its entry values when the answer is false and the caller
  // goes on to draw. The measuring pass covers the whole subtree and keeps its rectangles current.
  TRectF probe = r;
  DrawItem(item, probe, true, dragged, unconnected);
  if (Overlaps(probe, Visible)) return false;
  r = probe;
  return true;
}

// Returns the content area; its left and top are final, its right and bottom are passed on from r
// for the content method to set. With r at (100, 50), no comments and a label 14 high, the label
// starts at 55 and the content at (105, 78).
TRectF TVisLayout::BeginBox(TDisplayItem& item, const TRectF& r, bool measureOnly) {
  TParserAtom* node = item.Atom;
  if (node != nullptr && node->CommentsBefore != nullptr) {
    item.CommentsBefore = static_cast<uint32_t>(node->CommentsBefore->size());
  }
  if (node != nullptr && node->CommentsAfter != nullptr) {
    item.CommentsAfter = static_cast<uint32_t>(node->CommentsAfter->size());
  }
  // Both lists go into one vector, the comments before the box first, so EndBox finds the later
  // ones from index CommentsBefore on. It is filled just while empty: whoever changes the comments
  // has to clear it for the new text to show.
  if (item.CommentLayouts.empty() && item.CommentsBefore + item.CommentsAfter > 0 &&
      node != nullptr) {
    for (auto* list : {node->CommentsBefore, node->CommentsAfter}) {
      if (list == nullptr) continue;
      for (const std::string& line : *list) item.CommentLayouts.push_back(Text(line, TVisFont::Comment));
    }
  }
  const float x0 = r.Left + kMargin;
  float y = r.Top + kMargin;
  float widest = 0.0f;
  DrawComments(item, x0, y, 0, item.CommentsBefore, hpCommentBefore, measureOnly, widest);
  // Kept in the item until EndBox: the walk between may nest deeply, and the item is the one
  // record that survives it without costing stack.
  item.LabelTop = y;
  item.CommentWidth = widest;
  const TMeasuredText& label = KindLabelText(item.Kind);
  // The label bar is 4 higher than its text, which leaves 5 of these 9 as space above the content.
  y += label.Height + 9.0f;
  return {x0, r.Right, y, r.Bottom};
}

void TVisLayout::EndBox(TDisplayItem& item, TRectF& r, const TRectF& content, bool measureOnly,
                        bool unconnected) {
  const float x0 = r.Left + kMargin;
  const float yTop = item.LabelTop;
  // An empty call shows the placeholder's label, but its bar keeps the colour of the item's kind.
  const bool nul = (item.Kind == dkFunction || item.Kind == dkUserCall) &&
                   dynamic_cast<TNull*>(item.Atom) != nullptr;
  const TMeasuredText& label = KindLabelText(nul ? dkPlaceholder : item.Kind);
  float widest = item.CommentWidth;
  float y2 = content.Bottom;
  DrawComments(item, x0, y2, item.CommentsBefore, item.CommentsAfter, hpCommentAfter, measureOnly,
               widest);
  // The widest of content, label bar and comments decides. With x0 at 105, content ending at 150,
  // a label 60 wide and a comment 90 wide, the candidates are 150, 181 and 195, and the frame ends
  // at 200.
  const float right = std::max({content.Right, x0 + 16.0f + label.Width, x0 + widest});
  if (Draws(measureOnly)) {
    const float barBottom = yTop + 4.0f + label.Height;
    const TVisColor color = KindColor(item.Kind);
    Canvas->FillRect({x0 + 12.0f, right, yTop, barBottom}, color);
    Canvas->DrawText(label, x0 + 14.0f, yTop + 2.0f, TVisColor::White);
    // Set on drawing passes alone; a box that was just measured keeps its former menu rectangle.
    item.MenuRect = {x0 - 2.0f, x0 + 12.0f, yTop, barBottom};
    TVisColor lines = color;
    if (Panel.HitPart == hpMenuBox && &item == Panel.HoverItem) {
      Canvas->FillRect(item.MenuRect, color);
      Canvas->DrawRect(item.MenuRect, TVisColor::Black, 1.0f);
      lines = TVisColor::White;
    }
    // Splits the bar's height into sevenths and puts the three strokes of the menu sign at the
    // first, third and fifth, one unit lower: a bar 21 high has them at 4, 10 and 16.
    const float q = (4.0f + label.Height) / 7.0f;
    for (float at : {q + 1.0f, 3.0f * q + 1.0f, 5.0f * q + 1.0f}) {
      Canvas->DrawLine(x0, yTop + at, x0 + 10.0f, yTop + at, lines, 2.0f, false);
    }
  }
  r.Right = right + kMargin;
  r.Bottom = y2 + kMargin;
  if (Draws(measureOnly)) DrawFrame(item, r, unconnected);
  // Stored on measuring passes as well, which is what lets SkipHidden and DrawAnimated refresh
  // positions without painting.
  item.Rect = r;
  item.LaidOut = true;
}

void TVisLayout::DrawPlaceholder(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged) {
  r.Right = r.Left + kPlaceholderSize;
  r.Bottom = r.Top + kPlaceholderSize;
  if (Draws(measureOnly)) {
    TVisColor box = TVisColor::Frame;
    TVisColor centre = TVisColor::Black;
    TDisplayItem* moving = Panel.DraggedItem();
    // The slot under the drag is red when the drop is refused. Otherwise it is black, with lines
    // joining its corners to those of the dragged box, provided that box has a rectangle from an
    // earlier layout.
    if (&item == Panel.DropTarget && &item != moving) {
      if (!Panel.DropAllowed) {
        box = TVisColor::Alert;
        centre = TVisColor::White;
      } else {
        box = TVisColor::Black;
        centre = TVisColor::Frame;
        if (moving != nullptr && moving->LaidOut) {
          const TRectF& m = moving->Rect;
          Canvas->DrawLine(m.Left, m.Top, r.Left, r.Top, TVisColor::Hover, 1.0f, false);
          Canvas->DrawLine(m.Left, m.Bottom, r.Left, r.Bottom, TVisColor::Hover, 1.0f, false);
          Canvas->DrawLine(m.Right, m.Bottom, r.Right, r.Bottom, TVisColor::Hover, 1.0f, false);
          Canvas->DrawLine(m.Right, m.Top, r.Right, r.Top, TVisColor::Hover, 1.0f, false);
        }
      }
    }
    Canvas->FillRect(r, box);
    Canvas->FillRect({r.Left + 5.0f, r.Left + 15.0f, r.Top + 5.0f, r.Top + 15.0f}, centre);
    // The content methods hand the dragged flag down, so slots inside the dragged box do not
    // become targets. Slots that were merely measured, such as those in hidden boxes, are left out
    // too.
    if (!dragged) Panel.DropTargets.push_back(&item);
  }
  item.Rect = r;
  item.LaidOut = true;
}

// Draws count lines from layout index first on and moves y below them. Lines are numbered within
// their own group: with two comments before the box, HitLine 0 of the group after it is layout 2.
void TVisLayout::DrawComments(TDisplayItem& item, float x, float& y, uint32_t first,
                              uint32_t count, int hotPart, bool measureOnly, float& widest) {
  for (uint32_t i = 0; i < count; ++i) {
    // The counts are refreshed on each pass but the layouts are not, so the counts may run ahead
    // of them.
    if (first + i >= item.CommentLayouts.size()) break;
    const TMeasuredText& line = *item.CommentLayouts[first + i];
    widest = std::max(widest, line.Width);
    if (Draws(measureOnly)) {
      const bool hot = &item == Panel.HoverItem && Panel.HitPart == hotPart &&
                       Panel.HitLine == static_cast<int>(i);
      if (hot) Canvas->FillRect({x, x + line.Width, y, y + line.Height}, TVisColor::Comment);
      Canvas->DrawText(line, x, y, hot ? TVisColor::White : TVisColor::Comment);
    }
    y += line.Height;
  }
}

void TVisLayout::DrawFrame(TDisplayItem& item, const TRectF& box, bool unconnected) {
  if (Canvas == nullptr) return;
  if (Panel.MouseMode == mmPressed && &item == Panel.HoverItem) {
    // The held box leans toward the mouse until the drag starts.
    const float s = static_cast<float>(Panel.View.M11);
    const float ox = static_cast<float>(Panel.DragOffset.X) / s;
    const float oy = static_cast<float>(Panel.DragOffset.Y) / s;
    const TPointF path[] = {{box.Left, box.Top},
                            {box.Left + ox, box.Bottom + oy},
                            {box.Right + ox, box.Bottom + oy},
                            {box.Right + ox, box.Top + oy}};
    Canvas->DrawPolygon(path, TVisColor::Shadow, 2.0f, 2.0f, 2.0f);
    Canvas->DrawPolygon(path, TVisColor::Hover, 2.0f, 0.0f, 0.0f);
    return;
  }
  TVisColor color = TVisColor::Frame;
  float width = 2.0f;
  // The order sets the priority: a hovered box shows the hover colour even when it is unconnected.
  if (&item == Panel.HoverItem) {
    color = TVisColor::Hover;
  } else if (&item == Panel.InsertTarget) {
    color = TVisColor::Hover;
    width = 4.0f;
  } else if (unconnected) {
    color = TVisColor::Alert;
  }
  // The shadow goes first so that the frame covers it where they cross.
  Canvas->DrawRect({box.Left + 2.0f, box.Right + 2.0f, box.Top + 2.0f, box.Bottom + 2.0f},
                   TVisColor::Shadow, width);
  Canvas->DrawRect(box, color, width);
}

// ---- Contents ----

// A row of parameter boxes from labelX on, one per label from LabelLayouts[first]; children hang
// below them when boxes is given.
void TVisLayout::DrawParameterBoxes(TDisplayItem& item, float, float y, size_t first,
                                    bool measureOnly, float& labelX, float& right,
                                    std::vector<TRectF>* boxes) {
  // Callers pass 1 as first, because layout 0 holds the name. On return labelX lies 10 beyond the
  // last box.
  for (size_t k = first; k < item.LabelLayouts.size(); ++k) {
    const TMeasuredText& label = *item.LabelLayouts[k];
    const TRectF box{labelX, labelX + label.Width + 4.0f, y, y + label.Height + 4.0f};
    if (Draws(measureOnly)) {
      Canvas->DrawRect(box, TVisColor::Black, 1.0f);
      Canvas->DrawText(label, labelX + 2.0f, y + 2.0f, TVisColor::Black);
    }
    right = std::max(right, box.Right);
    labelX = box.Right + 10.0f;
    if (boxes != nullptr) boxes->push_back(box);
  }
}

void TVisLayout::DrawFunctionContent(TDisplayItem& item, TRectF& r, bool measureOnly,
                                     bool dragged) {
  auto* node = dynamic_cast<TFunction*>(item.Atom);
  TFunctionCreatorBase* creator = node != nullptr ? CreatorOf(node) : nullptr;
  // Children, argument names and label boxes are paired by index below, so their counts have to
  // agree.
  if (creator == nullptr || item.ChildCount != static_cast<uint32_t>(creator->ArgCount) ||
      (creator->ArgCount > 0 && creator->ArgNames == nullptr)) {
    return;
  }
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(Text(node->Name != nullptr ? node->Name : "", TVisFont::Bold));
    const char* kinds = creator->ArgKinds;
    bool ended = kinds == nullptr;
    for (int k = 0; k < creator->ArgCount; ++k) {
      // Once the terminator is met, ended stays true and nothing behind it is read. The letter n
      // and arguments without a letter get the normal font, others bold: "nx" with three arguments
      // gives normal, bold, normal.
      if (!ended && kinds[k] == '\0') ended = true;
      const bool output = !ended && kinds[k] != 'n';
      const char* name = creator->ArgNames[k];
      item.LabelLayouts.push_back(
          Text(name != nullptr ? name : "", output ? TVisFont::Bold : TVisFont::Normal));
    }
  }
  const float x = r.Left, y = r.Top;
  const TMeasuredText& name = *item.LabelLayouts[0];
  if (Draws(measureOnly)) Canvas->DrawText(name, x, y + 2.0f, TVisColor::Black);
  // The 25 units under the name leave room for the parameter boxes and the dashed lines to the
  // children.
  const float childTop = y + name.Height + 25.0f;
  float labelX = x + name.Width + 10.0f;
  float right = x + name.Width;
  float bottom = y + name.Height;
  std::vector<TRectF> boxes;
  boxes.reserve(item.ChildCount);
  // Runs before the children because their connecting lines start from the boxes collected here.
  DrawParameterBoxes(item, x, y, 1, measureOnly, labelX, right, &boxes);
  float childX = x;
  for (uint32_t k = 0; k < item.ChildCount && k < boxes.size(); ++k) {
    TRectF c{childX, childX, childTop, childTop};
    DrawItem(item.Children[k], c, measureOnly, dragged, false);
    right = std::max(right, c.Right);
    bottom = std::max(bottom, c.Bottom);
    if (Draws(measureOnly)) {
      const TRectF& box = boxes[k];
      Canvas->DrawLine((box.Left + box.Right) / 2.0f, box.Bottom, (c.Left + c.Right) / 2.0f,
                       childTop, TVisColor::Black, 1.0f, true);
    }
    // The next child starts 10 to the right of where this one ended: widths of 40 and 60 from x =
    // 0 take up 0 to 40 and 50 to 110.
    childX = c.Right + 10.0f;
  }
  r.Right = right;
  r.Bottom = bottom;
}

void TVisLayout::DrawDefineContent(TDisplayItem& item, TRectF& r, bool measureOnly,
                                   bool dragged) {
  auto* def = dynamic_cast<TFunctionDef*>(item.Atom);
  // A definition without parameters has its (empty) list of names too, so its body shows.
  if (def == nullptr || item.ChildCount != 1 || def->Creator == nullptr ||
      (def->Creator->ArgCount > 0 && def->Creator->ArgNames == nullptr)) {
    return;
  }
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(Text(def->Name, TVisFont::Bold));
    for (int k = 0; k < def->Creator->ArgCount; ++k) {
      const char* name = def->Creator->ArgNames[k];
      item.LabelLayouts.push_back(Text(name != nullptr ? name : "", TVisFont::Normal));
    }
  }
  const float x = r.Left, y = r.Top;
  const TMeasuredText& name = *item.LabelLayouts[0];
  if (Draws(measureOnly)) Canvas->DrawText(name, x, y + 2.0f, TVisColor::Black);
  float labelX = x + name.Width + 10.0f;
  float right = x + name.Width;
  float boxesRight = right;
  DrawParameterBoxes(item, x, y, 1, measureOnly, labelX, boxesRight, nullptr);
  // Takes back the gap of 10 after the last parameter box and adds 1 for its outline: a box ending
  // at 90 leaves labelX at 100 and gives 91.
  if (item.LabelLayouts.size() > 1) right = std::max(right, labelX - 10.0f + 1.0f);
  TRectF c{x, x, y + name.Height + 9.0f, y + name.Height + 9.0f};
  DrawItem(item.Children[0], c, measureOnly, dragged, false);
  r.Right = std::max(right, c.Right);
  r.Bottom = c.Bottom;
}

void TVisLayout::DrawOperatorContent(TDisplayItem& item, TRectF& r, bool measureOnly,
                                     bool dragged) {
  auto* node = dynamic_cast<TFunction*>(item.Atom);
  if (node == nullptr || item.ChildCount != 2) return;
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(Text(node->Name != nullptr ? node->Name : "", TVisFont::Operator));
  }
  const TMeasuredText& symbol = *item.LabelLayouts[0];
  const float x = r.Left, y = r.Top;
  // One position record for both operands keeps this frame small on deep operator chains.
  TRectF c{x, x, y, y};
  DrawItem(item.Children[0], c, measureOnly, dragged, false);
  // Saved here because c is reused for the second operand.
  const float leftRight = c.Right, leftBottom = c.Bottom;
  // Leaves 5 on both sides of the symbol: a left operand ending at 50 and a symbol 8 wide put the
  // symbol at 55 and the right operand at 68.
  const float x2 = leftRight + 10.0f + symbol.Width;
  c = {x2, x2, y, y};
  DrawItem(item.Children[1], c, measureOnly, dragged, false);
  if (Draws(measureOnly)) {
    // Centres the symbol on the shorter operand, but not above the top edge. With y = 0, bottoms
    // at 40 and 60 and a symbol 10 high, it starts at 15.
    const float sy =
        std::max(y, y + (std::min(leftBottom, c.Bottom) - y) / 2.0f - symbol.Height / 2.0f);
    Canvas->DrawText(symbol, leftRight + 5.0f, sy, TVisColor::Black);
  }
  r.Right = c.Right;
  r.Bottom = std::max(leftBottom, c.Bottom);
}

namespace {

// One text drawn at the content's top left; the extent is its size.
void DrawSingleText(TVisCanvas* canvas, const TMeasuredText& text, TRectF& r) {
  // Callers pass null when the pass must not paint; the extent is set either way.
  if (canvas != nullptr) canvas->DrawText(text, r.Left, r.Top, TVisColor::Black);
  r.Right = r.Left + text.Width;
  r.Bottom = r.Top + text.Height;
}

}  // namespace

void TVisLayout::DrawVariableContent(TDisplayItem& item, TRectF& r, bool measureOnly) {
  auto* node = dynamic_cast<TOperand*>(item.Atom);
  if (node == nullptr) return;
  // The text is taken over once, so a changed name shows after LabelLayouts has been emptied.
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(
        Text(node->Name.empty() ? std::string("VarName") : node->Name, TVisFont::Normal));
  }
  DrawSingleText(Draws(measureOnly) ? Canvas : nullptr, *item.LabelLayouts[0], r);
}

void TVisLayout::DrawConstantContent(TDisplayItem& item, TRectF& r, bool measureOnly) {
  auto* node = dynamic_cast<TConstOperand*>(item.Atom);
  if (node == nullptr) return;
  if (item.LabelLayouts.empty()) item.LabelLayouts.push_back(Text(node->GetText(), TVisFont::Normal));
  DrawSingleText(Draws(measureOnly) ? Canvas : nullptr, *item.LabelLayouts[0], r);
}

// Shows the whole atom as a single text, whatever its inner structure, so it has no children to
// lay out.
void TVisLayout::DrawTermContent(TDisplayItem& item, TRectF& r, bool measureOnly) {
  if (item.Atom == nullptr) return;
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(Text(ProgramText(item.Atom), TVisFont::Normal));
  }
  DrawSingleText(Draws(measureOnly) ? Canvas : nullptr, *item.LabelLayouts[0], r);
}

void TVisLayout::DrawArrayContent(TDisplayItem& item, TRectF& r, bool measureOnly, bool dragged) {
  auto* node = dynamic_cast<TOpArray*>(item.Atom);
  if (node == nullptr || item.ChildCount != 1) return;
  if (item.LabelLayouts.empty()) {
    item.LabelLayouts.push_back(Text(node->Name + "[", TVisFont::Normal));
    item.LabelLayouts.push_back(Text("]", TVisFont::Normal));
  }
  const TMeasuredText& name = *item.LabelLayouts[0];
  const TMeasuredText& bracket = *item.LabelLayouts[1];
  const float x = r.Left, y = r.Top;
  // The index box comes first, since the height it returns decides where the name and brackets go.
  TRectF c{x + name.Width + 2.0f, 0, y, y};
  c.Right = c.Left;
  DrawItem(item.Children[0], c, measureOnly, dragged, false);
  if (Draws(measureOnly)) {
    // Half the index box's height, counted from y: a box from 100 to 140 gives 20, so a text 16
    // high starts at 112.
    const float middle = (c.Bottom - y) / 2.0f;
    Canvas->DrawText(name, x, y + middle - name.Height / 2.0f, TVisColor::Black);
    Canvas->DrawText(bracket, c.Right + 2.0f, y + middle - bracket.Height / 2.0f,
                     TVisColor::Black);
  }
  r.Right = c.Right + bracket.Width;
  r.Bottom = c.Bottom;
}

// Stacks the statements with a plus marker before, between and after them. A marker's number is
// its place in the vector, and MarkerAction counts in the same order, so both must change
// together. For three slots with the second empty: 0 front, 1 plus after the first, 2 minus, 3
// plus after the second, 4 end.
void TVisLayout::DrawSequenceContent(TDisplayItem& item, TRectF& r, bool measureOnly,
                                     bool dragged) {
  const int hot = &item == Panel.HoverItem && Panel.HitPart == hpMarker ? Panel.HitMarker : -1;
  std::vector<TRectF> markers;
  // Room for the worst case: n slots have n + 1 plus markers and at most n minus markers.
  markers.reserve(2 * item.ChildCount + 2);
  auto marker = [&](bool plus, float left, float top) {
    const bool isHot = static_cast<int>(markers.size()) == hot;
    markers.push_back(plus ? DrawPlusMarker(measureOnly, left, top, isHot)
                           : DrawMinusMarker(measureOnly, left, top, isHot));
  };
  const float x = r.Left;
  marker(true, x, r.Top);
  float top = r.Top + 20.0f;
  float widest = x;
  float bottom = r.Top + kMarkerSize;
  for (uint32_t k = 0; k < item.ChildCount; ++k) {
    TDisplayItem& child = item.Children[k];
    TRectF c{x, x, top, top};
    DrawItem(child, c, measureOnly, dragged, false);
    // Two slots are the least a sequence keeps, so minus markers appear from three slots on, as
    // RemovePlaceholder requires.
    if (item.ChildCount > 2 && child.IsPlaceholder()) marker(false, c.Right + 2.0f, c.Top + 2.0f);
    widest = std::max(widest, c.Right);
    bottom = c.Bottom;
    if (k + 1 < item.ChildCount) {
      if (Draws(measureOnly)) {
        Canvas->DrawLine(x + 4.0f, c.Bottom, x + 4.0f, c.Bottom + 24.0f, TVisColor::Black, 1.0f,
                         true);
      }
      // The marker, 12 high, sits in the middle of the gap of 24, with 6 above and 6 below.
      marker(true, x + 8.0f, c.Bottom + 6.0f);
      top = c.Bottom + 24.0f;
    }
  }
  marker(true, x, bottom + 8.0f);
  r.Right = widest;
  // Covers the end marker: 8 above it, 12 for itself and 2 below.
  r.Bottom = bottom + 22.0f;
  item.Markers = std::move(markers);
}

TRectF TVisLayout::DrawPlusMarker(bool measureOnly, float left, float top, bool hot) {
  const TRectF box{left, left + kMarkerSize, top, top + kMarkerSize};
  DrawMarker(measureOnly, box, hot, true);
  return box;
}

TRectF TVisLayout::DrawMinusMarker(bool measureOnly, float left, float top, bool hot) {
  const TRectF box{left, left + kMarkerSize, top, top + kMarkerSize};
  DrawMarker(measureOnly, box, hot, false);
  return box;
}

// A hot marker is inverted, a white sign on black; the plus is the minus stroke with an upright
// one added.
void TVisLayout::DrawMarker(bool measureOnly, const TRectF& box, bool hot, bool plus) {
  if (!Draws(measureOnly)) return;
  const TVisColor sign = hot ? TVisColor::White : TVisColor::Black;
  if (hot) {
    Canvas->FillRect(box, TVisColor::Black);
  } else {
    Canvas->FillRect(box, TVisColor::White);
    Canvas->DrawRect(box, TVisColor::Black, 1.0f);
  }
  const float l = box.Left, t = box.Top;
  Canvas->DrawLine(l + 2.0f, t + 6.0f, l + 10.0f, t + 6.0f, sign, 1.0f, false);
  if (plus) Canvas->DrawLine(l + 6.0f, t + 2.0f, l + 6.0f, t + 10.0f, sign, 1.0f, false);
}

}  // namespace visual
