#include "builtins/Fastbitmap.h"

#include <new>

namespace TolvoParser {

TFastDIBitmap::TFastDIBitmap(int width, int height) {
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  Width = width;
  Stride = width;
  Height = height;
  if (width < 0 || height < 0) return;
  const int64_t count = static_cast<int64_t>(width) * height;
  if (count > kMaxPixels) return;
  Pixels = new (std::nothrow) uint32_t[count]();
}

TFastDIBitmap::~TFastDIBitmap() { delete[] Pixels; }

}  // namespace TolvoParser
