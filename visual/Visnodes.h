// The argument slots of program nodes as the visual editor sees them: a function's arguments
// (only below its own slot count: a user call's parameter count can run ahead of it), an array
// element's index and a definition's body. One home for reading and storing them, so building
// items, attaching, detaching and re-binding calls agree on what a slot is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "interpreter/Atoms.h"

namespace visual {

using TolvoParser::TParserAtom;

enum class TSlotResult {
  Done,
  NoSuchSlot,  // a function slot at or beyond the node's slot count
  NoSlots,     // a node class without slots
};

// Number of slots of a node (0 for leaves and null).
uint32_t SlotCount(TParserAtom* node);
TParserAtom* SlotAt(TParserAtom* node, uint32_t index);
// Stores atom into the slot; previous receives what it held (never deleted here).
TSlotResult StoreSlot(TParserAtom* node, uint32_t index, TParserAtom* atom,
                      TParserAtom** previous = nullptr);
// The node's program text (indent 0, no context priority). A large subtree is written on a stack
// of its own: the core writes trees recursively, and they may be as deep as the parser allows.
std::string ProgramText(TParserAtom* node);
// Calls visit(node, parent, slot) for every node of the tree, children before their parent, so a
// visitor may delete what it is given. parent is null for root.
void VisitNodesPostOrder(TParserAtom* root,
                         const std::function<void(TParserAtom*, TParserAtom*, uint32_t)>& visit);

}  // namespace visual
