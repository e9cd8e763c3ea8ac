/*
 * Provides the image functions of the script language on arrays of doubles, one pixel per element,
 * row after row. CheckArgs tests the kinds of arguments at parse time; functions that take image
 * sizes from the script hold them against the array length when they run, before they read a
 * pixel. Some of the work sits in plain routines that know only buffers, and the two correlation
 * functions convert their arrays to 32-bit pixels and pass them to Imagecorr. Shrinking and
 * averaging build their result apart from the source, since a script may name one array for both.
 */
#include "builtins/Imagefuncs.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "builtins/Argnodes.h"
#include "builtins/Imagecorr.h"
#include "platform/System.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

namespace {

// Holds a plain pointer: replacing the decoder does not delete the earlier one, and null means
// that no image can be loaded.
std::atomic<TImageDecoder*> ProcessDecoder{nullptr};

// Multiplying a grey level by this copies it into all three colour bytes: 0x80 becomes 0x808080.
constexpr double kGrey = 0x010101;
// Regions that averageimage accepts are narrower and lower than this.
constexpr int64_t kMaxAverageSide = 20000;

// The value passes through a signed 32-bit integer and is then taken as unsigned, so that the
// shifts and masks of the callers work on plain bits.
uint32_t PixelOf(double value) { return static_cast<uint32_t>(platform::DoubleToInt32(value)); }

// The first count values of an array as 32-bit pixels.
void ConvertPixels(const TArrayEntry* array, int64_t count, int32_t* pixels) {
  for (int64_t i = 0; i < count; ++i) {
    const double v = array->Data[i];
    // Pixel values truncate into 32 bits as they are, which the compiler does in bulk; the rest
    // (and NaN) take the general rule.
    pixels[i] = v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v)
                                                      : platform::DoubleToInt32(v);
  }
}

std::vector<int32_t> PixelBuffer(const TArrayEntry* array, int64_t count) {
  std::vector<int32_t> pixels(static_cast<size_t>(count));
  ConvertPixels(array, count, pixels.data());
  return pixels;
}

// A three-point moving average along one line of n values step apart, from the values as they
// enter; the two ends then copy their inner neighbours.
void SmoothLine(int* v, int n, int64_t step, std::vector<int>& original) {
  original.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) original[j] = v[j * step];
  for (int j = 1; j < n - 1; ++j) {
    v[j * step] = (original[j - 1] + original[j] + original[j + 1]) / 3;
  }
  v[0] = v[step];
  v[(n - 1) * step] = v[(n - 2) * step];
}

// The two images of a correlation built-in: their arrays and sizes.
struct TImagePair {
  const TArrayEntry* Data1;
  int32_t W1, H1;
  const TArrayEntry* Data2;
  int32_t W2, H2;

  // Widened before multiplying, since the product of two 32-bit sides can overflow 32 bits.
  int64_t Size1() const { return static_cast<int64_t>(W1) * H1; }
  int64_t Size2() const { return static_cast<int64_t>(W2) * H2; }
};

// The six leading arguments, evaluated in order into values of this call. False when the run
// stopped.
bool EvaluateImagePair(std::vector<TParserAtom*>& args, TCalcInfo* info, TImagePair& pair) {
  TReturnValue values[6];
  // The array arguments are evaluated as well, in script order, and the loop ends at the first one
  // that stops the run. The arrays are looked up only afterwards, when no later argument can
  // change them.
  for (int i = 0; i < 6 && !RunStopped(info); ++i) EvaluateAtom(args[i], info, &values[i]);
  if (RunStopped(info)) return false;
  auto size = [&](int i) { return platform::DoubleToInt32(NumberOf(values[i])); };
  pair = {BoundArray(args[0]), size(1), size(2), BoundArray(args[3]), size(4), size(5)};
  return true;
}

