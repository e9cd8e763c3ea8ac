// The boxes' context menu, the slot edits of a statement sequence and its markers, and the
// double click that hands a box to its edit.
#include <algorithm>
#include <unordered_set>

#include "interpreter/Sequence.h"
#include "visual/Visstructure.h"

namespace visual {

using namespace TolvoParser;

// No item means no menu entries at all. Kinds without entries of their own start with the
// separator.
std::vector<TMenuEntry> TVisStructure::ContextMenuEntries(const TDisplayItem* item) const {
  std::vector<TMenuEntry> entries;
  if (item == nullptr) return entries;
  switch (item->Kind) {
    case dkDefine:
    case dkVariable:
    case dkArray:
      entries.push_back({"Edit Name...", TMenuAction::EditName});
      break;
    case dkConstant:
      entries.push_back({"Edit Value...", TMenuAction::EditValue});
      break;
    case dkSequence:
      entries.push_back({"Add Placeholder at Front", TMenuAction::AddPlaceholderFront});
      entries.push_back({"Add 5 Placeholders at Front", TMenuAction::AddFivePlaceholdersFront});
      entries.push_back({"Add Placeholder at End", TMenuAction::AddPlaceholderEnd});
      entries.push_back({"Add 5 Placeholders at End", TMenuAction::AddFivePlaceholdersEnd});
      entries.push_back({"Remove unused placeholders", TMenuAction::RemoveUnusedPlaceholders});
      break;
    default:
      break;
  }
  entries.push_back({"-", TMenuAction::Separator});
  entries.push_back({"Add Comment Before...", TMenuAction::AddCommentBefore});
  entries.push_back({"Add Comment After...", TMenuAction::AddCommentAfter});
  entries.push_back({"-", TMenuAction::Separator});
  entries.push_back({"Delete", TMenuAction::Delete});
  return entries;
}

void TVisStructure::ShowContextMenu(TDisplayItem* item, double x, double y) {
  if (item == nullptr) return;
  // The host is told just the position, so the item is remembered here for RunMenuAction, which
  // receives nothing but the action.
  ContextItem = item;
  Host.ShowContextMenu(x, y);
}

void TVisStructure::RunMenuAction(TMenuAction action) {
  // The item may have gone while the menu was open (a commit rebuilt the tree).
  TDisplayItem* item = ContextItem;
  if (item == nullptr || ReadOnly) return;
  switch (action) {
    case TMenuAction::Separator:
      break;
    case TMenuAction::EditName:
      // The kind is tested again, so an action that does not suit the item does nothing.
      if (Edits != nullptr &&
          (item->Kind == dkDefine || item->Kind == dkVariable || item->Kind == dkArray)) {
        Edits->EditItem(*item, LastMouse);
      }
      break;
    case TMenuAction::EditValue:
      if (Edits != nullptr && item->Kind == dkConstant) Edits->EditItem(*item, LastMouse);
      break;
    case TMenuAction::AddPlaceholderFront:
      AddPlaceholdersFront(*item, 1);
      break;
    case TMenuAction::AddFivePlaceholdersFront:
      AddPlaceholdersFront(*item, 5);
      break;
    case TMenuAction::AddPlaceholderEnd:
      AddPlaceholdersEnd(*item, 1);
      break;
    case TMenuAction::AddFivePlaceholdersEnd:
      AddPlaceholdersEnd(*item, 5);
      break;
    case TMenuAction::RemoveUnusedPlaceholders:
      RemoveUnusedPlaceholders(*item);
      // RemoveUnusedPlaceholders neither repaints nor commits, so both happen here. The two
      // methods that add placeholders repaint by themselves and do not commit.
      Host.Invalidate();
      Commit();
      break;
    case TMenuAction::AddCommentBefore:
    case TMenuAction::AddCommentAfter:
      if (Edits != nullptr) Edits->AddComment(*item, action == TMenuAction::AddCommentAfter);
      break;
    case TMenuAction::Delete:
      // DetachItem may give null, and then there is nothing to delete.
      if (TDisplayItem* detached = DetachItem(*item)) DeleteItem(detached);
      Host.Invalidate();
      break;
  }
}

// order: for each new slot the old slot it takes, or -1 for a new empty one.
void TVisStructure::ChangeSlots(TDisplayItem& sequence, const std::vector<int>& order) {
  // Rebuilds the node's arguments and the child records together, so that slot i means the same in
  // both. An old slot may appear once at most in order, as its record is moved out; for two slots,
  // {-1, 0, 1} puts an empty one in front.
  auto* node = dynamic_cast<TNewSep*>(sequence.Atom);
  if (sequence.Kind != dkSequence || node == nullptr) return;
  // Takes the smaller count, so an index is used just where both a child record and an argument
  // exist.
  const int old = std::min(static_cast<int>(sequence.ChildCount), node->Count);
  std::vector<TParserAtom*> args;
  args.reserve(order.size());
  for (int from : order) args.push_back(from >= 0 && from < old ? node->Args[from] : nullptr);
  // The old child records are about to go: nothing may point at them.
  std::unordered_set<const TDisplayItem*> below;
  for (TDisplayItem& child : sequence.Kids()) CollectItems(&child, below);
  ForgetReferences(below);
  node->SetArgs(std::span<TParserAtom* const>(args));
  // The old records are held here while MakeChildren sets up the new ones; those not moved across
  // go when the function ends.
  std::unique_ptr<TDisplayItem[]> children = std::move(sequence.Children);
  sequence.MakeChildren(static_cast<uint32_t>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] >= 0 && order[i] < old) children[order[i]].MoveTo(sequence.Children[i]);
  }
  // The old rectangle no longer fits, and clearing the flag keeps SkipHidden from judging by it.
  sequence.LaidOut = false;
  UpdateStatus();
}

