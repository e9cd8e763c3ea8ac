/*
 * Runs the image built-ins as script programs and checks the result text, the output variables and
 * the arrays they leave behind. Pixels are doubles holding colour numbers, stored row after row.
 * Loading goes through a decoder installed for the time of a test, and viewing ends in a message
 * whose pixels a recording receiver copies. Several size checks use sides whose product matches
 * the data length by sign or by 32-bit wrapping and must still be refused. Output variables are
 * often preset to odd values, to show whether a refusal wrote to them.
 */
#include "builtins/Imagefuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/Convert.h"
#include "platform/WindowPort.h"
#include "tests/builtins/ScriptFixture.h"
#include "tests/builtins/TestImageDecoder.h"
#include "tests/platform/SmallBudget.h"

namespace {
using namespace kxtest;
using TolvoParser::TViewImageData;
using TolvoParser::UM_IMAGEVIEW_SHOWIMAGE;

// 65793 is 0x010101, which puts the same level into red, green and blue: 7 becomes 0x070707 =
// 460551.
std::vector<double> Grey(const std::vector<int>& levels) {
  std::vector<double> pixels;
  for (int g : levels) pixels.push_back(g * 65793.0);
  return pixels;
}

// A texture of random grey levels, its spectrum free of zero components in practice.
std::vector<double> Texture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> levels(static_cast<size_t>(width) * height);
  for (int& g : levels) g = static_cast<int>(random() % 256);
  return Grey(levels);
}

// ---- loadimage ----

class LoadImage : public ::testing::Test {
 protected:
  // The decoder is global state holding a plain pointer into this fixture, so TearDown must clear
  // it before the fixture dies. Tests that install another decoder in their body are covered by
  // the same reset.
  void SetUp() override { TolvoParser::SetImageDecoder(&Decoder); }
  void TearDown() override { TolvoParser::SetImageDecoder(nullptr); }

  TPpmDecoder Decoder;
  TTempFolder Folder;
};

TEST_F(LoadImage, PixelsArriveRowAfterRowWithoutTheTopByte) {
  const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0};
  WriteBytes(Folder.File("six.ppm"), PpmFile(3, 2, pixels));
  TScript script;
  // d[] starts with ten elements, so the comparison with six pixels also proves that loading
  // replaces the old length.
  ASSERT_EQ(script.Go("d[9]=1, loadimage('" + Folder.File("six.ppm") + "';d[];cx;cy)"), "0");
  EXPECT_EQ(script.Number("cx"), 3);
  EXPECT_EQ(script.Number("cy"), 2);
  EXPECT_EQ(script.Values("d"), std::vector<double>(pixels.begin(), pixels.end()));
}

TEST_F(LoadImage, TheDecoderGetsTheNameInUtf8) {
  // The file is created under its UTF-8 name while the script uses the single byte E9 for the same
  // letter, so finding the file needs the conversion. The pixel 0x808080 is 8421504 in decimal.
  WriteBytes(Folder.File("caf\xC3\xA9.ppm"), PpmFile(1, 1, {0x808080}));
  EXPECT_EQ(RunProgram("loadimage('" + Folder.File("caf\xE9.ppm") + "';d[];cx;cy), d[0]"),
            "8421504");
  EXPECT_EQ(Decoder.LastPath, Folder.File("caf\xC3\xA9.ppm"));
}

TEST_F(LoadImage, WhatCannotBeLoadedIsAnError) {
  WriteBytes(Folder.File("bad.ppm"), "P6\n2 2\n255\nxy");
  for (const std::string& name : {Folder.File("missing.ppm"), Folder.File("bad.ppm")}) {
    EXPECT_EQ(RunProgram("loadimage('" + name + "';d[];cx;cy)"),
              "Error: LoadImage: can not load image")
        << name;
  }
  TolvoParser::SetImageDecoder(nullptr);
  WriteBytes(Folder.File("one.ppm"), PpmFile(1, 1, {1}));
  EXPECT_EQ(RunProgram("loadimage('" + Folder.File("one.ppm") + "';d[];cx;cy)"),
            "Error: LoadImage: can not load image");
  for (const char* program : {"loadimage('a';5;cx;cy)", "loadimage('a';d[];1;cy)"}) {
    EXPECT_EQ(RunProgram(program).rfind("Parse error: ", 0), 0u) << program;
  }
}