// A correlation value above 0 is the result, and its position goes to the two outputs.
void StoreCorrelation(std::vector<TParserAtom*>& args, TCalcInfo* info, TReturnValue* result,
                      float value, int x, int y) {
  // Without a match the two output variables keep their values, and the result stays the 0 that
  // the caller has set.
  if (value <= 0) return;
  StoreNumber(args[6], x, info);
  StoreNumber(args[7], y, info);
  result->SetNumber(value);
}

// Parse-time test shared by the correlation built-ins: two arrays and two outputs.
bool CheckImagePairArgs(std::vector<TParserAtom*>& args) {
  // The shared argument order is array, width, height for the first image, the same for the
  // second, then the two outputs.
  if (!IsArrayNode(args[0]) || !IsArrayNode(args[3])) return false;
  if (!args[6]->IsVariable() || !args[7]->IsVariable()) return false;
  MarkTarget(args[6]);
  MarkTarget(args[7]);
  return true;
}

bool CorrelationSize(int64_t size) { return size >= 1 && size <= kMaxCorrelationPixels; }

// Whether an array holds the pixels of an image of this many pixels: the correlation reads
// them all, and a shorter array must not be read beyond its end.
bool HoldsPixels(const TArrayEntry* array, int64_t count) {
  return array != nullptr && array->Length >= count;
}

}  // namespace

// ---- Decoder ----

void SetImageDecoder(TImageDecoder* decoder) { ProcessDecoder.store(decoder); }

TImageDecoder* GetImageDecoder() { return ProcessDecoder.load(); }

// ---- Pixel routines ----

void SplitRGB(double value, int& r, int& g, int& b) {
  // The top byte is dropped: 0x123456 splits into 18, 52 and 86.
  const uint32_t u = PixelOf(value);
  r = static_cast<int>((u >> 16) & 0xFF);
  g = static_cast<int>((u >> 8) & 0xFF);
  b = static_cast<int>(u & 0xFF);
}

double PackRGB(int r, int g, int b) {
  // The masks keep each part within its own byte, so a part of 256 becomes 0 rather than spilling
  // into the next colour.
  return static_cast<double>(((r & 0xFF) << 16) + ((g & 0xFF) << 8) + (b & 0xFF));
}

// Limits first and converts second, so a fraction within the range is cut off: 99.9 gives 99.
int ClampByte(float x) {
  if (x > 255.0f) return 255;
  if (x < 0.0f) return 0;
  return static_cast<int>(x);
}

void FilterGreyImage(double* data, int columns, int lines, bool filter, bool normalize) {
  const int64_t n = static_cast<int64_t>(columns) * lines;
  std::vector<int> grey(static_cast<size_t>(n));
  // Only the lowest byte, blue, is taken as the grey level, so a coloured image turns grey from
  // its blue channel once it is stored.
  for (int64_t i = 0; i < n; ++i) grey[i] = static_cast<int>(PixelOf(data[i]) & 0xFF);
  auto store = [&] {
    for (int64_t i = 0; i < n; ++i) data[i] = grey[i] * kGrey;
  };
  // An image narrower or lower than 2 has no inner neighbours for its borders to copy.
  if (filter && columns >= 2 && lines >= 2) {
    std::vector<int> original;
    // Rows come first and columns second, so the second pass averages values that the first has
    // already smoothed. Each line reuses the same scratch vector.
    for (int y = 0; y < lines; ++y) SmoothLine(&grey[int64_t{y} * columns], columns, 1, original);
    for (int x = 0; x < columns; ++x) SmoothLine(&grey[x], lines, columns, original);
    store();
  }
  // Works on the smoothed levels if the filter ran. An image that already spans 0 to 255, or has a
  // single level, is not stored again here.
  if (normalize && n > 0) {
    const auto [low, high] = std::minmax_element(grey.begin(), grey.end());
    const int min = *low;
    const int max = *high;
    // A single grey level has no range to stretch.
    if (!(min == 0 && max == 255) && max != min) {
      // The factor is a whole number: levels 100 to 150 get 255 / 50 = 5 and spread over 0 to 250,
      // while a range above 127 gets 1 and is only moved down to start at 0.
      const int scale = 255 / (max - min);
      for (int& g : grey) g = ClampByte(static_cast<float>((g - min) * scale));
      store();
    }
  }
}

