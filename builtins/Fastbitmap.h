// A 32-bit top-down bitmap held as a plain pixel buffer: what an image decoder delivers and what
// the image built-ins use as scratch images. Each pixel is 0x00RRGGBB (blue in the lowest byte);
// row r starts at Pixels + r * Stride. The shell views the pixels as an image of its window
// library without copying them.
#pragma once

#include <cstdint>

namespace TolvoParser {

class TFastDIBitmap {
 public:
  // The most pixels a bitmap may have, as image libraries count them in 32 bits.
  static constexpr int64_t kMaxPixels = (int64_t{1} << 31) - 1;

  // Create(width, height); see there.
  TFastDIBitmap(int width, int height);
  ~TFastDIBitmap();
  TFastDIBitmap(const TFastDIBitmap&) = delete;
  TFastDIBitmap& operator=(const TFastDIBitmap&) = delete;

  // Replaces the pixels by new ones, all 0 (black). A width or height of 0 becomes 1. False, with
  // Pixels null, when the bitmap cannot be made (a negative side, more than kMaxPixels pixels, or
  // more memory than is available); the sizes are stored either way.
  bool Create(int width, int height);
  // A new bitmap from Create when the requested size differs from the stored one (a requested 0
  // differs from the stored 1 it became); otherwise the pixels stay as they are. True when the
  // bitmap has pixels afterwards.
  bool Resize(int width, int height);

  int Width = 0;
  int Stride = 0;  // pixels per row; equal to Width
  int Height = 0;
  uint32_t* Pixels = nullptr;

  uint32_t* Row(int r) { return Pixels + static_cast<int64_t>(r) * Stride; }
  const uint32_t* Row(int r) const { return Pixels + static_cast<int64_t>(r) * Stride; }
  int64_t PixelCount() const { return static_cast<int64_t>(Width) * Height; }
};

}  // namespace TolvoParser
