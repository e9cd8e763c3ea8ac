// The plot window's "Save As Text": the curves of a plot as tab-separated columns, free of Qt.
#pragma once

#include <string>

#include "shell/Plotcurves.h"

// A number as printf's "%.10g" writes it in the C locale, whatever the locale; INF, -INF and NAN
// for the values that are not finite.
std::string ExportNumber(double v);

// One row per point index, as long as the longest curve (row 0 only when every curve is empty):
// for each curve in slot order an x TAB y pair, or a lone TAB where the curve has no such point,
// pairs separated by a TAB; CR LF before every row but the first and at the end.
std::string PlotExportText(const TCurveSlots& slots);