// Measures in samples, against a threshold that lies the fraction level of the way from the lowest
// to the highest value. Direction 0 gives the period between rising crossings and 1 or a negative
// one between falling crossings; 2 gives the mean width of high pulses and 3 that of low pulses. A
// larger direction, or too few crossings, gives 0.
double WaveformPeriod(const double* v, int64_t n, double level, int direction) {
  if (n < 1) return 0.0;
  double min = v[0], max = v[0];
  for (int64_t i = 1; i < n; ++i) {
    if (v[i] < min) min = v[i];
    if (v[i] > max) max = v[i];
  }
  const double t = min + level * (max - min);
  // One comparison is strict and the other is not, so a sample exactly on the threshold counts
  // once: 0, 0.5, 1 with t = 0.5 crosses at the first step only. A flat signal never crosses.
  auto rising = [&](int64_t k) { return v[k] < t && t <= v[k + 1]; };
  auto falling = [&](int64_t k) { return v[k] > t && t >= v[k + 1]; };

  if (direction <= 1) {
    const bool up = direction == 0;
    int64_t count = 0, first = 0, last = 0;
    for (int64_t k = 0; k + 1 < n; ++k) {
      if (up ? rising(k) : falling(k)) {
        if (count == 0) first = k;
        last = k;
        ++count;
      }
    }
    // Three crossings enclose two periods, the fewest accepted. The samples 0, 1, 0, 1, 0, 1 at
    // level 0.5 rise at 0, 2 and 4, which gives (4 - 0) / 2 = 2.
    return count >= 3 ? static_cast<double>(last - first) / static_cast<double>(count - 1) : 0.0;
  }
  if (direction > 3) return 0.0;
  const bool highPulse = direction == 2;
  int64_t pairs = 0;
  double total = 0.0;
  int64_t k = 0;
  while (true) {
    while (k + 1 < n && !(highPulse ? rising(k) : falling(k))) ++k;
    if (k + 1 >= n) break;
    int64_t m = k;
    while (m + 1 < n && !(highPulse ? falling(m) : rising(m))) ++m;
    // A pulse still open at the end of the data is left out of the mean. For 0, 1, 1, 0 the rise
    // is at 0 and the fall at 2, a width of 2.
    if (m + 1 >= n) break;
    total += static_cast<double>(m - k);
    ++pairs;
    // The search goes on from the closing crossing, which has the opposite direction and so cannot
    // open a pulse itself.
    k = m;
  }
  return pairs > 0 ? total / static_cast<double>(pairs) : 0.0;
}

// ---- loadimage ----

bool TLoadImage::CheckArgs() {
  if (!IsArrayNode(Args[1]) || !Args[2]->IsVariable() || !Args[3]->IsVariable()) return false;
  MarkTarget(Args[1]);
  MarkTarget(Args[2]);
  MarkTarget(Args[3]);
  return true;
}

void TLoadImage::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // The call has no value of its own; 0 keeps a script that uses it anyway predictable.
  result->SetNumber(0);
  TReturnValue name;
  EvaluateAtom(Args[0], info, &name);
  if (RunStopped(info)) return;
  TImageDecoder* decoder = GetImageDecoder();
  std::unique_ptr<TFastDIBitmap> bitmap;
  // With no decoder set, bitmap stays null and the call ends in the same error as a file that
  // cannot be decoded.
  if (decoder != nullptr) bitmap = decoder->Decode(SystemName(name.GetString()));
  TArrayEntry* data = BoundArray(Args[1]);
  if (info->FailIf(bitmap == nullptr || bitmap->Pixels == nullptr ||
                       bitmap->PixelCount() > kMaxArrayLength || data == nullptr,
                   "LoadImage: can not load image"))
    return;
  StoreNumber(Args[2], bitmap->Width, info);
  StoreNumber(Args[3], bitmap->Height, info);
  ResizeArray(data, bitmap->PixelCount());
  // Read after the resize, which may move the array's data. The loop then writes exactly Width *
  // Height values.
  double* out = data->Data;
  for (int r = 0; r < bitmap->Height; ++r) {
    const uint32_t* row = bitmap->Row(r);
    // Clears the top byte, so the script sees values from 0 to 0xFFFFFF.
    for (int c = 0; c < bitmap->Width; ++c) *out++ = row[c] & 0x00FFFFFFu;
  }
}

