/*
 * Works on the tree of boxes that mirrors a program tree: moving and clearing records, checking
 * what fits a slot, collecting names and finding items. The queries recurse through Kids(), and
 * parents are found by searching from a top item, since a box holds no link upwards. Nodes are
 * only read here, never created or freed, so a change to the boxes reaches the program only when
 * the panel stores the nodes. The default letters are the one state kept between calls.
 */
#include "visual/Visitems.h"

#include "interpreter/Functions.h"
#include "interpreter/Operators.h"
#include "interpreter/Userfunc.h"

namespace visual {

using namespace TolvoParser;

namespace {

// Indexed by TDisplayItemKind, so the order must follow that enum.
constexpr const char* kKindLabels[kKindCount] = {"Function", "Define", "Function", "Operator", "Var",
                                                 "Const",    "Array",  "Sequence", "Term",     "Nul"};

bool IsNameChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' ||
         c == '.' || c == '_';
}

char DefaultLetter = 'a';
char LastLetter = 'a';

}  // namespace

const char* KindLabel(uint32_t kind) {
  return kind < kKindCount ? kKindLabels[kind] : kKindLabels[dkPlaceholder];
}

void TDisplayItem::Clear() {
  // Simple, Rect and MenuRect keep their old values.
  Children.reset();
  ChildCount = 0;
  LabelLayouts.clear();
  CommentLayouts.clear();
  Markers.clear();
  CommentsBefore = 0;
  CommentsAfter = 0;
  LaidOut = false;
  Kind = dkPlaceholder;
}

void TDisplayItem::MakeChildren(uint32_t count) {
  Children.reset(count > 0 ? new TDisplayItem[count] : nullptr);
  ChildCount = count;
}

// The child array changes hands as a whole, so pointers to children stay valid while pointers to
// this item now see an empty placeholder. Atom is nulled separately because Clear leaves it.
void TDisplayItem::MoveTo(TDisplayItem& destination) {
  destination.Kind = Kind;
  destination.Atom = Atom;
  destination.ChildCount = ChildCount;
  destination.CommentsBefore = CommentsBefore;
  destination.CommentsAfter = CommentsAfter;
  destination.LaidOut = LaidOut;
  destination.Simple = Simple;
  destination.Rect = Rect;
  destination.MenuRect = MenuRect;
  destination.Markers = std::move(Markers);
  destination.LabelLayouts = std::move(LabelLayouts);
  destination.Children = std::move(Children);
  destination.CommentLayouts = std::move(CommentLayouts);
  destination.LabelTop = LabelTop;
  destination.CommentWidth = CommentWidth;
  Atom = nullptr;
  Clear();
}

TFunctionCreatorBase* CreatorOf(TFunction* node) {
  // Neither node nor a call's Definition may be null here.
  if (auto* call = dynamic_cast<TFunctionCall*>(node)) return call->Definition->Creator;
  return node->Creator;
}

const char* ArgKindsOf(TFunction* node) {
  if (auto* op = dynamic_cast<TOpFunction*>(node)) return op->GetArgKinds();
  TFunctionCreatorBase* creator = CreatorOf(node);
  return creator != nullptr ? creator->ArgKinds : nullptr;
}

bool ArgKindAccepts(char kind, const TDisplayItem& candidate) {
  if (kind == 'a') return candidate.Kind == dkArray;
  if (kind == 'v') return candidate.Kind == dkArray || candidate.Kind == dkVariable;
  return true;
}

bool TDisplayItem::AcceptsChild(const TDisplayItem& candidate, uint32_t index) const {
  if (Kind != dkFunction && Kind != dkUserCall && Kind != dkOperator) return true;
  auto* node = dynamic_cast<TFunction*>(Atom);
  if (node == nullptr) return true;
  const char* kinds = ArgKindsOf(node);
  if (kinds == nullptr) return true;
  // A kinds text shorter than the slot index says nothing about that slot.
  for (uint32_t i = 0; i < index; ++i) {
    if (kinds[i] == '\0') return true;
  }
  // With kinds "va", slot 3 has already returned true at the terminator, and slot 2 reads the
  // terminator itself, which ArgKindAccepts also lets through.
  return ArgKindAccepts(kinds[index], candidate);
}

