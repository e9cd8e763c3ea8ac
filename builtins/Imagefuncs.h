// The image built-ins. An image in the language is an array of doubles, one per pixel, row after
// row from the top, each holding the pixel's 0x00RRGGBB value (a grey level v is v * 0x010101);
// width and height travel as separate numbers. loadimage decodes files through a decoder that the
// shell provides; viewimage hands pixels to the image viewer through the window port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "builtins/Builtin.h"
#include "builtins/Fastbitmap.h"
#include "platform/MessageQueue.h"

namespace TolvoParser {

// ---- The image viewer's message ----

// Sent (never posted) to WindowId::ImageView; wParam 0, lParam a TViewImageData* that lives on
// the sender's stack until the viewer has copied the pixels. The answer is not read.
constexpr uint32_t UM_IMAGEVIEW_SHOWIMAGE = platform::WM_APP + 1;

struct TViewImageData {
  int32_t* pixels;  // columns * lines values 0x00RRGGBB, row after row; the sender's
  int32_t columns;
  int32_t lines;
  int32_t tab;  // 0-based tab of the viewer that receives the image
};

// The highest tab viewimage sends to: the viewer grows its tabs up to the number it is given.
constexpr int32_t kMaxViewerTab = 255;

// ---- Decoding image files ----

// Turns an image file into pixels. The shell implements it over its image library; tests have
// their own.
class TImageDecoder {
 public:
  virtual ~TImageDecoder() = default;
  // The image, or null when the file cannot be opened or decoded. path is in the system's
  // encoding (UTF-8). Called on the calculation thread.
  virtual std::unique_ptr<TFastDIBitmap> Decode(const std::string& path) = 0;
};

// The decoder of the whole process (not owned; null: loadimage cannot load anything). Set it
// before the first calculation runs and keep it alive while calculations may run.
void SetImageDecoder(TImageDecoder* decoder);
TImageDecoder* GetImageDecoder();

// ---- Pixel routines ----

// The value as a 32-bit pixel (truncated toward zero, low 32 bits), split into its colours.
void SplitRGB(double value, int& r, int& g, int& b);
// The pixel of the lowest bytes of r, g and b, as a number.
double PackRGB(int r, int g, int b);
// 255 above 255, 0 below 0, else truncated.
int ClampByte(float x);

// filterimage's work on a grey image of columns x lines values (only the lowest byte of each
// pixel counts): a three-point moving average along the rows and then along the columns (not on
// images narrower or lower than 2), and a stretch of the grey levels toward 0 .. 255.
void FilterGreyImage(double* data, int columns, int lines, bool filter, bool normalize);

// calcperiod's measure of n values: the mean distance of the rising (direction 0) or falling
// (1 or negative) crossings of the level between min and max (0 below three crossings), or the
// mean width of the pulses above (2) or below (3) it; 0 for other directions.
double WaveformPeriod(const double* values, int64_t n, double level, int direction);

// ---- The built-ins ----

// loadimage(img;data[];cx;cy): the file's pixels into data[], its size into cx and cy.
class TLoadImage : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// viewimage(data[];columns;lines;num): shows the image in the viewer's tab num; -1 when sent.
class TViewImage : public TBuiltin<4> {
 public:
  double Calc() override;
  bool CheckArgs() override;
};

// filterimage(data[];columns;lines;filter;normalize): smooths and stretches a grey image in
// place; -1 when done.
class TFilterImage : public TBuiltin<5> {
 public:
  double Calc() override;
  bool CheckArgs() override;
};

// shrinkimage(dest[];wnew;hnew;data[];w;h;fact): each fact x fact block averaged into one pixel.
class TShrinkImage : public TBuiltin<7> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// averageimage(data[];cols;lines;startx;starty;width;height;horizontal;result[]): the mean of
// each row (horizontal) or column of a region.
class TAverageImage : public TBuiltin<9> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// calcperiod(data[];level;direction): see WaveformPeriod.
class TCalcPeriod : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// calcimageshift(data1[];w1;h1;data2[];w2;h2;shiftx;shifty): the shift of image 2's content to
// image 1's by phase correlation; the correlation value when above 0 (the shift written).
class TCalcImgShift : public TBuiltin<8> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// findsubimage(imgdata[];w1;h1;subimagedata[];w2;h2;posx;posy): where the centre of the second
// image lies in the first; the correlation value when above 0 (the position written).
class TFindSubImage : public TBuiltin<8> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

}  // namespace TolvoParser
