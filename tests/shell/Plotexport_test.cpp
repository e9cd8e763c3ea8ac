// The plot window's text export, without a window.
#include "shell/Plotexport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

TEST(PlotExport, RowsPairsAndNumbers) {
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  TCurveSlots curves;
  curves.Set(0, std::make_unique<TGraphicFunc>(std::vector<double>{0.5, 1, 2},
                                              std::vector<double>{1e20, -3, 1.0 / 3}));
  curves.Set(2, std::make_unique<TGraphicFunc>(std::vector<double>{1, 2, 3, 4, 5},
                                              std::vector<double>{10, 20, 30, 40, 50}));
  EXPECT_EQ(PlotExportText(curves),
            "0.5\t1e+20\t1\t10\r\n"
            "1\t-3\t2\t20\r\n"
            "2\t0.3333333333\t3\t30\r\n"
            "\t\t4\t40\r\n"
            "\t\t5\t50\r\n");
  TCurveSlots none;
  EXPECT_EQ(PlotExportText(none), "\r\n");
  none.Set(1, std::make_unique<TGraphicFunc>(std::vector<double>{}, std::vector<double>{}));
  EXPECT_EQ(PlotExportText(none), "\t\r\n");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* text;
  } numbers[] = {{123456789012.0, "1.23456789e+11"}, {1e-5, "1e-05"}, {-0.0, "-0"},
                 {inf, "INF"}, {-inf, "-INF"}, {std::nan(""), "NAN"}, {0.1 + 0.2, "0.3"}};
  for (const Case& c : numbers) EXPECT_EQ(ExportNumber(c.v), c.text);
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