void TDisplayItem::CollapseSimpleTerms() {
  // Stopping at the first match going down makes the outermost subtree win. Simple leaves keep
  // their kind, and Atom stays with the new term.
  if (Simple && ChildCount > 0 && Kind != dkTerm) {
    Kind = dkTerm;
    Children.reset();
    ChildCount = 0;
    LabelLayouts.clear();
    return;
  }
  for (TDisplayItem& child : Kids()) child.CollapseSimpleTerms();
}

bool TDisplayItem::CollectDefinedNames(std::set<std::string>& names) const {
  bool found = false;
  if (Kind == dkDefine) {
    if (auto* def = dynamic_cast<TFunctionDef*>(Atom)) {
      names.insert(def->Name);
      found = true;
    }
  }
  // The recursive call stands left of the || so that it runs even once found is true; swapped,
  // later names would be missed.
  for (const TDisplayItem& child : Kids()) found = child.CollectDefinedNames(names) || found;
  return found;
}

void TDisplayItem::CollectCalledNames(std::set<std::string>& names) const {
  if (Kind == dkUserCall) {
    if (auto* call = dynamic_cast<TFunctionCall*>(Atom)) names.insert(call->NameCopy);
  }
  for (const TDisplayItem& child : Kids()) child.CollectCalledNames(names);
}

std::string MakeIdentifier(const std::string& text) {
  std::string name = text;
  for (char& c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) c = '_';
  }
  // The first character is overwritten, not prefixed: "2x y" becomes "_x_y".
  if (!name.empty() && (name[0] == '.' || (name[0] >= '0' && name[0] <= '9'))) name[0] = '_';
  return name;
}

std::string NextDefaultName() {
  // Saved before advancing, so LastDefaultName repeats the letter returned here.
  LastLetter = DefaultLetter;
  DefaultLetter = DefaultLetter == 'z' ? 'a' : static_cast<char>(DefaultLetter + 1);
  return std::string(1, LastLetter);
}

std::string LastDefaultName() { return std::string(1, LastLetter); }

double VectorLength(TPointD p) { return std::sqrt(p.X * p.X + p.Y * p.Y); }

TRectF OffsetRectF(const TRectF& rect, TPointD by) {
  return {static_cast<float>(rect.Left + by.X), static_cast<float>(rect.Right + by.X),
          static_cast<float>(rect.Top + by.Y), static_cast<float>(rect.Bottom + by.Y)};
}

TDisplayItem* FindParentItem(const TDisplayItem* sought, TDisplayItem* top, uint32_t* slot) {
  if (top == nullptr || sought == nullptr) return nullptr;
  if (sought == top) return top;
  // Direct children are checked before descending, so the recursion never gets sought as its top,
  // and a result equal to sought can only mean the outermost top.
  for (uint32_t i = 0; i < top->ChildCount; ++i) {
    if (&top->Children[i] == sought) {
      if (slot != nullptr) *slot = i;
      return top;
    }
  }
  for (TDisplayItem& child : top->Kids()) {
    if (child.ChildCount == 0) continue;
    if (TDisplayItem* parent = FindParentItem(sought, &child, slot)) return parent;
  }
  return nullptr;
}

TDisplayItem* FindItemByAtom(TDisplayItem* top, const TParserAtom* atom) {
  if (top == nullptr) return nullptr;
  // A null atom matches the first item without a node.
  if (top->Atom == atom) return top;
  for (TDisplayItem& child : top->Kids()) {
    if (TDisplayItem* found = FindItemByAtom(&child, atom)) return found;
  }
  return nullptr;
}

bool IsComplete(const TDisplayItem* item) {
  // One empty slot at any depth makes the whole tree incomplete, which keeps Commit from writing
  // the program text.
  if (item == nullptr || item->Kind == dkPlaceholder) return false;
  for (const TDisplayItem& child : item->Kids()) {
    if (!IsComplete(&child)) return false;
  }
  return true;
}

}  // namespace visual
