// Layout with fixed text metrics and a recording canvas: every rectangle, marker and drop target
// follows from the sizes of the texts by the rules of the boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include "VisFixture.h"

namespace vistest {
namespace {

bool Has(const TRecordingCanvas& canvas, const std::string& op) {
  return std::find(canvas.Ops.begin(), canvas.Ops.end(), op) != canvas.Ops.end();
}

TEST(Layout, OperatorBoxesFromFixedMetrics) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("x + 12"));
  f.Frame();
  const TDisplayItem& root = *f.Panel.RootItem;
  const TDisplayItem& x = root.Children[0];
  const TDisplayItem& twelve = root.Children[1];
  EXPECT_EQ(root.Rect, (TRectF{0, 128, 0, 80}));
  EXPECT_EQ(root.MenuRect, (TRectF{3, 17, 5, 23}));
  EXPECT_EQ(x.Rect, (TRectF{5, 49, 28, 75}));
  EXPECT_EQ(x.MenuRect, (TRectF{8, 22, 33, 51}));
  EXPECT_EQ(twelve.Rect, (TRectF{67, 123, 28, 75}));
  EXPECT_FLOAT_EQ(f.Panel.ExtentWidth, 130);
  EXPECT_FLOAT_EQ(f.Panel.ExtentHeight, 82);
  // The symbol 5 after the left operand, centred on the operands; the label bar in the kind's
  // colour; the frame with its shadow; the menu symbol.
  EXPECT_TRUE(Has(f.Canvas, "text '+' 54,44.5 0"));
  EXPECT_TRUE(Has(f.Canvas, "fill 17,123,5,23 8421504"));
  EXPECT_TRUE(Has(f.Canvas, "text 'Operator' 19,7 16777215"));
  EXPECT_TRUE(Has(f.Canvas, "rect 2,130,2,82 10526880 w2"));
  EXPECT_TRUE(Has(f.Canvas, "rect 0,128,0,80 8409168 w2"));
  EXPECT_TRUE(Has(f.Canvas, "text 'Const' 86,35 16777215"));
  EXPECT_TRUE(f.Panel.DropTargets.empty());
}

TEST(Layout, SequenceMarkersAndDropTargets) {
  TVisFixture f;
  ASSERT_TRUE(f.SetPageText("x, y"));
  f.Frame();
  TDisplayItem& seq = *f.Panel.RootItem;
  ASSERT_EQ(seq.Kind, dkSequence);
  EXPECT_EQ(seq.Rect, (TRectF{0, 74, 0, 193}));
  ASSERT_EQ(seq.MarkerCount(), 3);
  EXPECT_EQ(seq.Markers[0], (TRectF{5, 17, 28, 40}));
  EXPECT_EQ(seq.Markers[1], (TRectF{13, 25, 101, 113}));
  EXPECT_EQ(seq.Markers[2], (TRectF{5, 17, 174, 186}));
  EXPECT_TRUE(Has(f.Canvas, "dash 9,95-9,119 0 w1"));
  // An empty slot among three gets a minus marker numbered right after it.
  f.Panel.InsertPlaceholder(seq, 1);
  f.Frame();
  ASSERT_EQ(seq.MarkerCount(), 5);
  EXPECT_EQ(seq.Children[1].Rect, (TRectF{5, 25, 119, 139}));
  EXPECT_EQ(seq.Markers[2], (TRectF{27, 39, 121, 133}));
  EXPECT_EQ(seq.Markers[3], (TRectF{13, 25, 145, 157}));
  EXPECT_EQ(seq.Markers[4], (TRectF{5, 17, 218, 230}));
  ASSERT_EQ(f.Panel.DropTargets.size(), 1u);
  EXPECT_EQ(f.Panel.DropTargets[0], &seq.Children[1]);
  EXPECT_TRUE(Has(f.Canvas, "fill 5,25,119,139 8409168"));  // a placeholder: frame colour
  EXPECT_TRUE(Has(f.Canvas, "fill 10,20,124,134 0"));        // with a black centre
}