void TVisStructure::AddPlaceholdersFront(TDisplayItem& sequence, int count) {
  if (count < 1) return;
  std::vector<int> order(count, -1);
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) order.push_back(static_cast<int>(i));
  ChangeSlots(sequence, order);
  Host.Invalidate();
}

void TVisStructure::AddPlaceholdersEnd(TDisplayItem& sequence, int count) {
  if (count < 1) return;
  std::vector<int> order;
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) order.push_back(static_cast<int>(i));
  // Two slots and a count of 1 give {0, 1, -1}.
  order.insert(order.end(), count, -1);
  ChangeSlots(sequence, order);
  Host.Invalidate();
}

void TVisStructure::InsertPlaceholder(TDisplayItem& sequence, uint32_t index) {
  // The new slot goes before index, so a place after the last slot is refused; AddPlaceholdersEnd
  // serves that. Index 1 of three slots gives {0, -1, 1, 2}.
  if (index >= sequence.ChildCount) return;
  std::vector<int> order;
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) {
    if (i == index) order.push_back(-1);
    order.push_back(static_cast<int>(i));
  }
  ChangeSlots(sequence, order);
}

void TVisStructure::RemovePlaceholder(TDisplayItem& sequence, uint32_t index) {
  // A sequence keeps at least two slots. Whether the slot is empty is not tested here;
  // MarkerAction does that before calling.
  if (index >= sequence.ChildCount || sequence.ChildCount <= 2) return;
  std::vector<int> order;
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) {
    if (i != index) order.push_back(static_cast<int>(i));
  }
  ChangeSlots(sequence, order);
}

// Filled slots keep their order, and empty ones top the list up to two: with just slot 3 filled
// the order is {3, -1}, with none {-1, -1}.
void TVisStructure::RemoveUnusedPlaceholders(TDisplayItem& sequence) {
  std::vector<int> order;
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) {
    if (!sequence.Children[i].IsPlaceholder()) order.push_back(static_cast<int>(i));
  }
  while (order.size() < 2) order.push_back(-1);
  ChangeSlots(sequence, order);
}

// Finds the slot belonging to a marker by counting in the order in which DrawSequenceContent made
// them. The first and last markers are settled up front. With three slots and the second empty,
// marker 2 removes that slot and marker 3 inserts a new one behind it.
void TVisStructure::MarkerAction(TDisplayItem& sequence, int marker) {
  if (sequence.Kind != dkSequence) return;
  if (marker == 0) {
    AddPlaceholdersFront(sequence, 1);
    return;
  }
  if (marker == sequence.MarkerCount() - 1) {
    AddPlaceholdersEnd(sequence, 1);
    return;
  }
  int j = 0;
  for (uint32_t i = 0; i < sequence.ChildCount; ++i) {
    // The increment comes last in the condition, so j advances just for slots that have a minus
    // marker.
    if (sequence.ChildCount > 2 && sequence.Children[i].IsPlaceholder() && ++j == marker) {
      RemovePlaceholder(sequence, i);
      Host.Invalidate();
      Commit();
      return;
    }
    if (++j == marker) {
      // The plus after the last slot was handled above as the end marker, so i + 1 is a valid
      // index here.
      InsertPlaceholder(sequence, i + 1);
      Host.Invalidate();
      Commit();
      return;
    }
  }
}

void TVisStructure::HandleDoubleClick(TDisplayItem* item, TPointD at) {
  if (item == nullptr || item->Atom == nullptr) return;
  // Ends the pressed state, in which DrawFrame would draw the box leaning toward the mouse.
  MouseMode = mmIdle;
  switch (HitPart) {
    case hpBody:
      if (Edits != nullptr) {
        Edits->EditItem(*item, at);
      } else {
        // Without an edit handler, a double click on the body just commits.
        Commit();
      }
      break;
    case hpCommentBefore:
    case hpCommentAfter:
      if (Edits != nullptr) Edits->EditCommentLine(*item, HitPart == hpCommentAfter, HitLine, at);
      Host.Invalidate();
      Commit();
      break;
    default:
      break;
  }
}

}  // namespace visual