// A decoder whose image has more pixels than an array may hold.
class THugeDecoder : public TolvoParser::TImageDecoder {
 public:
  std::unique_ptr<TolvoParser::TFastDIBitmap> Decode(const std::string&) override {
    auto bitmap = std::make_unique<TolvoParser::TFastDIBitmap>(1, 1);
    // Claims 2^28 pixels; only the size may be looked at.
    bitmap->Width = bitmap->Stride = 1 << 16;
    bitmap->Height = 1 << 12;
    return bitmap;
  }
};

TEST_F(LoadImage, ImagesBeyondTheArrayLimitAreRefused) {
  THugeDecoder huge;
  TolvoParser::SetImageDecoder(&huge);
  TScript script;
  // cx keeps its 5: the size is refused before the output variables are written.
  EXPECT_EQ(script.Go("cx=5, loadimage('x';d[];cx;cy)"), "Error: LoadImage: can not load image");
  EXPECT_EQ(script.Number("cx"), 5);
}

TEST(FastBitmap, SizesAndFailures) {
  struct Case {
    int width, height;
    int w, h;
    bool pixels;
  };
  // A zero side is raised to 1, while a negative one is kept and leaves Pixels null. 2^30 x 2^30
  // is 2^60 pixels, which must end in a null pointer and not in an exception.
  const Case cases[] = {{3, 2, 3, 2, true},
                        {0, 0, 1, 1, true},
                        {0, 5, 1, 5, true},
                        {-1, 5, -1, 5, false},
                        {1 << 30, 1 << 30, 1 << 30, 1 << 30, false}};
  for (const Case& c : cases) {
    TolvoParser::TFastDIBitmap bitmap(c.width, c.height);
    EXPECT_EQ(bitmap.Width, c.w);
    EXPECT_EQ(bitmap.Stride, c.w);
    EXPECT_EQ(bitmap.Height, c.h);
    ASSERT_EQ(bitmap.Pixels != nullptr, c.pixels) << c.width << "x" << c.height;
    if (c.pixels) {
      EXPECT_EQ(bitmap.Row(c.h - 1)[c.w - 1], 0u);
    }
  }
}

// ---- viewimage ----

struct TShown {
  std::vector<int32_t> pixels;
  int32_t columns, lines, tab;
};

// The image viewer's address bound to a receiver that copies what it is sent, as the viewer does
// while the sender waits.
class ViewImage : public ::testing::Test {
 protected:
  void SetUp() override {
    Viewer.SetReply([this](platform::WindowMessage& m) -> platform::LResult {
      if (m.message != UM_IMAGEVIEW_SHOWIMAGE) return 0;
      // lParam points at the sender's data, so the pixels are copied here and not referenced. The
      // product is taken in 64 bits so that large sides cannot wrap. The lock guards Shown in case
      // the message arrives on another thread than the test's.
      const auto* data = reinterpret_cast<const TViewImageData*>(m.lParam);
      std::lock_guard<std::mutex> lock(Mutex);
      Shown.push_back(
          {std::vector<int32_t>(data->pixels, data->pixels + int64_t{data->columns} * data->lines),
           data->columns, data->lines, data->tab});
      return 0;
    });
    platform::WindowPort::Instance().Bind(platform::WindowId::ImageView, &Viewer);
  }
  // Must run before Viewer is destroyed, as the port would otherwise keep its address.
  void TearDown() override {
    platform::WindowPort::Instance().Unbind(platform::WindowId::ImageView, &Viewer);
  }

  std::mutex Mutex;
  std::vector<TShown> Shown;
  platform::RecordingReceiver Viewer;
};

