/*
 * Finds how far one image is displaced against another by phase correlation. Each image is
 * transformed forward, the two spectra are multiplied into one whose elements keep only their
 * phase, and the transform back turns a common displacement into a peak. Spectra are raw
 * allocations passed between the functions by reference; SpectrumHolder frees them on every way
 * out, and a pointer that is handed on is set to null so that it is released once. FindSubImage
 * pads both images into equal squares and leaves the rest to CorrelateImages.
 */
#include "builtins/Imagecorr.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "builtins/Fftcalcu.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

namespace {

// Adds the three colour bytes without dividing, giving 0 to 765, and ignores the top byte:
// 0x010203 gives 6.
inline float Grey(int32_t p) {
  return static_cast<float>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
}

// Owns a spectrum while it is in use, so that an exception cannot leak it.
struct SpectrumHolder {
  float*** tensor = nullptr;
  float** speq = nullptr;
  int N = 0;
  explicit SpectrumHolder(int n) : N(n) {}
  ~SpectrumHolder() { FreeImageSpectrum(tensor, speq, N); }
  SpectrumHolder(const SpectrumHolder&) = delete;
  SpectrumHolder& operator=(const SpectrumHolder&) = delete;
};

// target = target * conj(other), scaled to magnitude 1 where it is not 0.
inline void CrossPower(float& a, float& b, float c, float d) {
  // For 3+4i and 1+0i the product is 3+4i with magnitude 5, stored as 0.6+0.8i. Without the
  // scaling, strong frequencies would outweigh the others.
  float re = a * c + b * d;
  float im = b * c - a * d;
  const float m = std::sqrt(re * re + im * im);
  if (m != 0.0f) {
    re = re / m;
    im = im / m;
  }
  a = re;
  b = im;
}

}  // namespace

void PrepareImageSpectrum(const int32_t* pixels, int width, int height, float***& tensor,
                          float**& speq, int N) {
  // An image 100 wide with N = 64 is read from column 18.
  const int ox = (width - N) / 2;
  const int oy = (height - N) / 2;
  SpectrumHolder s(N);
  s.tensor = f3tensor(1, 1, 1, N, 1, N);
  s.speq = matrix(1, 1, 1, 2L * N);
  for (int i = 0; i < N; ++i) {
    const int32_t* row = pixels + static_cast<int64_t>(oy + i) * width + ox;
    float* out = &s.tensor[1][i + 1][1];
    for (int j = 0; j < N; ++j) out[j] = Grey(row[j]);
  }
  rlft3(s.tensor, s.speq, 1, N, N, 1);
  // Ownership passes to the caller only after the transform; until then s frees both blocks if
  // something throws.
  tensor = std::exchange(s.tensor, nullptr);
  speq = std::exchange(s.speq, nullptr);
}

void FreeImageSpectrum(float***& tensor, float**& speq, int N) {
  FreeF3Tensor(tensor, 1, 1, 1, N, 1, N);
  FreeMatrix(speq, 1, 1, 1, 2L * N);
  tensor = nullptr;
  speq = nullptr;
}

float FindCorrelationPeak(float***& tensor, float**& speq, int N, int& x, int& y) {
  SpectrumHolder s(N);
  s.tensor = std::exchange(tensor, nullptr);
  s.speq = std::exchange(speq, nullptr);
  rlft3(s.tensor, s.speq, 1, N, N, -1);
  x = -1;
  y = -1;
  float best = 0.0f;
  for (int i = 0; i < N; ++i) {
    const float* row = &s.tensor[1][i + 1][1];
    for (int j = 0; j < N; ++j) {
      // Squaring lets a strong negative value count as a peak too.
      const float q = row[j] * row[j];
      if (q > best) {
        best = q;
        x = j;
        y = i;
      }
    }
  }
  if (best == 0.0f) best = 1.0f;
  return best / static_cast<float>(N * N);
}

