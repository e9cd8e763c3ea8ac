/*
 * Builds the rows by point index across the curves, padding the shorter ones so that the columns
 * stay aligned.
 */
#include "shell/Plotexport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string ExportNumber(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[32];
  // At most 17 characters, as in -1.234567891e-308, so buf holds every result.
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10).ptr;
  return std::string(buf, end);
}

std::string PlotExportText(const TCurveSlots& slots) {
  int32_t rows = 1;
  for (const auto& curve : slots.All()) {
    if (curve) rows = std::max(rows, curve->Count());
  }
  std::string text;
  for (int32_t r = 0; r < rows; ++r) {
    if (r > 0) text += "\r\n";
    bool first = true;
    for (const auto& curve : slots.All()) {
      if (!curve) continue;
      if (!first) text += '\t';
      first = false;
      // Curves of 2 and 1 points give x TAB y TAB x TAB y, then x TAB y TAB TAB.
      if (r < curve->Count()) {
        text += ExportNumber(curve->X[r]) + '\t' + ExportNumber(curve->Y[r]);
      } else {
        text += '\t';
      }
    }
  }
  return text + "\r\n";
}
