// Hit testing at zoom 1 and after one wheel notch, and the view's zoom and pan.
#include <gtest/gtest.h>

#include <cmath>

#include "VisFixture.h"

namespace vistest {
namespace {

// Each test parses a page text through the fixture, renders a frame, and only then reads box
// rectangles from the item tree. Those rectangles are in world units, while the panel's mouse
// entry points take panel units, so box points go through View.Map first. Results are read from
// state the panel keeps between calls, such as HoverItem, HitPart and the view offsets, so the
// order of calls within a test matters.
TEST(HitTest, PointsToItemPartLineAndMarker) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("x + 12, y"));
  f.Frame();
  TDisplayItem& seq = *f.Panel.RootItem;
  TDisplayItem& op = seq.Children[0];
  TDisplayItem* none = nullptr;
  // A null Item marks a point that must miss, and Marker -1 marks a row that isn't about a marker.
  struct Case {
    double WorldX, WorldY;
    TDisplayItem* Item;
    int Part;
    int Marker;
  } cases[] = {
      {op.Children[0].Rect.Left + 30, op.Children[0].Rect.Top + 30, &op.Children[0], hpBody, -1},
      {op.Children[0].MenuRect.Left + 1, op.Children[0].MenuRect.Top + 1, &op.Children[0],
       hpMenuBox, -1},
      {op.Rect.Left + 60, op.Rect.Top + 3, &op, hpBody, -1},
      {op.Rect.Right, op.Rect.Bottom, &op, hpBody, -1},  // edges belong to the box
      {seq.Markers[1].Left, seq.Markers[1].Top, &seq, hpMarker, 1},
      {seq.Markers[0].Right - 1, seq.Markers[0].Bottom - 1, &seq, hpMarker, 0},
      {seq.Rect.Right + 1, 0, none, hpBody, -1},
  };
  for (bool zoomed : {false, true}) {
    if (zoomed) {
      f.Panel.ZoomAt(110, 70, 120);
      f.Frame();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << zoomed << " " << c.WorldX << "," << c.WorldY);
      // Mapped anew in each pass, so one table of world points serves both zoom levels.
      const TPointD p = f.Panel.View.Map({c.WorldX, c.WorldY});
      EXPECT_EQ(f.Panel.HitTest(p.X, p.Y), c.Item != nullptr);
      EXPECT_EQ(f.Panel.HoverItem, c.Item);
      // After a miss only the cleared HoverItem is checked, not the part or marker.
      if (c.Item == nullptr) continue;
      EXPECT_EQ(f.Panel.HitPart, c.Part);
      if (c.Marker >= 0) {
        EXPECT_EQ(f.Panel.HitMarker, c.Marker);
      }
    }
  }
}

TEST(HitTest, CommentLinesAndPlaceholders) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("/* one */ /* two */ x + 1"));
  f.Frame();
  TDisplayItem* item = FindItemByAtom(f.Panel.RootItem.get(), f.Panel.RootItem->Atom);
  // Whichever box took the comments has two bands from its top edge.
  std::function<TDisplayItem*(TDisplayItem&)> commented = [&](TDisplayItem& i) -> TDisplayItem* {
    if (i.CommentsBefore == 2) return &i;
    for (TDisplayItem& c : i.Kids()) {
      if (TDisplayItem* found = commented(c)) return found;
    }
    return nullptr;
  };
  item = commented(*f.Panel.RootItem);
  ASSERT_NE(item, nullptr);
  // The measurer gives 14 units per line, so 14 + 3 lands three units into the second band, which
  // is line index 1.
  const TPointD second = f.Panel.View.Map({item->Rect.Left + 40, item->Rect.Top + 14 + 3});
  ASSERT_TRUE(f.Panel.HitTest(second.X, second.Y));
  EXPECT_EQ(f.Panel.HoverItem, item);
  EXPECT_EQ(f.Panel.HitPart, hpCommentBefore);
  EXPECT_EQ(f.Panel.HitLine, 1);
  // An empty placeholder is never hovered, nor is its parent taken instead.
  TDisplayItem& one = f.Panel.RootItem->Children[1];
  // Detaching leaves an empty slot in the tree, so the reference stays usable after the detached
  // box is deleted.
  f.Panel.DeleteItem(f.Panel.DetachItem(one));
  f.Frame();
  const TPointD hole = f.Panel.View.Map({one.Rect.Left + 10, one.Rect.Top + 10});
  EXPECT_FALSE(f.Panel.HitTest(hole.X, hole.Y));
}

