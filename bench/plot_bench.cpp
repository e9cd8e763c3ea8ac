// The plot panel with one curve of 10^6 points: a repaint of a 1000 x 700 panel (goal: under
// 50 ms) beside the plain walk through every point, and the autoscale (goal: under 5 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "bench/QtBenchMain.h"
#include "shell/Graphpanel.h"

namespace {

// The mapping of the panel's own picture, as the panel paints it.
struct TBenchPanel : TFuncGraphicPanel {
  TBenchPanel() : TFuncGraphicPanel(nullptr, std::nullopt, "y", "x", QFont("Arial", 9), true) {
    resize(1000, 700);
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 0.05);
    const int n = 1000000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = 10.0 * i / n;
      y[i] = std::sin(x[i] * 7) + noise(random);
    }
    SetCurve(0, std::make_unique<TGraphicFunc>(std::move(x), std::move(y), 0x0000FF, 2, true));
    show();
  }
  using TGraphicPanel::Mapping;
};

TBenchPanel& Panel() {
  static TBenchPanel panel;
  return panel;
}

// The whole picture drawn again, as after a change of data or range.
void BM_PanelRepaint(benchmark::State& state) {
  TBenchPanel& panel = Panel();
  for (auto _ : state) {
    panel.CurvesChanged();
    benchmark::DoNotOptimize(panel.grab());
  }
}
BENCHMARK(BM_PanelRepaint)->Unit(benchmark::kMillisecond);

void CurveOnly(benchmark::State& state, TFuncGraphicPanel::TWalk walk) {
  TBenchPanel& panel = Panel();
  QImage image(1000, 700, QImage::Format_RGB32);
  const TPlotMapping map = panel.Mapping();
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    TFuncGraphicPanel::PaintCurve(painter, *panel.GetCurve(0), map, walk);
  }
}
void BM_CurveReducedWalk(benchmark::State& state) {
  CurveOnly(state, TFuncGraphicPanel::TWalk::Reduced);
}
BENCHMARK(BM_CurveReducedWalk)->Unit(benchmark::kMillisecond);
void BM_CurvePlainWalk(benchmark::State& state) { CurveOnly(state, TFuncGraphicPanel::TWalk::Plain); }
BENCHMARK(BM_CurvePlainWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoScale(benchmark::State& state) {
  TBenchPanel& panel = Panel();
  for (auto _ : state) panel.AutoScale();
}
BENCHMARK(BM_AutoScale)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
