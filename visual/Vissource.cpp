/*
 * Keeps parser copies of a page's program and of the Global program, and carries the panel's boxes
 * across each new parse. A refresh has a fixed order: collect the user calls whose definitions are
 * about to be freed, parse, bind those calls again by name, then hand the root to the panel.
 * AtomPositions, filled by the page's parse, links text positions and nodes in both directions for
 * the caret. The destructor takes the panel's trees apart before the copies they refer to.
 */
#include "visual/Vissource.h"

#include <algorithm>
#include <unordered_set>

#include "visual/Visnodes.h"

namespace visual {

using namespace TolvoParser;

TVisSource::TVisSource(TVisStructure& panel) : Panel(panel) { Panel.Source = this; }

TVisSource::~TVisSource() {
  // PanelGone has cleared the flag, so Panel must not be touched here; only the copies are left to
  // free.
  if (!HasPanel) {
    delete PageCopy;
    delete GlobalCopy;
    return;
  }
  Panel.ClearUnconnected();
  if (Panel.PaletteItem != nullptr) {
    delete Panel.PaletteItem->Atom;
    Panel.PaletteItem.reset();
  }
  Panel.DropRootReferences();
  Panel.RootItem.reset();
  Panel.Source = nullptr;
  // The page's copy shares the Global copy's table: it goes first.
  delete PageCopy;
  delete GlobalCopy;
}

void TVisSource::SetParsers(TParser* page, TParser* global) {
  PageParser = page;
  GlobalParser = global;
  PageCopy = dynamic_cast<TParser*>(page->NewInstance());
  if (page == global) {
    IsGlobalPage = true;
    GlobalCopy = nullptr;
    PageCopy->SetGlobalFuncHandler(nullptr);
  } else {
    IsGlobalPage = false;
    GlobalCopy = dynamic_cast<TParser*>(global->NewInstance());
    PageCopy->SetGlobalFuncHandler(GlobalCopy->FuncHandler);
    GlobalCopy->PrepareArgNames();
  }
  // The boxes read every built-in's parameter names, also before the first parse.
  PageCopy->PrepareArgNames();
  Panel.SetProgram(PageCopy->RootAtom);
}

void TVisSource::RefreshFromText(bool useOther) {
  if (PageCopy == nullptr) return;
  const bool global = useOther && !IsGlobalPage && GlobalCopy != nullptr;
  TParser* source = global ? GlobalParser : PageParser;
  // While the source parser has no tree, the copy keeps its last program.
  if (source == nullptr || source->RootAtom == nullptr) return;
  RefreshFromText(useOther, source->Text);
}

void TVisSource::RefreshFromText(bool useOther, const std::string& text) {
  if (PageCopy == nullptr) return;
  const bool global = useOther && !IsGlobalPage && GlobalCopy != nullptr;
  TParser* target = global ? GlobalCopy : PageCopy;
  // The parse frees the target's definitions; calls of them held elsewhere are bound anew.
  std::vector<THeldCall> calls = CallsInto(target->RootAtom);
  // CallsInto has to run before this, as it reads the definitions in the old tree.
  target->SetText(text);
  if (global) {
    // The page's own positions stay: they still describe the page's tree.
    std::vector<TAtomPosInfo> scratch;
    target->ParseText(nullptr, &scratch);
  } else {
    target->ParseText(nullptr, &AtomPositions);
  }
  // Binding comes before SetProgram, so the panel builds its boxes from calls that already point
  // to the new definitions.
  RebindCalls(calls);
  if (PageCopy->RootAtom == nullptr) {
    Panel.ResetRoot();
  } else {
    Panel.SetProgram(PageCopy->RootAtom);
  }
}

// Picks the last entry at or before the position and relies on AtomPositions ascending by Pos.
// With entries at 3, 8 and 12, position 9 gives the node at 8, and position 1 falls back to the
// first entry. From 12 on no later entry exists, after stays false and the panel does not scroll.
void TVisSource::ScrollToTextPos(int position) {
  TParserAtom* atom = nullptr;
  bool after = false;
  for (const TAtomPosInfo& entry : AtomPositions) {
    if (entry.Pos > position) {
      if (atom == nullptr) atom = entry.Atom;
      after = true;
      break;
    }
    atom = entry.Atom;
  }
  if (after && atom != nullptr) Panel.ScrollToAtom(atom);
}

void TVisSource::ShowAtomInEditor(TParserAtom* atom) {
  for (const TAtomPosInfo& entry : AtomPositions) {
    if (entry.Atom == atom) Panel.Host.SetCaretPos(entry.Pos);
  }
}

TGlobalFuncHandler* TVisSource::GetFuncHandler() const {
  return PageCopy != nullptr ? PageCopy->FuncHandler : nullptr;
}

void TVisSource::SetRootAtom(TParserAtom* atom) {
  if (PageCopy != nullptr) PageCopy->SetRootAtom(atom);
}

std::vector<std::string> TVisSource::UserFunctionNames() const {
  std::vector<std::string> names;
  if (TGlobalFuncHandler* table = GetFuncHandler()) {
    for (const auto& entry : table->ByName) names.push_back(entry.first);
  }
  return names;
}

// ---- Calls across a re-parse ----

std::vector<TVisSource::THeldCall> TVisSource::CallsInto(TParserAtom* tree) {
  std::unordered_set<const TFunctionDef*> doomed;
  VisitNodesPostOrder(tree, [&](TParserAtom* node, TParserAtom*, uint32_t) {
    if (auto* def = dynamic_cast<TFunctionDef*>(node)) doomed.insert(def);
  });
  std::vector<THeldCall> calls;
  if (doomed.empty()) return calls;
  auto collect = [&](TParserAtom* root, TDisplayItem* top) {
    // Calls inside the tree being parsed go with it and need no entry. A page refresh therefore
    // skips the page's root, while a Global refresh searches it.
    if (root == tree) return;
    VisitNodesPostOrder(root, [&](TParserAtom* node, TParserAtom* parent, uint32_t slot) {
      auto* call = dynamic_cast<TFunctionCall*>(node);
      if (call != nullptr && doomed.count(call->Definition) != 0) {
        calls.push_back({call, parent, slot, top});
      }
    });
  };
  collect(PageCopy->RootAtom, nullptr);
  for (TDisplayItem* item : Panel.Unconnected) collect(item->Atom, item);
  if (Panel.PaletteItem != nullptr) collect(Panel.PaletteItem->Atom, Panel.PaletteItem.get());
  return calls;
}

void TVisSource::RebindCalls(const std::vector<THeldCall>& calls) {
  if (calls.empty()) return;
  TGlobalFuncHandler* table = GetFuncHandler();
  std::unordered_set<TDisplayItem*> changed;
  std::unordered_set<const TParserAtom*> deleted;
  // Children come before their parents, so a call deleted here never holds one still listed.
  for (const THeldCall& held : calls) {
    TFunctionCall* call = held.Call;
    if (held.Top != nullptr) changed.insert(held.Top);
    // The old Definition is already freed, so the call's own NameCopy serves as the key.
    TFunctionDef* def = table != nullptr ? table->FindUserFunction(call->NameCopy) : nullptr;
    if (def != nullptr) {
      // Arguments stay by position; those beyond the new parameter list go.
      const int count = static_cast<int>(def->Params.size());
      // For a call f(a, b, c) and a new definition with two parameters, a and b stay and c is
      // deleted. With four parameters the fourth slot starts out null, an empty slot.
      std::vector<TParserAtom*> args(count, nullptr);
      for (int i = 0; i < call->Count; ++i) {
        if (i < count) {
          args[i] = call->Args[i];
        } else {
          VisitNodesPostOrder(call->Args[i],
                              [&](TParserAtom* node, TParserAtom*, uint32_t) { deleted.insert(node); });
          delete call->Args[i];
        }
      }
      call->SetArgs(std::span<TParserAtom* const>(args));
      call->Definition = def;
      call->Creator = def->Creator;
      continue;
    }
    VisitNodesPostOrder(call, [&](TParserAtom* node, TParserAtom*, uint32_t) { deleted.insert(node); });
    if (held.Parent != nullptr) {
      StoreSlot(held.Parent, held.Slot, nullptr);
    } else if (held.Top != nullptr) {
      held.Top->Atom = nullptr;
    } else {
      PageCopy->SetRootAtom(nullptr);
    }
    delete call;
  }
  // Dropping the entries of deleted nodes keeps ScrollToTextPos from handing a freed node to the
  // panel.
  if (!deleted.empty()) {
    std::erase_if(AtomPositions,
                  [&](const TAtomPosInfo& entry) { return deleted.count(entry.Atom) != 0; });
  }
  // Unconnected boxes that showed those calls are built again from their nodes, where they are;
  // one that was nothing but such a call goes with it.
  for (TDisplayItem* top : changed) {
    Panel.ForgetReferencesInto(top);
    // Only a box found in Unconnected is deleted here. The palette preview can be among the
    // changed items too, but PaletteItem owns it, so it stays, without a node.
    if (top->Atom == nullptr && std::erase(Panel.Unconnected, top) != 0) {
      delete top;
      continue;
    }
    const TRectF rect = top->Rect;
    top->Clear();
    if (top->Atom != nullptr) {
      Panel.BuildItemTree(*top);
      if (Panel.SimpleTerms) top->CollapseSimpleTerms();
    }
    top->Rect = rect;
  }
}

}  // namespace visual