TEST_F(ViewImage, SendsWhatFitsAndRefusesTheRest) {
  struct Case {
    const char* what;
    int values;
    const char* arguments;  // columns;lines;num
    const char* result;
    int columns, lines, tab;  // of the image sent, when one is
  };
  // The sides are multiplied before truncation: 2.5 * 4 = 10 matches ten values, then 2 columns
  // are sent and 8 pixels used. For -3 and -4 the product 12 also matches, so the sign needs a
  // test of its own. Tabs run from 0 to 255.
  const Case cases[] = {
      {"12 values as 3 x 4", 12, "3;4;0", "-1", 3, 4, 0},
      {"a fractional side is truncated after the test", 10, "2.5;4;1", "-1", 2, 4, 1},
      {"the last tab", 4, "2;2;255", "-1", 2, 2, 255},
      {"a tab beyond the last", 4, "2;2;256", "0", 0, 0, 0},
      {"a negative tab", 4, "2;2;-1", "0", 0, 0, 0},
      {"negative sides", 12, "-3;-4;0", "0", 0, 0, 0},
      {"another length", 11, "3;4;0", "0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Shown.clear();
    TScript script;
    ASSERT_EQ(script.Prepare(std::string("viewimage(d[];") + c.arguments + ")"), "");
    std::vector<double> data(c.values);
    for (int i = 0; i < c.values; ++i) data[i] = i * 1000.7;
    script.Fill("d", data);
    EXPECT_EQ(script.Calculate(), c.result) << c.what;
    if (std::string(c.result) == "0") {
      EXPECT_TRUE(Shown.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(Shown.size(), 1u) << c.what;
    EXPECT_EQ(Shown[0].columns, c.columns) << c.what;
    EXPECT_EQ(Shown[0].lines, c.lines) << c.what;
    EXPECT_EQ(Shown[0].tab, c.tab) << c.what;
    for (size_t i = 0; i < Shown[0].pixels.size(); ++i) {
      EXPECT_EQ(Shown[0].pixels[i], static_cast<int32_t>(i * 1000.7)) << c.what;
    }
  }
  // Viewer keeps its messages across the cases, so the last one comes from the case with tab 255.
  // It has to be sent and not posted, because the receiver reads through a pointer to the sender's
  // data.
  const auto messages = Viewer.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(messages.back().wasSend);
  EXPECT_EQ(messages.back().wParam, 0u);
}

TEST_F(ViewImage, PixelValuesKeepTheirLow32Bits) {
  TScript script;
  // 4294967295 is 2^32 - 1, all 32 bits set, which reads as -1 when signed. 16777215.9 loses its
  // fraction and becomes 0xFFFFFF, and 2^32 + 7 keeps 7.
  ASSERT_EQ(script.Go("d[0]=4294967295, d[1]=16777215.9, d[2]=-1, d[3]=4294967296+7, "
                      "viewimage(d[];2;2;0)"),
            "-1");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].pixels, (std::vector<int32_t>{-1, 0xFFFFFF, -1, 7}));
}

// Values at the edges of 32 bits, beyond them and NaN become what the one conversion rule of the
// program gives.
TEST_F(ViewImage, PixelValuesAtThe32BitEdgesFollowTheConversionRule) {
  const std::vector<double> values = {2147483647.9, 2147483648.0,  -2147483648.5, -2147483649.0,
                                      -2147483647.5, 4294967296.5, 1e300,         -1e300,
                                      std::nan(""),  -0.9,         0x1p63,        -0x1p63 + 4096};
  TScript script;
  ASSERT_EQ(script.Prepare("viewimage(d[];12;1;0)"), "");
  script.Fill("d", values);
  EXPECT_EQ(script.Calculate(), "-1");
  ASSERT_EQ(Shown.size(), 1u);
  ASSERT_EQ(Shown[0].pixels.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(Shown[0].pixels[i], platform::DoubleToInt32(values[i])) << values[i];
  }
  // These two fix the rule by value, so the test does more than compare the conversion with
  // itself. 2^31 has the low bits 0x80000000, which is INT32_MIN, and -2^31 - 1 has 0x7FFFFFFF,
  // which is INT32_MAX.
  EXPECT_EQ(Shown[0].pixels[1], INT32_MIN);
  EXPECT_EQ(Shown[0].pixels[3], INT32_MAX);
}

// ---- filterimage ----

TEST(FilterImage, SmoothsAndStretchesGreyLevels) {
  struct Case {
    const char* what;
    std::vector<double> data;
    const char* arguments;  // columns;lines;filter;normalize
    const char* result;
    std::vector<double> after;
  };
  // Three-point means: in 0 90 0 90 0 the middle is (90+0+90)/3 = 60 and its neighbours (0+90+0)/3
  // = 30, and each end equals its inner neighbour.
  const std::vector<int> rows = {0, 90, 0, 90, 0, 0, 90, 0, 90, 0};
  const std::vector<double> colour = {0x123456, 0xABCDEF, 0x0000FF, 0x010100};
  // The stretch factor is a whole number: 50..150 gives 255/100 = 2, so 75 becomes (75-50)*2 = 50,
  // and 10..210 gives 255/200 = 1, a pure shift. The grey level is the lowest byte, which is why
  // four different reds with blue 0xF0 all turn into 240.
  const Case cases[] = {
      {"rows, then columns", Grey(rows), "5;2;1;0", "-1",
       Grey({30, 30, 60, 30, 30, 30, 30, 60, 30, 30})},
      {"columns after rows", Grey({0, 0, 90, 90, 0, 0, 90, 90}), "2;4;1;0", "-1",
       Grey({30, 30, 30, 30, 60, 60, 60, 60})},
      {"stretch 50..150 by 2", Grey({50, 100, 150, 75}), "2;2;0;1", "-1", Grey({0, 100, 200, 50})},
      {"stretch 10..210 only moves down", Grey({10, 210, 110, 60}), "2;2;0;1", "-1",
       Grey({0, 200, 100, 50})},
      {"0..255 is left as it is", colour, "2;2;0;1", "-1", colour},
      {"one grey level is left as it is", Grey({7, 7, 7, 7}), "2;2;0;1", "-1", Grey({7, 7, 7, 7})},
      {"nothing asked, nothing changed", colour, "2;2;0;0", "-1", colour},
      {"the filter makes colours grey",
       {0x1200F0, 0x3400F0, 0x5600F0, 0x7800F0},
       "2;2;1;0",
       "-1",
       Grey({240, 240, 240, 240})},
      {"one column is not filtered", Grey({1, 200, 3}), "1;3;1;0", "-1", Grey({1, 200, 3})},
      {"another length", Grey({1, 2, 3}), "2;2;1;1", "0", Grey({1, 2, 3})},
      {"negative sides", Grey({1, 2, 3, 4}), "-2;-2;1;1", "0", Grey({1, 2, 3, 4})},
  };
  for (const Case& c : cases) {
    TScript script;
    ASSERT_EQ(script.Prepare(std::string("filterimage(d[];") + c.arguments + ")"), "");
    script.Fill("d", c.data);
    EXPECT_EQ(script.Calculate(), c.result) << c.what;
    EXPECT_EQ(script.Values("d"), c.after) << c.what;
  }
}

// ---- shrinkimage ----

TEST(ShrinkImage, AveragesBlocksPerColour) {
  // 5 x 4, factor 2: the last column takes no part.
  std::vector<double> image(20);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) image[y * 5 + x] = (x * 40) * 65536 + (y * 50) * 256 + (x + y);
  }
  // Computes the expected pixel independently: each channel is averaged over the 2 x 2 block and
  // cut to a whole number. Block (0, 0) gives r = 80/4 = 20, g = 100/4 = 25 and b = 4/4 = 1.
  auto block = [&](int X, int Y) {
    int r = 0, g = 0, b = 0;
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < 2; ++j) {
        const int p = static_cast<int>(image[(2 * Y + k) * 5 + 2 * X + j]);
        r += p >> 16;
        g += (p >> 8) & 255;
        b += p & 255;
      }
    }
    return static_cast<double>((r / 4) * 65536 + (g / 4) * 256 + b / 4);
  };
  const std::vector<double> expected = {block(0, 0), block(1, 0), block(0, 1), block(1, 1)};
  // The second program writes into its own source array, so the averages must not be disturbed by
  // pixels already stored.
  for (const char* program : {"shrinkimage(s[];w;h;d[];5;4;2)", "shrinkimage(d[];w;h;d[];5;4;2)"}) {
    TScript script;
    ASSERT_EQ(script.Prepare(program), "");
    script.Fill("d", image);
    EXPECT_EQ(script.Calculate(), "1") << program;
    EXPECT_EQ(script.Number("w"), 2);
    EXPECT_EQ(script.Number("h"), 2);
    // Character 12 is the first one after "shrinkimage(", the name of the target array.
    EXPECT_EQ(script.Values(program[12] == 's' ? "s" : "d"), expected) << program;
  }
}