// ---- viewimage ----

bool TViewImage::CheckArgs() { return IsArrayVariable(Args[0]); }

double TViewImage::Calc() {
  const TArrayEntry* data = BoundArray(Args[0]);
  if (data == nullptr) return 0;
  // The length is compared with the product of the numbers as given; the viewer then gets the
  // truncated sizes, which never ask for more pixels than that.
  if (static_cast<double>(data->Length) != Arg(1) * Arg(2)) return 0;
  TViewImageData message{nullptr, IntArg(1), IntArg(2), IntArg(3)};
  // Two negative sizes have a positive product and pass the test above, so the signs are checked
  // separately.
  if (message.columns < 0 || message.lines < 0 || message.tab < 0 || message.tab > kMaxViewerTab ||
      static_cast<int64_t>(message.columns) * message.lines > data->Length) {
    return 0;
  }
  // A picture-sized block, filled once: fresh, so that it can be backed by huge pages.
  const auto pixels = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(data->Length));
  // Given before the block is filled, because memory pages are normally assigned when they are
  // first written.
  platform::AdviseLargeBlock(pixels.get(), static_cast<size_t>(data->Length) * sizeof(int32_t));
  ConvertPixels(data, data->Length, pixels.get());
  message.pixels = pixels.get();
  // message and pixels both end with this call, so the receiver has to be done with them before
  // Send returns.
  platform::WindowPort::Instance().Send(platform::WindowId::ImageView, UM_IMAGEVIEW_SHOWIMAGE, 0,
                                        reinterpret_cast<platform::LParam>(&message));
  return -1;
}

// ---- filterimage ----

bool TFilterImage::CheckArgs() { return IsArrayVariable(Args[0]); }

double TFilterImage::Calc() {
  TArrayEntry* data = BoundArray(Args[0]);
  if (data == nullptr) return 0;
  const int32_t columns = IntArg(1);
  const int32_t lines = IntArg(2);
  // The length must match exactly, because FilterGreyImage gets no length and derives it from
  // columns and lines. The array is changed in place.
  if (columns < 0 || lines < 0 || static_cast<int64_t>(columns) * lines != data->Length) return 0;
  FilterGreyImage(data->Data, columns, lines, Arg(3) != 0, Arg(4) != 0);
  return -1;
}

// ---- shrinkimage ----

bool TShrinkImage::CheckArgs() {
  if (!IsArrayNode(Args[0]) || !IsArrayNode(Args[3])) return false;
  if (!Args[1]->IsVariable() || !Args[2]->IsVariable()) return false;
  MarkTarget(Args[1]);
  MarkTarget(Args[2]);
  return true;
}

