// Placing items into the slots of their parents' nodes, taking them out, deleting unconnected
// trees with the calls of what they defined, and writing the program back as text.
#include <algorithm>
#include <cstring>

#include "interpreter/Operators.h"
#include "interpreter/Userfunc.h"
#include "visual/Visnodes.h"
#include "visual/Visstructure.h"
#include "visual/Vissource.h"

namespace visual {

using namespace TolvoParser;

namespace {

void CollectDefinitions(const TDisplayItem& item, std::set<const TFunctionDef*>& defs) {
  if (item.Kind == dkDefine) {
    if (auto* def = dynamic_cast<TFunctionDef*>(item.Atom)) defs.insert(def);
  }
  for (const TDisplayItem& child : item.Kids()) CollectDefinitions(child, defs);
}

// Whether a store into a parent's slot was done; if not, the host hears why. Only a missing slot's
// message depends on what was being stored.
bool SlotStored(TVisHost& host, TSlotResult result, const char* noSuchSlot) {
  switch (result) {
    case TSlotResult::NoSuchSlot:
      host.ShowInternalError(noSuchSlot);
      return false;
    case TSlotResult::NoSlots:
      host.ShowInternalError("Illegal Atom Type");
      return false;
    case TSlotResult::Done:
      break;
  }
  return true;
}

}  // namespace

TItemLocation TVisStructure::LocateItem(const TDisplayItem* item, TDisplayItem** parent,
                                        uint32_t* slot) {
  for (TDisplayItem* top : Unconnected) {
    if (TDisplayItem* found = FindParentItem(item, top, slot)) {
      if (parent != nullptr) *parent = found;
      return found == item ? ilUnconnectedTop : ilInUnconnected;
    }
  }
  if (TDisplayItem* found = FindParentItem(item, RootItem.get(), slot)) {
    if (parent != nullptr) *parent = found;
    return found == item ? ilRoot : ilInRoot;
  }
  return ilNowhere;
}

bool TVisStructure::CanPlaceAt(const TDisplayItem& item, const TDisplayItem& target) {
  TDisplayItem* parent = nullptr;
  uint32_t slot = 0;
  if (LocateItem(&target, &parent, &slot) == ilNowhere) return false;
  if (parent == &target) return true;
  return parent->AcceptsChild(item, slot);
}

TParserAtom* TVisStructure::AttachAtom(TDisplayItem& item) {
  TDisplayItem* parent = nullptr;
  uint32_t slot = 0;
  switch (LocateItem(&item, &parent, &slot)) {
    case ilUnconnectedTop:
    case ilNowhere:
      return nullptr;
    case ilRoot:
      if (Source != nullptr) Source->SetRootAtom(item.Atom);
      return nullptr;
    default:
      break;
  }
  TParserAtom* previous = nullptr;
  if (!SlotStored(Host, StoreSlot(parent->Atom, slot, item.Atom, &previous),
                  "Illegal Parameter Count"))
    return nullptr;
  return previous;
}

TDisplayItem* TVisStructure::DetachItem(TDisplayItem& item) {
  TDisplayItem* parent = nullptr;
  uint32_t slot = 0;
  switch (LocateItem(&item, &parent, &slot)) {
    case ilUnconnectedTop:
      return &item;
    case ilNowhere:
      return nullptr;
    case ilRoot:
      if (Source != nullptr) Source->ClearRootAtom();
      break;
    default:
      if (!SlotStored(Host, StoreSlot(parent->Atom, slot, nullptr), "Illegal Atom Array Length"))
        return nullptr;
  }
  auto* detached = new TDisplayItem();
  item.MoveTo(*detached);
  Unconnected.push_back(detached);
  UpdateStatus();
  return detached;
}

void TVisStructure::DropOnPlaceholder(TDisplayItem& target, TDisplayItem* dragged) {
  dragged->MoveTo(target);
  AttachAtom(target);
  // A whole array put where a function expects a variable or an array gets the index nul.
  if (target.Kind == dkArray && target.ChildCount == 1 && target.Children[0].IsPlaceholder()) {
    TDisplayItem* parent = nullptr;
    uint32_t slot = 0;
    LocateItem(&target, &parent, &slot);
    if (parent != nullptr && parent != &target &&
        (parent->Kind == dkFunction || parent->Kind == dkUserCall)) {
      const char* kinds = ArgKindsOf(static_cast<TFunction*>(parent->Atom));
      if (kinds != nullptr && slot < std::strlen(kinds) && (kinds[slot] == 'v' || kinds[slot] == 'a') &&
          NulCreator != nullptr) {
        TDisplayItem& index = target.Children[0];
        TFunction* nul = NulCreator->Create();
        nul->AllocateArgs();
        index.Atom = nul;
        index.Kind = dkFunction;
        AttachAtom(index);
      }
    }
  }
  StartItemAnimation(&target, {20.0f, 20.0f});
  delete dragged;
  UpdateStatus();
  Host.Invalidate();
}

void TVisStructure::DeleteItem(TDisplayItem* item) {
  auto found = std::find(Unconnected.begin(), Unconnected.end(), item);
  if (found == Unconnected.end()) return;
  Unconnected.erase(found);
  ForgetReferencesInto(item);
  // Calls are removed while the definitions still exist, and only those of these very
  // definitions: a definition of the same name elsewhere (the original of a copy) keeps its calls.
  std::set<const TFunctionDef*> defs;
  CollectDefinitions(*item, defs);
  if (!defs.empty()) {
    bool removed = true;
    while (removed) {
      removed = false;
      if (RootItem != nullptr && RemoveCallsOf(*RootItem, defs, removed)) continue;
      for (TDisplayItem* top : Unconnected) {
        if (RemoveCallsOf(*top, defs, removed)) break;
      }
    }
  }
  delete item->Atom;
  delete item;
  UpdateStatus();
}

namespace {

// Removes the first call in item's tree that matches (its place becomes an empty slot), with the
// calls of what it defined; true when one went, since the tree changed under the walk.
template <class Matches, class Collect>
bool RemoveFirstCall(TVisStructure& panel, TDisplayItem& item, const Matches& matches,
                     const Collect& collect, bool& removed) {
  if (item.Kind == dkUserCall) {
    auto* call = dynamic_cast<TFunctionCall*>(item.Atom);
    if (call != nullptr && matches(*call)) {
      collect(item);
      if (TDisplayItem* detached = panel.DetachItem(item)) panel.DeleteItem(detached);
      removed = true;
      return true;
    }
  }
  for (TDisplayItem& child : item.Kids()) {
    if (RemoveFirstCall(panel, child, matches, collect, removed)) return true;
  }
  return false;
}

}  // namespace

bool TVisStructure::RemoveCallsOf(TDisplayItem& item, std::set<const TFunctionDef*>& defs,
                                  bool& removed) {
  return RemoveFirstCall(
      *this, item, [&](TFunctionCall& call) { return defs.count(call.Definition) != 0; },
      [&](TDisplayItem& call) { CollectDefinitions(call, defs); }, removed);
}

bool TVisStructure::RemoveUndefinedCalls(TDisplayItem& item, std::set<std::string>& names,
                                         bool& removed) {
  return RemoveFirstCall(
      *this, item, [&](TFunctionCall& call) { return names.count(call.NameCopy) != 0; },
      [&](TDisplayItem& call) { call.CollectDefinedNames(names); }, removed);
}

void TVisStructure::Commit() {
  if (DialogOpen) return;
  UpdatingEditor = true;
  Complete = IsComplete(RootItem.get());
  if (Complete) {
    Host.SetPanelText(ProgramText(RootItem->Atom));
  }
  UpdateStatus();
  UpdatingEditor = false;
}

void TVisStructure::DeleteUnconnected() {
  if (ReadOnly) return;
  // One at a time, oldest first, each with the calls of what it defined.
  while (!Unconnected.empty()) DeleteItem(Unconnected.front());
  UpdateStatus();
  Host.Invalidate();
}

void TVisStructure::ClearUnconnected() {
  for (TDisplayItem* item : Unconnected) ForgetReferencesInto(item);
  for (TDisplayItem* item : Unconnected) {
    delete item->Atom;
    delete item;
  }
  Unconnected.clear();
}

}  // namespace visual
