// The image decoder of the loadimage built-in, over Qt's image formats.
#pragma once

#include "builtins/Imagefuncs.h"

class TQtImageDecoder : public TolvoParser::TImageDecoder {
 public:
  // Any format Qt reads; transparent parts come out as if drawn on black.
  std::unique_ptr<TolvoParser::TFastDIBitmap> Decode(const std::string& path) override;
};

// The decoder of the whole program, made when first asked for.
TQtImageDecoder& ProgramImageDecoder();