void TShrinkImage::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  TReturnValue values[3];
  for (int i = 0; i < 3 && !RunStopped(info); ++i) EvaluateAtom(Args[4 + i], info, &values[i]);
  if (RunStopped(info)) return;
  const int32_t w = platform::DoubleToInt32(NumberOf(values[0]));
  const int32_t h = platform::DoubleToInt32(NumberOf(values[1]));
  const int32_t fact = platform::DoubleToInt32(NumberOf(values[2]));
  if (info->FailIf(fact < 2, "ShrinkImage: illegal factor")) return;
  // Only whole blocks count: a width of 10 with factor 4 gives 2, and the last two columns are
  // left out.
  const int32_t nw = w / fact;
  const int32_t nh = h / fact;
  // Also turns away negative sides, so the size computed below is positive.
  if (info->FailIf(nw < 2 || nh < 2, "ShrinkImage: Illegal resulting size")) return;
  // The new sizes are stored before the source is checked, so they are set even if that check then
  // fails.
  StoreNumber(Args[1], nw, info);
  StoreNumber(Args[2], nh, info);
  TArrayEntry* dest = BoundArray(Args[0]);
  const TArrayEntry* data = BoundArray(Args[3]);
  const int64_t size = static_cast<int64_t>(w) * h;
  if (info->FailIf(dest == nullptr || data == nullptr || data->Length < size,
                   "ShrinkImage: Illegal source data length"))
    return;
  // A copy first, so that dest may be data itself.
  const std::vector<double> source(data->Data, data->Data + size);
  ResizeArray(dest, static_cast<int64_t>(nw) * nh);
  const uint64_t area = static_cast<uint64_t>(fact) * static_cast<uint64_t>(fact);
  // Three running sums, red, green and blue, for each pixel of one result row; they are cleared
  // for every row. With 64 bits, large factors do not overflow them.
  std::vector<uint64_t> sums(static_cast<size_t>(nw) * 3);
  for (int32_t Y = 0; Y < nh; ++Y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t k = 0; k < fact; ++k) {
      const double* row = &source[(static_cast<int64_t>(Y) * fact + k) * w];
      for (int64_t x = 0; x < static_cast<int64_t>(nw) * fact; ++x) {
        int r, g, b;
        SplitRGB(row[x], r, g, b);
        // Columns x to x + fact - 1 of a block share one entry: with factor 4, source columns 4 to
        // 7 go to result column 1.
        uint64_t* sum = &sums[(x / fact) * 3];
        sum[0] += r;
        sum[1] += g;
        sum[2] += b;
      }
    }
    double* out = dest->Data + static_cast<int64_t>(Y) * nw;
    for (int32_t X = 0; X < nw; ++X) {
      const uint64_t* sum = &sums[static_cast<size_t>(X) * 3];
      // A mean of bytes is at most 255, so PackRGB's masks change nothing; fractions are cut off.
      out[X] = PackRGB(static_cast<int>(sum[0] / area), static_cast<int>(sum[1] / area),
                       static_cast<int>(sum[2] / area));
    }
  }
  result->SetNumber(1);
}

// ---- averageimage ----

bool TAverageImage::CheckArgs() {
  if (!IsArrayNode(Args[0]) || !IsArrayNode(Args[8])) return false;
  MarkTarget(Args[8]);
  return true;
}

void TAverageImage::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const TArrayEntry* data = BoundArray(Args[0]);
  TArrayEntry* averages = BoundArray(Args[8]);
  if (data == nullptr || averages == nullptr) return;
  const int64_t cols = IntArg(1);
  const int64_t lines = IntArg(2);
  if (info->FailIf(cols * lines != data->Length, "averageimage: Illegal data length")) return;
  int64_t x0 = 0, y0 = 0, w = cols, h = lines;
  // Four zeros stand for the whole image; a single value other than 0 makes all four count.
  if (Arg(3) != 0 || Arg(4) != 0 || Arg(5) != 0 || Arg(6) != 0) {
    x0 = IntArg(3);
    y0 = IntArg(4);
    w = IntArg(5);
    h = IntArg(6);
  }
  if (info->FailIf(w < 0 || w >= kMaxAverageSide || h < 0 || h >= kMaxAverageSide || x0 < 0 ||
                       y0 < 0 || x0 + w > cols || y0 + h > lines,
                   "averageimage: wrong or negative parameter"))
    return;
  // An empty region leaves the result array alone and avoids a division by zero below.
  if (w == 0 || h == 0) return;
  const bool horizontal = Arg(7) != 0;
  // Collected apart from data, which may be the result array itself.
  std::vector<double> means(static_cast<size_t>(horizontal ? h : w), 0.0);
  for (int64_t y = 0; y < h; ++y) {
    const double* row = data->Data + (y0 + y) * cols + x0;
    for (int64_t x = 0; x < w; ++x) means[horizontal ? y : x] += row[x];
  }
  const double divisor = static_cast<double>(horizontal ? w : h);
  for (double& m : means) m /= divisor;
  StoreArray(averages, means);
  result->SetNumber(1);
}

