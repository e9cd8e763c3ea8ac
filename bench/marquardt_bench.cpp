// The bounded Levenberg-Marquardt fitter on a three-parameter model, with the model as cheap as
// it gets, so that the figure is the fitter's own cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "builtins/Marquardt.h"

using namespace TolvoParser;

namespace {

double Decay(double x, double* p, void*) { return p[0] * std::exp(-p[1] * x) + p[2]; }

void BM_MarquardtThreeParameters(benchmark::State& state) {
  const int n = 10000;
  std::mt19937_64 gen(3);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 5.0 * i / n;
    y[i] = 2.0 * std::exp(-1.3 * x[i]) + 0.5 + noise(gen);
  }
  auto limits = NewParamLimits(3);
  for (int j = 0; j < 3; ++j) {
    limits[j].Min = -1e255;
    limits[j].Max = 1e255;
  }
  int iterations = 0;
  for (auto _ : state) {
    std::vector<double> p = {1.0, 1.0, 1.0};
    Marquardt fitter(x.data(), y.data(), n, limits.get(), 3, p.data(), nullptr, nullptr, Decay,
                     nullptr, nullptr, 100, 1e-5);
    if (!fitter.Fit() || std::fabs(p[1] - 1.3) > 0.01) state.SkipWithError("fit failed");
    iterations = fitter.Iterations();
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["iterations"] = iterations;
}
BENCHMARK(BM_MarquardtThreeParameters)->Unit(benchmark::kMillisecond);

}  // namespace