TEST(View, OneNotchZoomsAboutTheMouseAndPanMovesOneToOne) {
  TVisFixture f;
  ASSERT_TRUE(f.SetPageText("x"));
  f.Frame();
  // The world point under the mouse is taken before the zoom and must map back to 110, 70
  // afterwards.
  const TPointD before = f.Panel.WorldPoint(110, 70);
  f.Panel.ZoomAt(110, 70, 120);
  EXPECT_DOUBLE_EQ(f.Panel.View.M11, std::pow(1.05, 4));
  const TPointD after = f.Panel.View.Map(before);
  EXPECT_NEAR(after.X, 110, 1e-9);
  EXPECT_NEAR(after.Y, 70, 1e-9);
  const double dx = f.Panel.View.Dx, dy = f.Panel.View.Dy;
  f.Panel.MouseDown({TMouseButton::Right, 300, 300});
  f.Panel.MouseMove({TMouseButton::None, 340, 280, false, false, true});
  EXPECT_NEAR(f.Panel.View.Dx, dx + 40, 1e-4);  // the pan start is kept in floats
  EXPECT_NEAR(f.Panel.View.Dy, dy - 20, 1e-4);
  // The release counts as movement too: 350 - 300 gives the final 50, measured from the press.
  f.Panel.MouseUp({TMouseButton::Right, 350, 280});
  EXPECT_NEAR(f.Panel.View.Dx, dx + 50, 1e-4);
  EXPECT_FALSE(f.Panel.Panning);
}

TEST(View, ScrollToAtomCentresTheBoxAndCaretSyncFindsIt) {
  TVisFixture f(false);
  std::string text = "x";
  for (int i = 0; i < 40; ++i) text += ", x";
  ASSERT_TRUE(f.SetPageText(text));
  f.Frame();
  const size_t last = text.size() - 1;
  // Each ", x" adds three characters, so the text has 121, last is 120, and 117 is the x of
  // Children[39].
  f.Source->ScrollToTextPos(static_cast<int>(last - 3));  // the statement before the last
  EXPECT_EQ(f.Panel.AnimationKind, akScroll);
  const TDisplayItem& target = f.Panel.RootItem->Children[39];
  f.Host.Now += 250;
  f.Frame();
  // 350 is half the client height of 700. A box with top 1000 and height 40 would need Dy -670,
  // putting its middle, 1020, at 350.
  EXPECT_NEAR(f.Panel.View.Dy, -target.Rect.Top - target.Rect.Height() / 2 + 350, 1e-3);
  EXPECT_DOUBLE_EQ(f.Panel.View.Dx, 0);
  // A click on a box puts the caret on its text, and that caret move scrolls nothing.
  const TPointD p = f.Panel.View.Map({target.Rect.Left + 30, target.Rect.Bottom - 3});
  f.Panel.MouseDown({TMouseButton::Left, p.X, p.Y});
  ASSERT_FALSE(f.Host.Carets.empty());
  // The node's recorded start (its statement's, blank included).
  for (int caret : f.Host.Carets) {
    // Position 116 is the blank before the x and 117 the x itself; either is accepted.
    EXPECT_GE(caret, static_cast<int>(last - 4));
    EXPECT_LE(caret, static_cast<int>(last - 3));
  }
}

}  // namespace
}  // namespace vistest
