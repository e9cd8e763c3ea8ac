// The debugger's structure view as rows: a program's structure tree flattened once per parse,
// each row with its caption, indentation and connector lines, so that a paint walks only the rows
// in view. Qt-free.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace TolvoParser {
class TAtomHierarchy;
class TParserAtom;
}  // namespace TolvoParser

// The row label of a node: "Operator: +", "Variable: a", "Function: sin", ...
std::string AtomCaption(TolvoParser::TParserAtom* atom);

struct THierarchyRow {
  TolvoParser::TParserAtom* Atom = nullptr;
  std::string Caption;
  int Level = 0;    // depth in the tree; the root is 0
  int Parent = -1;  // row of the parent node; -1 for the root
  int Top = 0;      // first row of the node's subtree
  int Last = 0;     // last row of the node's subtree
  bool HasChildren = false;
  // An operator's first operand sits above its row and the second below.
  bool Operator = false;
};

class THierarchyRows {
 public:
  // Flattens the tree: an operator's first operand's rows, its own row, its second operand's
  // rows; any other node's children's rows in order, then its own row. Walks the tree without
  // recursion, so trees of any depth are fine. A null tree gives no rows.
  void Build(TolvoParser::TAtomHierarchy* root);
  void Clear();

  int Count() const { return static_cast<int>(rows_.size()); }
  const THierarchyRow& operator[](int row) const { return rows_[row]; }
  TolvoParser::TParserAtom* AtomAt(int row) const;
  // The row of a node, -1 when the tree holds none of it.
  int RowOf(const TolvoParser::TParserAtom* atom) const;
  // The rows whose drawing can reach rows first to last: those rows and the ancestors whose
  // connector lines pass through them, in row order.
  std::vector<int> RowsReaching(int first, int last) const;

 private:
  std::vector<THierarchyRow> rows_;
  std::unordered_map<const TolvoParser::TParserAtom*, int> rowOf_;
};