TEST(Layout, FunctionCallsHangTheirArgumentsBelowTheParameterBoxes) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("sqrt(16)"));
  f.Frame();
  const TDisplayItem& call = *f.Panel.RootItem;
  ASSERT_EQ(call.LabelLayouts.size(), 2u);
  const TMeasuredText& name = *call.LabelLayouts[0];
  const TMeasuredText& param = *call.LabelLayouts[1];
  EXPECT_EQ(name.Font, TVisFont::Bold);
  // content at (5, 28); arguments 25 below the name
  const TDisplayItem& arg = call.Children[0];
  EXPECT_FLOAT_EQ(arg.Rect.Left, 5);
  EXPECT_FLOAT_EQ(arg.Rect.Top, 28 + name.Height + 25);
  const float boxLeft = 5 + name.Width + 10;
  EXPECT_TRUE(Has(f.Canvas, "rect " + TRecordingCanvas::Rect({boxLeft, boxLeft + param.Width + 4, 28,
                                                              28 + param.Height + 4}) +
                                " 0 w1"));
  EXPECT_EQ(f.Canvas.Count("dash "), 1u);
}

// The box that grows after a drop: only its outline, from 20 x 20 to its size in 200 ms, and the
// boxes around it follow.
TEST(Layout, ItemAnimationSizesOverTime) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("x + 12"));
  f.Frame();
  TDisplayItem& twelve = f.Panel.RootItem->Children[1];
  f.Panel.StartItemAnimation(&twelve, {20, 20});
  struct Step {
    uint32_t Ms;
    float RootRight;
    const char* Outline;
  } steps[] = {
      {0, 92, "rect 67,87,28,48 8409168 w2"},
      {100, 110, "rect 67,105,28,61.5 8409168 w2"},
      {200, 128, "rect 67,123,28,75 8409168 w2"},
  };
  const uint32_t start = f.Host.Now;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Ms);
    f.Host.Now = start + s.Ms;
    f.Frame();
    EXPECT_FLOAT_EQ(f.Panel.RootItem->Rect.Right, s.RootRight);
    EXPECT_TRUE(Has(f.Canvas, s.Outline));
    EXPECT_FALSE(Has(f.Canvas, "text '12' 72,56 0"));  // no content while it grows
    EXPECT_EQ(f.Host.QueuedCommits, 0);
  }
  f.Host.Now = start + 201;
  f.Frame();
  EXPECT_EQ(f.Host.QueuedCommits, 1);
  EXPECT_EQ(f.Panel.AnimItem, nullptr);
  f.Frame();
  EXPECT_TRUE(Has(f.Canvas, "text '12' 72,56 0"));
}

TEST(Layout, TextsAreMeasuredOncePerTextAndReusedByRebuilds) {
  TVisFixture f(false);
  ASSERT_TRUE(f.SetPageText("x + 12, x + 12"));
  f.Frame();
  const int first = f.Measurer.Calls;
  f.Frame();
  ASSERT_TRUE(f.SetPageText("x + 12, x + 12, x + 12"));
  f.Frame();
  f.Panel.SetSimpleTerms(true);
  f.Panel.SetSimpleTerms(false);
  f.Frame();
  EXPECT_EQ(f.Measurer.Calls, first);
}

TEST(Frame, EmptyProgramShowsThePlaceholderTheStartPictureAndTheBin) {
  TVisFixture f;
  f.Frame();
  EXPECT_TRUE(Has(f.Canvas, "transform 1 32 23.3333"));
  EXPECT_TRUE(Has(f.Canvas, "picture 2 0,0 1"));
  EXPECT_TRUE(Has(f.Canvas, "fill 0,20,0,20 8409168"));
  EXPECT_TRUE(Has(f.Canvas, "picture 0 in 940,1000,642,700 0.5"));
  EXPECT_FALSE(f.Host.Horizontal.Visible);
}

TEST(Frame, ScrollBarsFollowTheExtentAndTheZoom) {
  TVisFixture f(false);
  std::string text = "x";
  for (int i = 0; i < 60; ++i) text += ", x";
  ASSERT_TRUE(f.SetPageText(text));
  f.Frame();
  const int extent = static_cast<int>(f.Panel.ExtentHeight);
  ASSERT_GT(extent, 700);
  EXPECT_TRUE(f.Host.Vertical.Visible);
  EXPECT_EQ(f.Host.Vertical.PageSize, 700);
  EXPECT_EQ(f.Host.Vertical.Maximum, extent - 700 + 1);
  EXPECT_EQ(f.Host.Vertical.Position, -10);
  EXPECT_FALSE(f.Host.Horizontal.Visible);
  f.Panel.SetScrollY(300);
  f.Frame();
  EXPECT_EQ(f.Host.Vertical.Position, 300);
}

}  // namespace
}  // namespace vistest
