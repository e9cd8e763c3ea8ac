/*
 * Gives one view of the slots of three kinds of node: functions, arrays with an index, and
 * definitions with a body. SlotCount and SlotAt drive VisitNodesPostOrder, which walks a tree
 * without recursion, and StoreSlot writes within the same bounds. ProgramText counts nodes with
 * that walk before it chooses the stack to write on.
 */
#include "visual/Visnodes.h"

#include <algorithm>
#include <vector>

#include "interpreter/Operands.h"
#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "visual/Visstack.h"

namespace visual {

using namespace TolvoParser;

uint32_t SlotCount(TParserAtom* node) {
  if (auto* function = dynamic_cast<TFunction*>(node)) {
    // A negative Count is taken as 0; cast directly, -1 would become 4294967295 slots.
    return static_cast<uint32_t>(std::max(function->Count, 0));
  }
  if (dynamic_cast<TOpArray*>(node) != nullptr || dynamic_cast<TFunctionDef*>(node) != nullptr) {
    return 1;
  }
  return 0;
}

TParserAtom* SlotAt(TParserAtom* node, uint32_t index) {
  if (auto* function = dynamic_cast<TFunction*>(node)) {
    return index < static_cast<uint32_t>(std::max(function->Count, 0)) ? function->Args[index]
                                                                        : nullptr;
  }
  if (auto* array = dynamic_cast<TOpArray*>(node)) return array->Index;
  if (auto* def = dynamic_cast<TFunctionDef*>(node)) return def->Body->RootAtom;
  return nullptr;
}

// On NoSuchSlot and NoSlots neither the node nor previous is touched, so atom stays with the
// caller.
TSlotResult StoreSlot(TParserAtom* node, uint32_t index, TParserAtom* atom,
                      TParserAtom** previous) {
  TParserAtom* old = nullptr;
  if (auto* function = dynamic_cast<TFunction*>(node)) {
    if (index >= static_cast<uint32_t>(std::max(function->Count, 0))) {
      return TSlotResult::NoSuchSlot;
    }
    old = function->Args[index];
    function->Args[index] = atom;
  } else if (auto* array = dynamic_cast<TOpArray*>(node)) {
    old = array->Index;
    array->Index = atom;
  } else if (auto* def = dynamic_cast<TFunctionDef*>(node)) {
    old = def->Body->RootAtom;
    def->Body->SetRootAtom(atom);
  } else {
    return TSlotResult::NoSlots;
  }
  if (previous != nullptr) *previous = old;
  return TSlotResult::Done;
}

std::string ProgramText(TParserAtom* node) {
  std::string text;
  if (node == nullptr) return text;
  size_t count = 0;
  VisitNodesPostOrder(node, [&](TParserAtom*, TParserAtom*, uint32_t) { ++count; });
  // A tree is never deeper than its number of nodes, so a count below kLevelsPerStack bounds the
  // depth as well.
  if (count < kLevelsPerStack) {
    node->CodeText(text, 0, -1);
  } else {
    RunOnFreshStack([&] { node->CodeText(text, 0, -1); }, size_t{256} << 20);
  }
  return text;
}

void VisitNodesPostOrder(TParserAtom* root,
                         const std::function<void(TParserAtom*, TParserAtom*, uint32_t)>& visit) {
  if (root == nullptr) return;
  // An explicit stack: trees as deep as the parser allows must not exhaust the thread's stack.
  struct TFrame {
    TParserAtom* Node;
    TParserAtom* Parent;
    uint32_t Slot;
    uint32_t Next;
  };
  std::vector<TFrame> stack{{root, nullptr, 0, 0}};
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.Next < SlotCount(top.Node)) {
      // Next moves on before the push, because push_back may reallocate the vector and leave top
      // dangling.
      const uint32_t slot = top.Next++;
      if (TParserAtom* child = SlotAt(top.Node, slot)) stack.push_back({child, top.Node, slot, 0});
      continue;
    }
    // Copied out because pop_back ends the life of top. The parent's Next is already past this
    // slot, so a child deleted by visit is not read again.
    TFrame done = top;
    stack.pop_back();
    visit(done.Node, done.Parent, done.Slot);
  }
}

}  // namespace visual
