// The debugger's structure rows: captions, the flattened order and the geometry of the lines,
// for any depth of tree. Qt-free.
#include "shell/Debugrows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interpreter/Operators.h"
#include "interpreter/Userfunc.h"
#include "tests/interpreter/ParsedProgram.h"

namespace {

using namespace TolvoParser;
using kxtest::TParsedProgram;

std::vector<std::string> Captions(const THierarchyRows& rows) {
  std::vector<std::string> captions;
  for (int r = 0; r < rows.Count(); ++r) captions.push_back(rows[r].Caption);
  return captions;
}

THierarchyRows RowsOf(TParsedProgram& program, const std::string& text) {
  EXPECT_TRUE(program.Parse(text)) << text;
  std::unique_ptr<TAtomHierarchy> tree(program.Parser.BuildHierarchy());
  THierarchyRows rows;
  rows.Build(tree.get());
  return rows;
}

TEST(DebugRows, CaptionsInFlattenedOrder) {
  struct Case {
    const char* Text;
    std::vector<std::string> Rows;
  } cases[] = {
      {"a = b + c*d",
       {"Variable: a", "Operator: =", "Variable: b", "Operator: +", "Variable: c", "Operator: *",
        "Variable: d"}},
      {"y += sin(1.5)", {"Variable: y", "Operator: +=", "Constant: 1.5", "Function: sin"}},
      {"x[i] <= 1E20", {"Variable: i", "Array: x", "Operator: <=", "Constant: 1E20"}},
      {"'text', 0.00001, 2",
       {"Constant: text", "Constant: 1E-5", "Constant: 2", "Function: ','"}},
      {"if(1; 2; -a)",
       {"Constant: 1", "Constant: 2", "Variable: a", "Function: -", "Function: if"}},
      {"define(f(x); x*2), f(3)",
       {"Variable: x", "Operator: *", "Constant: 2", "Definition: f", "Constant: 3", "Function: f",
        "Function: ','"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TParsedProgram program;
    EXPECT_EQ(Captions(RowsOf(program, c.Text)), c.Rows);
  }
}

TEST(DebugRows, CaptionsOfNamelessNodes) {
  TParsedProgram program;
  ASSERT_TRUE(program.Parse("define(g(p); p), g(1)"));
  auto* sequence = dynamic_cast<TFunction*>(program.Parser.RootAtom);
  ASSERT_NE(sequence, nullptr);
  auto* definition = dynamic_cast<TFunctionDef*>(sequence->Args[0]);
  auto* call = dynamic_cast<TFunctionCall*>(sequence->Args[1]);
  ASSERT_NE(definition, nullptr);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(AtomCaption(definition), "Definition: g");
  EXPECT_EQ(AtomCaption(call), "Function: g");
  const char* name = call->Name;
  call->Name = nullptr;  // a call that lost its name shows its definition's
  EXPECT_EQ(AtomCaption(call), "Userfunction: g");
  call->Name = name;
  TNull nameless;
  EXPECT_EQ(AtomCaption(&nameless), "Unknown");
  TConstOperand text(std::string("a\xE4"));
  EXPECT_EQ(AtomCaption(&text), "Constant: a\xE4");
}

TEST(DebugRows, GeometryOfAnAssignment) {
  TParsedProgram program;
  THierarchyRows rows = RowsOf(program, "a = b + c*d");
  ASSERT_EQ(rows.Count(), 7);
  struct Expect {
    int Level, Parent, Top, Last;
    bool Children, Operator;
  } expected[] = {
      {1, 1, 0, 0, false, false},  // a
      {0, -1, 0, 6, true, true},   // =
      {2, 3, 2, 2, false, false},  // b
      {1, 1, 2, 6, true, true},    // +
      {3, 5, 4, 4, false, false},  // c
      {2, 3, 4, 6, true, true},    // *
      {3, 5, 6, 6, false, false},  // d
  };
  for (int r = 0; r < rows.Count(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r].Level, expected[r].Level);
    EXPECT_EQ(rows[r].Parent, expected[r].Parent);
    EXPECT_EQ(rows[r].Top, expected[r].Top);
    EXPECT_EQ(rows[r].Last, expected[r].Last);
    EXPECT_EQ(rows[r].HasChildren, expected[r].Children);
    EXPECT_EQ(rows[r].Operator, expected[r].Operator);
    EXPECT_EQ(rows.RowOf(rows[r].Atom), r);
  }
  // Rows 4 to 4 are reached by the lines of their ancestors * (5), + (3) and = (1).
  EXPECT_EQ(rows.RowsReaching(4, 4), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(rows.RowsReaching(0, 1), (std::vector<int>{0, 1}));
  EXPECT_TRUE(rows.RowsReaching(9, 12).empty());
  THierarchyRows none;
  none.Build(nullptr);
  EXPECT_EQ(none.Count(), 0);
}

TEST(DebugRows, TreesAtTheDepthLimitFlattenWithoutRecursion) {
  std::string text = "a";
  for (int i = 0; i < kMaxTreeDepth - 1; ++i) text += "+a";
  TParsedProgram program;
  THierarchyRows rows = RowsOf(program, text);
  ASSERT_EQ(rows.Count(), 2 * kMaxTreeDepth - 1);
  // Left-associative: the deepest operator is the second row; the root is the last but one.
  EXPECT_EQ(rows[1].Level, kMaxTreeDepth - 2);
  EXPECT_EQ(rows[rows.Count() - 2].Level, 0);
  EXPECT_EQ(rows[rows.Count() - 2].Top, 0);
  EXPECT_EQ(rows.RowsReaching(0, 0).size(), static_cast<size_t>(kMaxTreeDepth));
}

}  // namespace