TEST(ShrinkImage, Refusals) {
  struct Case {
    const char* program;
    const char* result;
    double w;  // wnew afterwards (starts as -1)
  };
  // d[] has 16 elements, enough for 4 x 4. A width of 3 is refused because 3/2 leaves 1 column.
  // 65536 * 65536 is 2^32, which is 0 in 32 bits, so the length test needs the wider product.
  const Case cases[] = {
      {"shrinkimage(s[];w;h;d[];4;4;1)", "Error: ShrinkImage: illegal factor", -1},
      {"shrinkimage(s[];w;h;d[];3;4;2)", "Error: ShrinkImage: Illegal resulting size", -1},
      {"shrinkimage(s[];w;h;d[];-8;4;2)", "Error: ShrinkImage: Illegal resulting size", -1},
      // The new size is stored before the data are measured.
      {"shrinkimage(s[];w;h;d[];4;5;2)", "Error: ShrinkImage: Illegal source data length", 2},
      {"shrinkimage(s[];w;h;d[];65536;65536;2)", "Error: ShrinkImage: Illegal source data length",
       32768},
      {"shrinkimage(s[];w;h;d[];4;4;2)", "1", 2},
  };
  for (const Case& c : cases) {
    TScript script;
    EXPECT_EQ(script.Go(std::string("w=-1, d[15]=0, ") + c.program), c.result) << c.program;
    EXPECT_EQ(script.Number("w"), c.w) << c.program;
  }
}

