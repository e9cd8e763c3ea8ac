// The bitmap behind loadimage and the image routines: sizes, pixel addressing, Create and Resize.
#include <gtest/gtest.h>

#include <cstdint>

#include "builtins/Fastbitmap.h"

using TolvoParser::TFastDIBitmap;

namespace {

// Numbers every pixel by its position, so a kept or cleared pixel shows which it was.
void Number(TFastDIBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height; ++y) {
    for (int x = 0; x < bitmap.Width; ++x) bitmap.Row(y)[x] = 0x10000u * (y + 1) + x + 1;
  }
}

}  // namespace

// Pixel (x, y) is word y * Stride + x: row 0 on top, rows packed without padding.
TEST(FastBitmap, PixelsAreAddressedTopRowFirst) {
  TFastDIBitmap bitmap(3, 2);
  ASSERT_NE(bitmap.Pixels, nullptr);
  Number(bitmap);
  EXPECT_EQ(bitmap.Stride, 3);
  EXPECT_EQ(bitmap.Pixels[0], 0x10001u);
  EXPECT_EQ(bitmap.Pixels[1 * bitmap.Stride + 2], 0x20003u);
  EXPECT_EQ(bitmap.Row(1), bitmap.Pixels + 3);
}

// The same size keeps the pixels; any other size, a requested 0 against the stored 1 among them,
// makes a new black bitmap.
TEST(FastBitmap, ResizeKeepsPixelsOnlyAtTheStoredSize) {
  struct Case {
    int fromW, fromH, toW, toH;
    int w, h;
    bool kept;
  };
  const Case cases[] = {
      {3, 2, 3, 2, 3, 2, true},
      {1, 1, 1, 1, 1, 1, true},
      {1, 1, 0, 0, 1, 1, false},  // 0 differs from the 1 it became
      {0, 0, 0, 1, 1, 1, false},
      {3, 2, 2, 3, 2, 3, false},
      {3, 2, 4, 4, 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH);
    TFastDIBitmap bitmap(c.fromW, c.fromH);
    ASSERT_NE(bitmap.Pixels, nullptr);
    Number(bitmap);
    EXPECT_TRUE(bitmap.Resize(c.toW, c.toH));
    ASSERT_NE(bitmap.Pixels, nullptr);
    EXPECT_EQ(bitmap.Width, c.w);
    EXPECT_EQ(bitmap.Stride, c.w);
    EXPECT_EQ(bitmap.Height, c.h);
    EXPECT_EQ(bitmap.Pixels[0], c.kept ? 0x10001u : 0u);
    EXPECT_EQ(bitmap.Row(c.h - 1)[c.w - 1], c.kept ? 0x10000u * c.h + c.w : 0u);
  }
}

// A refused size gives false and no pixels, never the old ones; a later good size recovers.
TEST(FastBitmap, RefusedSizesLeaveNoPixels) {
  struct Case {
    int width, height;
  };
  const Case refused[] = {{-1, 5}, {5, -1}, {1 << 16, 1 << 15}, {1 << 30, 1 << 30}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    TFastDIBitmap bitmap(2, 2);
    ASSERT_NE(bitmap.Pixels, nullptr);
    EXPECT_FALSE(bitmap.Resize(c.width, c.height));
    EXPECT_EQ(bitmap.Pixels, nullptr);
    // The same refused size again stays refused.
    EXPECT_FALSE(bitmap.Resize(c.width, c.height));
    EXPECT_FALSE(bitmap.Create(c.width, c.height));
    EXPECT_EQ(bitmap.Pixels, nullptr);
    EXPECT_TRUE(bitmap.Create(2, 1));
    ASSERT_NE(bitmap.Pixels, nullptr);
    EXPECT_EQ(bitmap.Row(0)[1], 0u);
  }
}

// Create always starts afresh, even at the stored size.
TEST(FastBitmap, CreateClearsAtTheSameSize) {
  TFastDIBitmap bitmap(2, 2);
  Number(bitmap);
  EXPECT_TRUE(bitmap.Create(2, 2));
  EXPECT_EQ(bitmap.Row(1)[1], 0u);
}
