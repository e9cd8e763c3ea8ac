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
// w: bits 0-15 tab, 16-31 curve; l: bits 0-7 width, 8-15 lines, 16-23 colour index.
constexpr uint32_t UM_PLOT_SETCURVEPARMS = platform::WM_APP + 8;
constexpr uint32_t UM_PLOT_SETVIEW = platform::WM_APP + 9;  // w tab, block TPlotViewRange or none
// w tab; l: bits 0-15 x automatic, 16-31 y automatic.
constexpr uint32_t UM_PLOT_AUTOSCALE = platform::WM_APP + 10;
constexpr uint32_t UM_PLOT_CLEARALL = platform::WM_APP + 11;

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