// ---- averageimage ----

TEST(AverageImage, MeansOfRowsOrColumnsOfARegion) {
  // 4 x 3: element y * 4 + x holds 10 * y + x.
  struct Case {
    const char* arguments;  // startx;starty;width;height;horizontal
    const char* result;
    std::vector<double> means;  // r[] starts as {-1}
  };
  // The first four numbers are the region, and zero width with zero height means the whole image;
  // zero for the width alone gives 0 and leaves r[] as it was. Region 1;1;2;2 holds 11 12 over 21
  // 22: the rows give 11.5 and 21.5, the columns 16 and 17.
  const Case cases[] = {
      {"0;0;0;0;1", "1", {1.5, 11.5, 21.5}},
      {"0;0;0;0;0", "1", {10, 11, 12, 13}},
      {"1;1;2;2;1", "1", {11.5, 21.5}},
      {"1;1;2;2;0", "1", {16, 17}},
      {"3;2;1;1;0", "1", {23}},
      {"0;1;0;2;1", "0", {-1}},
  };
  for (const Case& c : cases) {
    TScript script;
    EXPECT_EQ(script.Go(std::string("for(y=0;y<3;y+=1; for(x=0;x<4;x+=1; d[y*4+x]=10*y+x)), "
                                    "r[0]=-1, averageimage(d[];4;3;") +
                        c.arguments + ";r[])"),
              c.result)
        << c.arguments;
    EXPECT_EQ(script.Values("r"), c.means) << c.arguments;
  }
}