// ---- calcperiod ----

bool TCalcPeriod::CheckArgs() { return IsArrayNode(Args[0]); }

void TCalcPeriod::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const TArrayEntry* data = BoundArray(Args[0]);
  // Leaves before WaveformPeriod when there is nothing to measure.
  if (data == nullptr || data->Length == 0) return;
  result->SetNumber(WaveformPeriod(data->Data, data->Length, Arg(1), IntArg(2)));
}

// ---- calcimageshift ----

bool TCalcImgShift::CheckArgs() { return CheckImagePairArgs(Args); }

void TCalcImgShift::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  TImagePair pair;
  if (!EvaluateImagePair(Args, info, pair)) return;
  // Sizes are checked before HoldsPixels compares them with the arrays, and the widths on their
  // own because two negative sides give a positive product.
  if (info->FailIf(!CorrelationSize(pair.Size1()) || !CorrelationSize(pair.Size2()) ||
                       pair.W1 < 0 || pair.W2 < 0 || !HoldsPixels(pair.Data1, pair.Size1()) ||
                       !HoldsPixels(pair.Data2, pair.Size2()),
                   "CalcImgShift: Illegal image dimensions"))
    return;
  const std::vector<int32_t> pixels1 = PixelBuffer(pair.Data1, pair.Size1());
  const std::vector<int32_t> pixels2 = PixelBuffer(pair.Data2, pair.Size2());
  int shiftx = 0, shifty = 0;
  // The images may differ in size, as the centred square comes from the smaller sides. Sides below
  // 2 give 0, so nothing is stored.
  const float value = CorrelateImages(pixels1.data(), pair.W1, pair.H1, pixels2.data(), pair.W2,
                                      pair.H2, shiftx, shifty);
  StoreCorrelation(Args, info, result, value, shiftx, shifty);
}

// ---- findsubimage ----

bool TFindSubImage::CheckArgs() { return CheckImagePairArgs(Args); }

void TFindSubImage::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  TImagePair pair;
  if (!EvaluateImagePair(Args, info, pair)) return;
  // Sizes that the search refuses need no pixels; for the others every pixel must be there.
  auto readable = [](const TArrayEntry* array, int64_t size) {
    // A size that the search refuses passes here, so that FindSubImage reports it; only an
    // acceptable size needs its pixels present.
    return !CorrelationSize(size) || HoldsPixels(array, size);
  };
  auto pixels = [](const TArrayEntry* array, int64_t size) {
    // A refused size gets an empty buffer, which is never read because FindSubImage tests the
    // sizes before it touches pixels.
    return CorrelationSize(size) ? PixelBuffer(array, size) : std::vector<int32_t>();
  };
  if (info->FailIf(!readable(pair.Data1, pair.Size1()) || !readable(pair.Data2, pair.Size2()),
                   "FindSubImage: Illegal image dimensions"))
    return;
  const std::vector<int32_t> pixels1 = pixels(pair.Data1, pair.Size1());
  const std::vector<int32_t> pixels2 = pixels(pair.Data2, pair.Size2());
  float value = 0;
  int posx = 0, posy = 0;
  switch (FindSubImage(pixels1.data(), pair.W1, pair.H1, pixels2.data(), pair.W2, pair.H2, value,
                       posx, posy)) {
    case SubImageStatus::IllegalDimensions:
      info->SetError("FindSubImage: Illegal image dimensions");
      return;
    case SubImageStatus::SmallerNotSecond:
      info->SetError("FindSubImage: The smaller image must be the second one.");
      return;
    case SubImageStatus::Ok:
      break;
  }
  // Reached only with status Ok; a value of 0 still means that no position was found.
  StoreCorrelation(Args, info, result, value, posx, posy);
}

}  // namespace TolvoParser
