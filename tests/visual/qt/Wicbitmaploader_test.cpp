#include "visual/qt/Wicbitmaploader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

// Pixels that are not fully transparent: the picture shows something.
int DrawnPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return n;
}

TEST(PictureLoader, ReadsEachPictureAtItsSize) {
  struct Case {
    const char* Name;
    QSize Size;
  } cases[] = {{"ClosedBin", {120, 116}}, {"OpenBin", {120, 116}}, {"StartHere", {150, 52}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage image;
    ASSERT_TRUE(visual::LoadPngResource(c.Name, image));
    EXPECT_EQ(image.size(), c.Size);
    EXPECT_GT(DrawnPixels(image), image.width() * image.height() / 20);
    // Sharp on a screen with two device pixels per DIP, the same size in DIPs.
    QImage sharp;
    ASSERT_TRUE(visual::LoadPngResource(c.Name, sharp, 2.0));
    EXPECT_EQ(sharp.size(), c.Size * 2);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(c.Size));
  }
  // The two bins differ.
  QImage open;
  QImage closed;
  visual::LoadPngResource("OpenBin", open);
  visual::LoadPngResource("ClosedBin", closed);
  EXPECT_NE(open, closed);
}

TEST(PictureLoader, AMissingPictureLeavesTheImageAlone) {
  QImage image(3, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (const char* name : {"NoSuchPicture", "", "closedbin"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(visual::LoadPngResource(name, image));
    EXPECT_EQ(image.size(), QSize(3, 3));
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::red).rgb());
  }
}

}  // namespace