TEST(AverageImage, Refusals) {
  struct Case {
    const char* arguments;  // data[];cols;lines;startx;starty;width;height
    const char* result;
  };
  // d[] has 12 elements, so 4 x 4 fails on length. Starting at column 2 with width 3 reaches 5 and
  // passes the 4 columns; the last case touches both far edges and is allowed.
  const Case cases[] = {
      {"d[];4;4;0;0;0;0", "Error: averageimage: Illegal data length"},
      // 2^32 elements in 64 bits, none in 32.
      {"e[];65536;65536;0;0;0;0", "Error: averageimage: Illegal data length"},
      {"d[];4;3;2;0;3;1", "Error: averageimage: wrong or negative parameter"},
      {"d[];4;3;0;0;1;4", "Error: averageimage: wrong or negative parameter"},
      {"d[];4;3;-1;0;1;1", "Error: averageimage: wrong or negative parameter"},
      {"d[];4;3;0;0;-1;1", "Error: averageimage: wrong or negative parameter"},
      // A start near 2^31: start + width must not wrap into the image.
      {"d[];4;3;2147483647;0;2;1", "Error: averageimage: wrong or negative parameter"},
      {"d[];4;3;0;0;4;3", "1"},
  };
  // e[] is made and then cleared so that its length of 0 would equal a product of 2^32 wrapped to
  // 32 bits.
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgram(std::string("d[11]=0, e[0]=0, clear(e[]), averageimage(") + c.arguments +
                         ";1;r[])"),
              c.result)
        << c.arguments;
  }
}

// ---- calcperiod ----

TEST(CalcPeriod, CrossingsAndPulses) {
  // A square wave of period 10, high for 3 samples: 0 0 0 0 0 0 0 1 1 1, repeated.
  std::vector<double> pulses;
  for (int i = 0; i < 40; ++i) pulses.push_back(i % 10 >= 7 ? 1 : 0);
  struct Case {
    const char* what;
    std::vector<double> data;
    const char* arguments;  // level;direction
    double period;
  };
  // The level is a fraction of the range: 0.9 between 2 and 4 puts the threshold at 3.8, crossed
  // upwards every 2 samples. A result of 0 means no period was found, as with two crossings, a
  // flat line or an unknown direction.
  const Case cases[] = {
      {"rising crossings", pulses, "0.5;0", 10},
      {"falling crossings", pulses, "0.5;1", 10},
      {"a negative direction falls", pulses, "0.5;-7", 10},
      {"pulse width above", pulses, "0.5;2", 3},
      {"pulse width below", pulses, "0.5;3", 7},
      {"no direction beyond 3", pulses, "0.5;4", 0},
      {"two crossings are not enough", {0, 1, 0, 1, 0}, "0.5;0", 0},
      {"the threshold lies between min and max", {2, 4, 2, 4, 2, 4, 2}, "0.9;0", 2},
      {"a flat line", {3, 3, 3, 3}, "0.5;0", 0},
  };
  for (const Case& c : cases) {
    TScript script;
    ASSERT_EQ(script.Prepare(std::string("calcperiod(d[];") + c.arguments + ")"), "");
    script.Fill("d", c.data);
    EXPECT_EQ(std::stod(script.Calculate()), c.period) << c.what;
  }
  EXPECT_EQ(RunProgram("d[0]=1, clear(d[]), calcperiod(d[];0.5;0)"), "0");
}

// ---- calcimageshift and findsubimage ----

// A copy of a width x height image whose content moved dx columns right and dy rows down,
// cyclically.
std::vector<double> Shifted(const std::vector<double>& image, int width, int height, int dx,
                            int dy) {
  std::vector<double> moved(image.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding the size before % keeps the index from going negative: row 0 moved by -7 in 64
      // lands on 57. This holds for shifts no larger than the side.
      moved[((y + dy + height) % height) * width + (x + dx + width) % width] = image[y * width + x];
    }
  }
  return moved;
}

struct TCorrelation {
  std::string result;
  double x, y;
};

