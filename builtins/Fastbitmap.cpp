#include "builtins/Fastbitmap.h"

#include <cstddef>
#include <limits>
#include <new>

namespace TolvoParser {

TFastDIBitmap::TFastDIBitmap(int width, int height) {
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  Width = width;
  Stride = width;
  Height = height;
  if (width < 0 || height < 0) return;
  const auto count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count > std::numeric_limits<size_t>::max() / sizeof(uint32_t)) return;
  Pixels = new (std::nothrow) uint32_t[count]();
}

TFastDIBitmap::~TFastDIBitmap() { delete[] Pixels; }

}  // namespace TolvoParser
