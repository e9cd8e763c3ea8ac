// The plot panel with one curve of 10^6 points: a repaint of a 1000 x 700 panel (goal: under
// 50 ms) beside the plain walk through every point, and the autoscale (goal: under 5 ms). Then
// the whole road from a program to the painted curve in the plot window (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "bench/QtBenchMain.h"
#include "devices/Commparser.h"
#include "shell/qt/Graphform.h"
#include "shell/qt/Graphpanel.h"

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

// Runs the program on a thread of its own, as the worker does, while the window handles its
// messages; then paints the plot. The points per second are those of the curve.
void ProgramToPaintedCurve(benchmark::State& state, const char* program) {
  TolvoParser::InitDevices();
  TGraphicForm form;
  for (auto _ : state) {
    bool done = false;
    std::thread worker([&] {
      std::list<TolvoParser::TVarEntryBase*> globals;
      TolvoParser::TCommParser parser(&globals);
      parser.SetText(program);
      if (parser.ParseText(nullptr, nullptr)) {
        parser.BindVariables();
        TolvoParser::TCalcInfo info;
        info.ResetRun();
        parser.Calculate(&info);
      }
      done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 1);
    worker.join();
    QApplication::processEvents();
    TFuncGraphicPanel* panel = form.PanelAt(0);
    if (panel == nullptr || panel->GetCurve(0) == nullptr) {
      state.SkipWithError("no curve");
      break;
    }
    benchmark::DoNotOptimize(panel->grab());
    state.counters["points/s"] = benchmark::Counter(double(panel->GetCurve(0)->Count()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    form.DeleteAll();
  }
  TolvoParser::FreeDevices();
}
void BM_PlotToPaintedCurve(benchmark::State& state) {
  ProgramToPaintedCurve(state, "plot(0;0;x;sin(x);0;1;1e6)");
}
BENCHMARK(BM_PlotToPaintedCurve)->Unit(benchmark::kMillisecond)->Iterations(3);
// Filled from the end: the first store sizes each array once (a forward fill regrows them by
// 128 elements at a time, which takes tens of seconds for 10^6 elements).
void BM_ArraysToPaintedCurve(benchmark::State& state) {
  ProgramToPaintedCurve(state, "for(i=999999;i>=0;i-=1;xs[i]=i/1e6, ys[i]=sin(i/1e6)),\n"
                               "plotxy(0;0;xs[];ys[])");
}
BENCHMARK(BM_ArraysToPaintedCurve)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