TCorrelation Correlate(const char* builtin, const std::vector<double>& a, int w1, int h1,
                       const std::vector<double>& b, int w2, int h2) {
  // sx and sy start at 99, which none of the searches here yields, so a caller can tell that a
  // refusal wrote nothing.
  TScript script;
  EXPECT_EQ(script.Prepare(std::string("sx=99, sy=99, ") + builtin + "(a[];" + std::to_string(w1) +
                           ";" + std::to_string(h1) + ";b[];" + std::to_string(w2) + ";" +
                           std::to_string(h2) + ";sx;sy)"),
            "");
  script.Fill("a", a);
  script.Fill("b", b);
  const std::string result = script.Calculate();
  return {result, script.Number("sx"), script.Number("sy")};
}

TEST(CalcImageShiftBuiltin, FindsCyclicShifts) {
  const std::vector<double> image = Texture(64, 64, 1);
  struct Case {
    int dx, dy;
  };
  for (const Case& c : {Case{5, 0}, Case{0, -7}, Case{-3, 12}, Case{32, 1}}) {
    const TCorrelation r =
        Correlate("calcimageshift", image, 64, 64, Shifted(image, 64, 64, c.dx, c.dy), 64, 64);
    // Image 2 shows the content dx further right: the shift back is -dx (within -N/2+1 .. N/2).
    const int expectedX = -c.dx <= -32 ? -c.dx + 64 : -c.dx;
    EXPECT_EQ(r.x, expectedX) << c.dx << "," << c.dy;
    EXPECT_EQ(r.y, -c.dy) << c.dx << "," << c.dy;
    EXPECT_GT(std::stod(r.result), 0);
  }
}

TEST(CalcImageShiftBuiltin, IdenticalImagesPeakAtAQuarterOfTheSquare) {
  const std::vector<double> image = Texture(512, 512, 2);
  const TCorrelation r = Correlate("calcimageshift", image, 512, 512, image, 512, 512);
  EXPECT_NEAR(std::stod(r.result), 65536, 65536 * 1e-3);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
}

TEST(CalcImageShiftBuiltin, EachImageGivesItsOwnCentredSquare) {
  // The same pattern centred in a 600 x 400 and in a 500 x 700 image: compared on 256 x 256.
  auto pattern = [](int x, int y) {
    // Coordinates are negative left of and above the centre. Converting them to unsigned and
    // letting the products wrap is well defined, so equal coordinates give equal levels in both
    // images.
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return static_cast<double>((h >> 8) % 256) * 65793;
  };
  // Subtracting half of each side puts pattern(0, 0) at (300, 200) in one image and (250, 350) in
  // the other. 256 is the largest power of two not above the shorter sides 400 and 500.
  std::vector<double> a(600 * 400), b(500 * 700);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 600; ++x) a[y * 600 + x] = pattern(x - 300, y - 200);
  }
  for (int y = 0; y < 700; ++y) {
    for (int x = 0; x < 500; ++x) b[y * 500 + x] = pattern(x - 250, y - 350);
  }
  const TCorrelation r = Correlate("calcimageshift", a, 600, 400, b, 500, 700);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_NEAR(std::stod(r.result), 256.0 * 256 / 4, 256.0 * 256 / 4 * 1e-3);
}

