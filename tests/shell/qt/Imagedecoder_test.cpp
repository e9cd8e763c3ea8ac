// loadimage through Qt's image formats, as the program wires it up.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "builtins/Imagefuncs.h"
#include "interpreter/Parser.h"
#include "shell/qt/Imagedecoder.h"

using namespace TolvoParser;

namespace {

// Runs a program; the value as text or "Error: " and the message.
std::string RunText(TParser& parser, const std::string& text) {
  // The order matters: the text is parsed first, then its variables are bound, and only then can
  // it be calculated. A text that doesn't parse returns early and is never run.
  parser.SetText(text);
  if (!parser.ParseText(nullptr, nullptr)) return "Parse error: " + parser.ErrorText;
  parser.BindVariables();
  TCalcInfo info;
  const TReturnValue value = parser.Calculate(&info);
  return info.Error ? "Error: " + info.ErrorText : value.GetString();
}

}  // namespace

TEST(ImageDecoder, ProgramLoadsPngPixelsAsRgbOverBlack) {
  // Without the program's own decoder in place the rest would test something else, so the test
  // stops here.
  ASSERT_EQ(GetImageDecoder(), &ProgramImageDecoder());
  QTemporaryDir dir;
  QImage image(3, 2, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(255, 0, 0, 255));
  image.setPixel(1, 0, qRgba(0, 255, 0, 255));
  image.setPixel(2, 0, qRgba(0, 0, 255, 255));
  image.setPixel(0, 1, qRgba(0x12, 0x34, 0x56, 255));
  image.setPixel(1, 1, qRgba(200, 100, 50, 0));    // fully transparent: black
  image.setPixel(2, 1, qRgba(255, 255, 255, 128));  // half transparent over black
  const QString path = dir.filePath("pixels.png");
  ASSERT_TRUE(image.save(path));

  std::list<TVarEntryBase*> globals;
  TParser parser(&globals);
  // Packs both sizes into one number: 3 * 10 + 2 = 32.
  EXPECT_EQ(RunText(parser, "loadimage('" + path.toStdString() + "'; d[]; cx; cy), cx * 10 + cy"), "32");
  auto* d = static_cast<TArrayEntry*>(parser.Vars.FindVariable("d", VarArray));
  ASSERT_NE(d, nullptr);
  // Pixels are stored row by row, 3 * 2 = 6 of them, so index 3 is the first pixel of the second
  // row.
  ASSERT_EQ(d->Length, 6);
  EXPECT_EQ(d->GetAt(0), 0xFF0000);
  EXPECT_EQ(d->GetAt(1), 0x00FF00);
  EXPECT_EQ(d->GetAt(2), 0x0000FF);
  EXPECT_EQ(d->GetAt(3), 0x123456);
  EXPECT_EQ(d->GetAt(4), 0);
  const int grey = static_cast<int>(d->GetAt(5)) & 0xFF;
  EXPECT_NEAR(grey, 128, 2);
  // Multiplying by 0x010101 repeats the byte in all three channels, 0x80 giving 0x808080, so this
  // demands a pure grey.
  EXPECT_EQ(static_cast<int>(d->GetAt(5)), grey * 0x010101);

  EXPECT_EQ(RunText(parser, "loadimage('" + dir.filePath("missing.png").toStdString() + "'; d[]; cx; cy)"),
            "Error: LoadImage: can not load image");
  parser.Clear();
}
