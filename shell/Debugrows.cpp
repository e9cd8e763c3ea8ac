#include "shell/Debugrows.h"

#include <algorithm>
#include <list>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Userfunc.h"
#include "platform/Convert.h"

using namespace TolvoParser;

namespace {

std::string FunctionCaption(TFunction* function) {
  if (dynamic_cast<TOpFunction*>(function) != nullptr && function->Name != nullptr) {
    return std::string("Operator: ") + function->Name;
  }
  if (function->Name != nullptr && *function->Name != '\0') {
    return std::string("Function: ") + function->Name;
  }
  if (auto* call = dynamic_cast<TFunctionCall*>(function)) {
    return "Userfunction: " + call->Definition->Name;
  }
  return "Unknown";
}

}  // namespace

std::string AtomCaption(TParserAtom* atom) {
  if (auto* constant = dynamic_cast<TConstOperand*>(atom)) {
    return "Constant: " + (constant->Kind == TConstOperand::kString
                               ? constant->Text
                               : platform::DefaultFloatText(constant->Value));
  }
  if (auto* variable = dynamic_cast<TOperand*>(atom)) return "Variable: " + variable->Name;
  if (auto* array = dynamic_cast<TOpArray*>(atom)) return "Array: " + array->Name;
  if (auto* function = dynamic_cast<TFunction*>(atom)) return FunctionCaption(function);
  if (auto* definition = dynamic_cast<TFunctionDef*>(atom)) {
    return "Definition: " + definition->Name;
  }
  return "Unknown";
}

void THierarchyRows::Clear() {
  rows_.clear();
  rowOf_.clear();
}

void THierarchyRows::Build(TAtomHierarchy* root) {
  Clear();
  if (root == nullptr) return;
  struct Frame {
    TAtomHierarchy* Node;
    std::list<TAtomHierarchy*>::const_iterator Next;
    int Level;
    int Top;   // rows before the node's subtree
    int Own;   // the node's own row once written, else -1
    bool Operator;
  };
  // A node's children are written before its own row (its first operand only, for an operator),
  // so their parent row is filled in when the parent's row is written.
  std::vector<int> waiting;  // rows whose parent row is not written yet, innermost parent last
  std::vector<Frame> stack;
  auto push = [&](TAtomHierarchy* node, int level) {
    const bool op = dynamic_cast<TOpFunction*>(node->Atom) != nullptr && !node->Children.empty();
    stack.push_back({node, node->Children.begin(), level, Count(), -1, op});
  };
  push(root, 0);
  std::vector<size_t> waitingFrom;  // per frame: where its children's rows begin in waiting
  waitingFrom.push_back(0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool before = f.Own < 0 && f.Next != f.Node->Children.end() &&
                        (!f.Operator || f.Next == f.Node->Children.begin());
    if (before || (f.Own >= 0 && f.Next != f.Node->Children.end())) {
      TAtomHierarchy* child = *f.Next++;
      const int level = f.Level + 1;
      waitingFrom.push_back(waiting.size());
      push(child, level);
      continue;
    }
    if (f.Own < 0) {
      f.Own = Count();
      THierarchyRow row;
      row.Atom = f.Node->Atom;
      row.Caption = AtomCaption(f.Node->Atom);
      row.Level = f.Level;
      row.Top = f.Top;
      row.HasChildren = !f.Node->Children.empty();
      row.Operator = f.Operator;
      rows_.push_back(std::move(row));
      rowOf_.emplace(f.Node->Atom, f.Own);
      for (size_t i = waitingFrom.back(); i < waiting.size(); ++i) rows_[waiting[i]].Parent = f.Own;
      waiting.resize(waitingFrom.back());
      continue;  // an operator's second operand follows
    }
    rows_[f.Own].Last = Count() - 1;
    const int own = f.Own;
    stack.pop_back();
    waitingFrom.pop_back();
    if (!stack.empty()) {
      if (stack.back().Own >= 0) {
        rows_[own].Parent = stack.back().Own;
      } else {
        waiting.push_back(own);
      }
    }
  }
}

TParserAtom* THierarchyRows::AtomAt(int row) const {
  return row >= 0 && row < Count() ? rows_[row].Atom : nullptr;
}

int THierarchyRows::RowOf(const TParserAtom* atom) const {
  auto it = rowOf_.find(atom);
  return it == rowOf_.end() ? -1 : it->second;
}

std::vector<int> THierarchyRows::RowsReaching(int first, int last) const {
  first = std::max(first, 0);
  last = std::min(last, Count() - 1);
  std::vector<int> rows;
  if (first > last) return rows;
  // A subtree's rows are contiguous, so a line crossing the range from outside belongs to an
  // ancestor of its first or its last row.
  for (int end : {first, last}) {
    for (int r = rows_[end].Parent; r >= 0; r = rows_[r].Parent) {
      if (r < first || r > last) rows.push_back(r);
    }
  }
  for (int r = first; r <= last; ++r) rows.push_back(r);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}
