// Phase correlation of images, the numerical side of `calcimageshift` and `findsubimage`: the
// grey values of centred squares are transformed with the single-precision real transform of
// Fftcalcu, multiplied into a cross-power spectrum and transformed back, and the strongest peak
// gives the shift. Pixels are 0x00RRGGBB as int32, row after row. Nothing here knows the
// interpreter; the built-ins hand in plain buffers and map the returned statuses to their messages.
#pragma once

#include <cstdint>

namespace TolvoParser {

// Allocates tensor[1..1][1..N][1..N] and speq[1..1][1..2N] and fills them with the spectrum of
// the grey values of the centred N x N square of the image (N <= width, N <= height).
void PrepareImageSpectrum(const int32_t* pixels, int width, int height, float***& tensor,
                          float**& speq, int N);
// Releases both and sets the pointers to null (null pointers are allowed).
void FreeImageSpectrum(float***& tensor, float**& speq, int N);

// Transforms the spectrum back, finds the strongest peak (first in row-major order), releases
// the spectrum and returns the peak's square divided by N*N. x = y = -1 and the result 1/(N*N)
// when everything is 0.
float FindCorrelationPeak(float***& tensor, float**& speq, int N, int& x, int& y);

// The correlation value of the largest centred power-of-two squares of both images; shiftx and
// shifty receive the displacement of the common content from image 2 to image 1 (within
// -N/2+1 .. N/2). 0 and the shifts unwritten when a side is below 1, or when the square would
// be smaller than 2 x 2 (the real transform needs at least that).
float CorrelateImages(const int32_t* img1, int w1, int h1, const int32_t* img2, int w2, int h2,
                      int& shiftx, int& shifty);

// Largest side of a first image that `findsubimage` accepts: the padded square must stay within
// 32-bit sizes.
constexpr int kMaxSubImageSearchSide = 16384;
// Most pixels an image of the correlation built-ins may have.
constexpr int64_t kMaxCorrelationPixels = int64_t{1} << 26;

enum class SubImageStatus {
  Ok,
  IllegalDimensions,  // a side negative, a size outside 1 .. 2^26, or a side above 16384
  SmallerNotSecond,   // the second image is wider or higher than the first
};

// The computing part of `findsubimage`: both images are centred in zeroed squares of the
// smallest power of two that holds the first one and correlated. When value > 0, posx and posy
// receive the centre of the best match in the first image's coordinates; otherwise they are
// left as they were. value is set whenever the status is Ok. Throws std::bad_alloc, taking
// nothing, when the work area (16 bytes per cell of the square) does not fit the memory budget.
SubImageStatus FindSubImage(const int32_t* img, int w1, int h1, const int32_t* sub, int w2, int h2,
                            float& value, int& posx, int& posy);

}  // namespace TolvoParser
