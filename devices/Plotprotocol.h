// The messages of the plot built-ins to the plot window, and the records they carry. The blocks
// belong to the window from the post on; it frees them also when it ignores the message.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "devices/Consolefuncs.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

// w = wParam, l = lParam; tab and curve are 0-based. Only the two counts are sent; the others
// are posted.
constexpr uint32_t UM_PLOT_ADDCURVE = platform::WM_APP + 1;       // block TPlotCurveData
constexpr uint32_t UM_PLOT_GETTABCOUNT = platform::WM_APP + 2;    // answer: tabs
constexpr uint32_t UM_PLOT_GETCURVECOUNT = platform::WM_APP + 3;  // w tab; answer: slots
constexpr uint32_t UM_PLOT_CLEARCURVE = platform::WM_APP + 4;     // w tab, l curve
constexpr uint32_t UM_PLOT_CLEARTAB = platform::WM_APP + 5;       // w tab
constexpr uint32_t UM_PLOT_SETTITLE = platform::WM_APP + 6;       // w tab, block TTextBlock
constexpr uint32_t UM_PLOT_SETAXISTITLES = platform::WM_APP + 7;  // w tab, block TPlotAxisTitles
constexpr uint32_t UM_PLOT_SETCURVEPARMS = platform::WM_APP + 8;  // w and l: bit fields below
constexpr uint32_t UM_PLOT_SETVIEW = platform::WM_APP + 9;  // w tab, block TPlotViewRange or none
constexpr uint32_t UM_PLOT_AUTOSCALE = platform::WM_APP + 10;  // w tab; l: bit fields below
constexpr uint32_t UM_PLOT_CLEARALL = platform::WM_APP + 11;

// A bit field of a message word: Bits bits from bit Shift on.
struct TPlotField {
  int Shift;
  int Bits;
};
// UM_PLOT_SETCURVEPARMS: w tab and curve; l line width, lines drawn (non-zero) and colour index.
constexpr TPlotField kParmsTab{0, 16}, kParmsCurve{16, 16};
constexpr TPlotField kParmsWidth{0, 8}, kParmsLines{8, 8}, kParmsColour{16, 8};
// UM_PLOT_AUTOSCALE: l x and y scaled automatically (non-zero).
constexpr TPlotField kAutoX{0, 16}, kAutoY{16, 16};

// The low bits of a value in their field, to be or-ed into a word; and a field read back from a
// word. The worker packs and the window unpacks through these alone.
constexpr uint32_t PackField(TPlotField field, int32_t value) {
  return (static_cast<uint32_t>(value) & ((1u << field.Bits) - 1)) << field.Shift;
}
constexpr uint32_t UnpackField(uint64_t word, TPlotField field) {
  return static_cast<uint32_t>(word >> field.Shift) & ((1u << field.Bits) - 1);
}

// The points of one curve; the vectors move on to the window's curve without a copy.
struct TPlotCurveData : platform::MessageBlock {
  uint16_t Tab = 0;
  uint16_t Curve = 0;
  std::vector<double> X, Y;
  int32_t Count = 0;  // X and Y hold at least this many values
};

// Two text blocks: each the bytes up to the first zero byte.
struct TPlotAxisTitles : platform::MessageBlock {
  TPlotAxisTitles(std::string_view x, std::string_view y) : XTitle(x), YTitle(y) {}
  TTextBlock XTitle, YTitle;
};

struct TPlotViewRange : platform::MessageBlock {
  TPlotViewRange(double minX, double minY, double maxX, double maxY)
      : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}
  double MinX, MinY, MaxX, MaxY;
};

}  // namespace TolvoParser
