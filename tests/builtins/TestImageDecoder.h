// A decoder of binary PPM files ("P6", 8 bits per channel) for the tests of loadimage, in place
// of the shell's decoder. It remembers the path it was last asked for.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builtins/Imagefuncs.h"

namespace kxtest {

class TPpmDecoder : public TolvoParser::TImageDecoder {
 public:
  std::unique_ptr<TolvoParser::TFastDIBitmap> Decode(const std::string& path) override {
    LastPath = path;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255 ||
        width < 1 || height < 1) {
      return nullptr;
    }
    in.get();  // the single white-space byte before the samples
    auto bitmap = std::make_unique<TolvoParser::TFastDIBitmap>(width, height);
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        unsigned char rgb[3];
        if (!in.read(reinterpret_cast<char*>(rgb), 3)) return nullptr;
        // The top byte set, as image libraries deliver opaque pixels.
        bitmap->Row(r)[c] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
      }
    }
    return bitmap;
  }

  std::string LastPath;
};

// A PPM file of width x height pixels 0x00RRGGBB, row after row.
inline std::string PpmFile(int width, int height, const std::vector<uint32_t>& pixels) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (uint32_t p : pixels) {
    bytes += static_cast<char>(p >> 16);
    bytes += static_cast<char>(p >> 8);
    bytes += static_cast<char>(p);
  }
  return bytes;
}

}  // namespace kxtest