TEST(CalcImageShiftBuiltin, SpecialImagesAndRefusals) {
  // Two black images still give a result, 1/256 or one over the number of pixels, together with a
  // shift of -1. A single pixel instead returns 0 and leaves sx unwritten.
  const std::vector<double> black(16 * 16, 0.0);
  const TCorrelation dark = Correlate("calcimageshift", black, 16, 16, black, 16, 16);
  EXPECT_EQ(std::stod(dark.result), 1.0 / 256);
  EXPECT_EQ(dark.x, -1);
  EXPECT_EQ(dark.y, -1);

  const TCorrelation dot = Correlate("calcimageshift", {5}, 1, 1, {5}, 1, 1);
  EXPECT_EQ(dot.result, "0");
  EXPECT_EQ(dot.x, 99);

  struct Case {
    const char* what;
    int w1, h1;
    size_t values;
  };
  // -4 * -4 = 16 agrees with the 16 values, so the sign must be tested separately. 8193 * 8192 is
  // 2^26 + 8192, just above the limit, and 65537 * 65537 is 2^32 + 131073, which 32 bits would
  // reduce to 131073.
  const Case cases[] = {
      {"negative sides", -4, -4, 16},
      {"no pixels", 0, 4, 16},
      {"more than 2^26 pixels", 8193, 8192, 16},
      {"a product that wraps in 32 bits", 65537, 65537, 16},
      {"fewer values than pixels", 4, 4, 15},
  };
  for (const Case& c : cases) {
    const TCorrelation r = Correlate("calcimageshift", std::vector<double>(c.values), c.w1, c.h1,
                                     std::vector<double>(16), 4, 4);
    EXPECT_EQ(r.result, "Error: CalcImgShift: Illegal image dimensions") << c.what;
    EXPECT_EQ(r.x, 99) << c.what;
  }
}

TEST(FindSubImageBuiltin, FindsAPatchAndRefusesBadSizes) {
  const std::vector<double> image = Texture(100, 80, 3);
  std::vector<double> patch;
  for (int y = 40; y < 50; ++y) {
    for (int x = 30; x < 50; ++x) patch.push_back(image[y * 100 + x]);
  }
  const TCorrelation found = Correlate("findsubimage", image, 100, 80, patch, 20, 10);
  // The position is the centre of the patch, not its corner: it was cut from column 30 and row 40
  // with 20 x 10 pixels, so 30 + 10 = 40 and 40 + 5 = 45.
  EXPECT_EQ(found.x, 40);
  EXPECT_EQ(found.y, 45);
  EXPECT_GT(std::stod(found.result), 0);

  struct Case {
    const char* what;
    int w1, h1, w2, h2;
    size_t values;  // of the first image
    const char* result;
  };
  // The side limit is 16384, so 20000 fails although 20000 values are given. 100 x 81 needs 8100
  // values and gets 8000.
  const Case cases[] = {
      {"the larger image second", 20, 10, 100, 80, 200,
       "Error: FindSubImage: The smaller image must be the second one."},
      {"no lines in the second", 100, 80, 20, 0, 8000,
       "Error: FindSubImage: Illegal image dimensions"},
      {"a first side beyond 16384", 20000, 1, 20, 1, 20000,
       "Error: FindSubImage: Illegal image dimensions"},
      {"a product that wraps in 32 bits", 65537, 65537, 20, 10, 8000,
       "Error: FindSubImage: Illegal image dimensions"},
      {"fewer values than pixels", 100, 81, 20, 10, 8000,
       "Error: FindSubImage: Illegal image dimensions"},
  };
  for (const Case& c : cases) {
    const size_t second = std::max(c.w2 * c.h2, 1);
    const TCorrelation r = Correlate("findsubimage", std::vector<double>(c.values), c.w1, c.h1,
                                     std::vector<double>(second), c.w2, c.h2);
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.x, 99) << c.what;
  }
}

// A long thin image is searched in a square of its longest side: thousands of times its own
// pixels. The search asks the memory budget first and the run ends before anything is taken.
TEST(FindSubImageBuiltin, AWorkAreaBeyondTheBudgetEndsTheRun) {
  TSmallBudget budget(64 * kMiB);
  const std::vector<double> image = Texture(100, 80, 3);
  EXPECT_GT(std::stod(Correlate("findsubimage", image, 100, 80, image, 20, 10).result), 0);
  // The square has 16384 * 16384 = 2^28 elements; even at one byte each that is 256 MiB, four
  // times the budget.
  const TCorrelation r = Correlate("findsubimage", std::vector<double>(16384, 1.0), 16384, 1,
                                   std::vector<double>(1, 1.0), 1, 1);
  EXPECT_EQ(r.result, "Error: Exception in parser thread, stopped");
  EXPECT_EQ(r.x, 99);
}

}  // namespace
