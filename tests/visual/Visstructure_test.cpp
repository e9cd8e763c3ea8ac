// Item trees built from real parses, "Simple Terms", names and the program the panel takes.
#include <gtest/gtest.h>

#include "VisFixture.h"

namespace vistest {
namespace {

// Feeds program text through the fixture's parser into the panel and compares the resulting item
// tree with a one-line dump. The fixture's flag chooses whether simple expressions start collapsed
// into a Term, and SetSimpleTerms changes that later. A new program normally replaces the item
// tree, but a null program or a failed parse leaves the current one standing. Items refer to
// parser nodes through Atom, so several tests check node or item identity as well as the dump.
TEST(ItemTree, BuiltFromRealParses) {
  struct Case {
    const char* Global;
    const char* Text;
    bool Simple;
    const char* Items;
  } cases[] = {
      {"", "a=1+2", true, "Term a = 1 + 2"},
      {"", "a=1+2", false, "Op =(Var a, Op +(Const 1, Const 2))"},
      {"", "x[1]=1+2", true, "Op =(Array x(Const 1), Term 1 + 2)"},
      {"", "/* c */ 1+2", true, "Op +(Const 1, Const 2)"},
      {"", "1+2 /* c */", true, "Op +(Const 1, Const 2)"},
      {"", "a=sqrt(1)+2", true, "Op =(Var a, Op +(Function sqrt(Const 1), Const 2))"},
      {"", "a=pi()+2", true, "Term a = pi() + 2"},
      {"define(g(); 5)", "a=g()+1", true, "Op =(Var a, Op +(Call g, Const 1))"},
      {"", "nul", true, "Function nul"},
      {"", "-x", true, "Function -(Var x)"},
      {"", "a=1, b[]", true, "Sequence(Term a = 1, Array b(Function nul))"},
      {"", "define(f(p; q[]); p+1)", true, "Define f(Term p + 1)"},
      {"", "define(f(); nul)", false, "Define f(Function nul)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TVisFixture f(c.Simple);
    // The global text goes first, because the page's g() has to find its definition there to
    // become a Call.
    if (*c.Global != 0) {
      ASSERT_TRUE(f.SetGlobalText(c.Global));
    }
    ASSERT_TRUE(f.SetPageText(c.Text));
    ASSERT_NE(f.Panel.RootItem, nullptr);
    // An expression collapses only if all of it is simple. In "x[1]=1+2" the array on the left
    // keeps "=" open while "1 + 2" on the right still becomes a Term; a comment, a call with
    // arguments or a call to a user function keeps its operators open too.
    EXPECT_EQ(Dump(*f.Panel.RootItem), c.Items);
    EXPECT_TRUE(f.Panel.Complete);
  }
}

TEST(ItemTree, SimpleTermsSwitchesBackAndForthOnTheSameNodes) {
  TVisFixture f;
  ASSERT_TRUE(f.SetPageText("a=1+2, x[1]=b*3"));
  const std::string collapsed = Dump(*f.Panel.RootItem);
  EXPECT_EQ(collapsed, "Sequence(Term a = 1 + 2, Op =(Array x(Const 1), Term b * 3))");
  // Remembered to show that switching the display keeps the same parser node under the root
  // instead of parsing again.
  TParserAtom* root = f.Panel.RootItem->Atom;
  f.Panel.SetSimpleTerms(false);
  EXPECT_EQ(Dump(*f.Panel.RootItem),
            "Sequence(Op =(Var a, Op +(Const 1, Const 2)), Op =(Array x(Const 1), Op *(Var b, "
            "Const 3)))");
  EXPECT_EQ(f.Panel.RootItem->Atom, root);
  f.Panel.SetSimpleTerms(true);
  EXPECT_EQ(Dump(*f.Panel.RootItem), collapsed);
}

// An empty slot is never simple: a Term over it would be written back as nothing.
TEST(ItemTree, AnOperatorWithAnEmptySlotStaysOpenWithSimpleTerms) {
  TVisFixture f;
  ASSERT_TRUE(f.SetPageText("a=1+2"));
  f.Panel.SetSimpleTerms(false);
  f.Frame();
  // The path is root "=", its right operand "+", and that one's right operand, the constant 2.
  // Detaching it leaves a Nul in its slot, so the operator keeps two children.
  TDisplayItem& two = f.Panel.RootItem->Children[1].Children[1];
  TDisplayItem* out = f.Panel.DetachItem(two);
  ASSERT_NE(out, nullptr);
  f.Panel.SetSimpleTerms(true);
  EXPECT_EQ(Dump(*f.Panel.RootItem), "Op =(Var a, Op +(Const 1, Nul))");
  f.Panel.Commit();
  EXPECT_EQ(f.PageText(), "a=1+2");  // not written while a slot is empty
  EXPECT_FALSE(f.Panel.Complete);
}

TEST(SetProgram, NullRootGivesOnePlaceholderAndThenKeepsTheTree) {
  TVisFixture f;
  ASSERT_NE(f.Panel.RootItem, nullptr);
  EXPECT_TRUE(f.Panel.RootItem->IsPlaceholder());
  ASSERT_TRUE(f.SetPageText("a=1"));
  TDisplayItem* root = f.Panel.RootItem.get();
  // With a tree already present, null is not a request to clear: even the root object stays the
  // same, which is why addresses are compared.
  f.Panel.SetProgram(nullptr);
  EXPECT_EQ(f.Panel.RootItem.get(), root);
  EXPECT_EQ(Dump(*root), "Term a = 1");
}

TEST(SetProgram, ASyntaxErrorKeepsTheLastGoodStructure) {
  TVisFixture f;
  ASSERT_TRUE(f.SetPageText("a=1+2"));
  EXPECT_FALSE(f.SetPageText("a=1+"));
  EXPECT_EQ(Dump(*f.Panel.RootItem), "Term a = 1 + 2");
  // The kept items still point at the nodes of the last good parse, so those nodes must survive
  // the failed one; writing the root's atom reads them again.
  EXPECT_EQ(f.Written(f.Panel.RootItem->Atom), "a = 1 + 2");
}

// A rebuild drops every pointer into the old root tree and ends a press not yet dragged.
TEST(SetProgram, RebuildDropsReferencesIntoTheOldTree) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("a=1+2"));
  f.Frame();
  TDisplayItem& one = f.Panel.RootItem->Children[1].Children[0];
  ASSERT_TRUE(f.Panel.HitTest(one.Rect.Left + 12, one.Rect.Bottom - 3));
  f.Panel.MouseDown({TMouseButton::Left, one.Rect.Left + 12, one.Rect.Bottom - 3});
  EXPECT_EQ(f.Panel.MouseMode, mmPressed);
  // Set by hand, since no menu or insertion is started here. Together with the press above, this
  // gives the rebuild real references to drop; without them the null checks below would hold
  // trivially.
  f.Panel.ContextItem = &one;
  f.Panel.InsertTarget = &one;
  ASSERT_TRUE(f.SetPageText("b=2"));
  EXPECT_EQ(f.Panel.HoverItem, nullptr);
  EXPECT_EQ(f.Panel.ContextItem, nullptr);
  EXPECT_EQ(f.Panel.InsertTarget, nullptr);
  EXPECT_TRUE(f.Panel.DropTargets.empty());
  EXPECT_EQ(f.Panel.MouseMode, mmIdle);
}

// The deepest tree the parser takes shows without exhausting the stack, collapsed or not.
TEST(ItemTree, DeepestParsableChainBuildsAndLaysOut) {
  std::string text = "1";
  // The loop adds kMaxTreeDepth - 3 additions to the first 1. With a limit of 10, i would run from
  // 1 to 7 and give seven plus signs and eight ones.
  for (int i = 1; i < kMaxTreeDepth - 2; ++i) text += "+1";
  for (bool simple : {false, true}) {
    TVisFixture f(simple);
    ASSERT_TRUE(f.SetPageText(text)) << f.Page.ErrorText;
    f.Frame();
    EXPECT_TRUE(f.Panel.RootItem->LaidOut);
    EXPECT_EQ(f.Panel.RootItem->Kind, simple ? dkTerm : dkOperator);
    // Each pass also switches to the other mode, so both shapes are reached by a fresh parse and
    // by a switch on the full-depth tree.
    f.Panel.SetSimpleTerms(!simple);
    f.Frame();
    EXPECT_TRUE(f.Panel.RootItem->LaidOut);
  }
}

}  // namespace
}  // namespace vistest
