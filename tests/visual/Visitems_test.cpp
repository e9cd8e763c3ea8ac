// The item record's own operations and the editor's small helpers.
#include <gtest/gtest.h>

#include "visual/Doublematrix.h"
#include "visual/Visitems.h"
#include "visual/Vissource.h"

namespace visual {
namespace {

// Exercises the item record, the name helpers, the argument check and the matrix directly, with no
// panel, parser or canvas behind them. The tests build their own small values on the stack and
// compare results with figures worked out by hand. The one piece of state that outlives a test is
// the letter behind NextDefaultName, so expectations there are relative to the first name drawn.
TEST(MakeIdentifier, CleansNamesCharacterByCharacter) {
  struct Case {
    const char* Text;
    const char* Name;
  } cases[] = {
      {"my var", "my_var"}, {".x", "_x"},     {"2nd", "_nd"},  {"$a.b", "$a.b"},
      {"a-b c", "a_b_c"},   {"9", "_"},       {"\xE4x", "_x"}, {"a.9", "a.9"},
      {"", ""},             {"__", "__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Replacement is one for one. In "2nd" the leading digit itself turns into "_", while the 9 in
    // "a.9" stays because it is not first; a dot follows the same rule.
    EXPECT_EQ(MakeIdentifier(c.Text), c.Name);
  }
}

TEST(NextDefaultName, RunsThroughTheAlphabetAndWraps) {
  // The letter is shared by the process: start from wherever earlier tests left it.
  std::string first = NextDefaultName();
  EXPECT_EQ(LastDefaultName(), first);
  std::string expected = first;
  for (int i = 1; i <= 26; ++i) {
    // Starting from "y", the expected names run z, a, b and so on, and the 26th is "y" again.
    expected[0] = expected[0] == 'z' ? 'a' : static_cast<char>(expected[0] + 1);
    EXPECT_EQ(NextDefaultName(), expected) << i;
  }
  EXPECT_EQ(LastDefaultName(), first);  // 26 further calls come back to the same letter
}

TEST(ArgKindAccepts, OutputSlotsTakeOnlyVariablesOrArrays) {
  TDisplayItem constant, variable, array;
  constant.Kind = dkConstant;
  variable.Kind = dkVariable;
  array.Kind = dkArray;
  EXPECT_FALSE(ArgKindAccepts('v', constant));
  EXPECT_TRUE(ArgKindAccepts('v', variable));
  EXPECT_TRUE(ArgKindAccepts('v', array));
  EXPECT_FALSE(ArgKindAccepts('a', variable));
  EXPECT_TRUE(ArgKindAccepts('a', array));
  EXPECT_TRUE(ArgKindAccepts('n', constant));
}

TEST(DisplayItem, MoveToHandsOverChildrenAndLeavesAnEmptyPlaceholder) {
  TDisplayItem source, destination;
  source.Kind = dkOperator;
  source.MakeChildren(2);
  source.Children[1].Kind = dkConstant;
  // Taken before the move, so the later address comparison can tell handing over from copying.
  TDisplayItem* second = &source.Children[1];
  source.Markers.push_back({1, 2, 3, 4});
  source.MoveTo(destination);
  EXPECT_EQ(destination.Kind, dkOperator);
  EXPECT_EQ(destination.ChildCount, 2u);
  EXPECT_EQ(&destination.Children[1], second);  // the same records, not copies
  EXPECT_EQ(destination.MarkerCount(), 1);
  EXPECT_TRUE(source.IsPlaceholder());
  EXPECT_EQ(source.Atom, nullptr);
  EXPECT_EQ(source.ChildCount, 0u);
  EXPECT_EQ(source.Children, nullptr);
  EXPECT_EQ(source.MarkerCount(), 0);
}

TEST(DisplayItem, FindParentItemGivesTheSlot) {
  TDisplayItem top;
  top.MakeChildren(2);
  top.Children[1].MakeChildren(3);
  uint32_t slot = 99;
  EXPECT_EQ(FindParentItem(&top.Children[1].Children[2], &top, &slot), &top.Children[1]);
  EXPECT_EQ(slot, 2u);
  slot = 99;
  // Searching for the top item returns the top itself, just as for one of its direct children.
  // Only the untouched 99 in slot tells the two apart.
  EXPECT_EQ(FindParentItem(&top, &top, &slot), &top);
  EXPECT_EQ(slot, 99u);
  TDisplayItem other;
  EXPECT_EQ(FindParentItem(&other, &top), nullptr);
}

TEST(DoubleMatrix, InverseUndoesTheMappingAndASingularOneStays) {
  TDoubleMatrix m{2.0, 0.5, -1.0, 3.0, 10.0, -4.0};
  TPointD p{7.0, -2.5};
  TPointD back = m.Inverted().Map(m.Map(p));
  EXPECT_NEAR(back.X, p.X, 1e-12);
  EXPECT_NEAR(back.Y, p.Y, 1e-12);
  // The linear part has the determinant 1 * 4 - 2 * 2 = 0, so there is nothing to invert.
  TDoubleMatrix singular{1.0, 2.0, 2.0, 4.0, 3.0, 3.0};
  EXPECT_EQ(singular.Inverted(), singular);
  // Then applies its argument last, so the offsets 1 and 2 arrive unscaled; in the other order m
  // would scale them too.
  TPointD chained = m.Then(TDoubleMatrix::Translation(1, 2)).Map(p);
  EXPECT_DOUBLE_EQ(chained.X, m.Map(p).X + 1);
  EXPECT_DOUBLE_EQ(chained.Y, m.Map(p).Y + 2);
}

}  // namespace
}  // namespace visual
