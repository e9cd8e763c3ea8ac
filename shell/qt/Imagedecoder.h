// The image decoder of the loadimage built-in, over Qt's image formats.
#pragma once

#include <QImage>

#include "builtins/Imagefuncs.h"

// The bitmap's pixels seen as a 32-bit image, without a copy: painting into the image paints into
// the bitmap. Valid while the bitmap keeps its pixels; a null image when it has none.
QImage FastBitmapImage(TolvoParser::TFastDIBitmap& bitmap);

class TQtImageDecoder : public TolvoParser::TImageDecoder {
 public:
  // Any format Qt reads; transparent parts come out as if drawn on black.
  std::unique_ptr<TolvoParser::TFastDIBitmap> Decode(const std::string& path) override;
};

// The decoder of the whole program, made when first asked for.
TQtImageDecoder& ProgramImageDecoder();