float CorrelateImages(const int32_t* img1, int w1, int h1, const int32_t* img2, int w2, int h2,
                      int& shiftx, int& shifty) {
  const int mw = std::min(w1, w2);
  const int mh = std::min(h1, h2);
  if (mw <= 0 || mh <= 0) return 0.0f;
  const int N = static_cast<int>(std::min(std::bit_floor(static_cast<unsigned>(mw)),
                                          std::bit_floor(static_cast<unsigned>(mh))));
  if (N < 2) return 0.0f;

  SpectrumHolder s1(N), s2(N);
  PrepareImageSpectrum(img1, w1, h1, s1.tensor, s1.speq, N);
  PrepareImageSpectrum(img2, w2, h2, s2.tensor, s2.speq, N);

  // The cross-power spectrum is formed in place of the first spectrum: each element is read
  // once before it is written, and the memory of a third spectrum is saved.
  for (int i = 1; i <= N; ++i) {
    float* a = &s1.tensor[1][i][1];
    const float* c = &s2.tensor[1][i][1];
    for (int j = 0; j < N; j += 2) CrossPower(a[j], a[j + 1], c[j], c[j + 1]);
  }
  // speq holds the highest-frequency column, which has no room in tensor, also as pairs of real
  // and imaginary part, so it needs the same product.
  for (int k = 1; k <= 2 * N; k += 2) {
    CrossPower(s1.speq[1][k], s1.speq[1][k + 1], s2.speq[1][k], s2.speq[1][k + 1]);
  }
  FreeImageSpectrum(s2.tensor, s2.speq, N);

  int x, y;
  const float peak = FindCorrelationPeak(s1.tensor, s1.speq, N, x, y);
  // The transform is cyclic, so positions past the middle are negative shifts: with N = 64, 60
  // becomes -4 while 32 stays.
  if (x > N / 2) x -= N;
  if (y > N / 2) y -= N;
  shiftx = x;
  shifty = y;
  return peak;
}

SubImageStatus FindSubImage(const int32_t* img, int w1, int h1, const int32_t* sub, int w2, int h2,
                            float& value, int& posx, int& posy) {
  const int64_t size1 = int64_t{w1} * h1;
  const int64_t size2 = int64_t{w2} * h2;
  // The widths are tested for their sign too, since two negative sides give a positive size.
  if (w1 < 0 || w2 < 0 || size1 < 1 || size1 > kMaxCorrelationPixels || size2 < 1 ||
      size2 > kMaxCorrelationPixels || w1 > kMaxSubImageSearchSide || h1 > kMaxSubImageSearchSide) {
    return SubImageStatus::IllegalDimensions;
  }
  if (w1 < w2 || h1 < h2) return SubImageStatus::SmallerNotSecond;

  const int N = static_cast<int>(
      std::max(std::bit_ceil(static_cast<unsigned>(w1)), std::bit_ceil(static_cast<unsigned>(h1))));
  const size_t cells = static_cast<size_t>(N) * static_cast<size_t>(N);
  // Two padded squares and two spectra of N x N: for a long thin image far more than its pixels,
  // so the budget is asked before any of it is taken.
  const platform::MemoryCharge charge(uint64_t{16} * cells);
  std::vector<int32_t> square1(cells, 0), square2(cells, 0);
  auto place = [N](std::vector<int32_t>& square, const int32_t* pixels, int w, int h) {
    // Puts the image's centre on cell N/2: a width of 5 in a square of 8 starts at 2.
    const int x0 = N / 2 - w / 2;
    const int y0 = N / 2 - h / 2;
    for (int y = 0; y < h; ++y) {
      std::copy_n(pixels + static_cast<int64_t>(y) * w, w,
                  square.begin() + static_cast<int64_t>(y0 + y) * N + x0);
    }
  };
  place(square1, img, w1, h1);
  place(square2, sub, w2, h2);

  int sx = 0, sy = 0;
  value = CorrelateImages(square1.data(), N, N, square2.data(), N, N, sx, sy);
  if (value > 0.0f) {
    // The shift counts from the middle of the square, where both centres lie, so adding half the
    // first image's size gives its own coordinates: w1 = 100 and sx = -10 give 40.
    posx = sx + w1 / 2;
    posy = sy + h1 / 2;
  }
  return SubImageStatus::Ok;
}

}  // namespace TolvoParser
