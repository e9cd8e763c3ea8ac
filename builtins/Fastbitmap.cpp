#include "builtins/Fastbitmap.h"

#include <new>

namespace TolvoParser {

TFastDIBitmap::TFastDIBitmap(int width, int height) { Create(width, height); }

TFastDIBitmap::~TFastDIBitmap() { delete[] Pixels; }

bool TFastDIBitmap::Create(int width, int height) {
  // The old pixels go first: a failed creation must never leave a pointer to them behind.
  delete[] Pixels;
  Pixels = nullptr;
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  Width = width;
  Stride = width;
  Height = height;
  if (width < 0 || height < 0) return false;
  const int64_t count = static_cast<int64_t>(width) * height;
  if (count > kMaxPixels) return false;
  Pixels = new (std::nothrow) uint32_t[count]();
  return Pixels != nullptr;
}

bool TFastDIBitmap::Resize(int width, int height) {
  if (width != Width || height != Height) return Create(width, height);
  return Pixels != nullptr;
}

}  // namespace TolvoParser
