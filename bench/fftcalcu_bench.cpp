// Fourier transforms and phase correlation: the packed real transform next to FFTW's on the same
// data, the whole computing part of `fft`, and the correlation of two large images.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <random>
#include <vector>

#include "builtins/Fftcalcu.h"
#include "builtins/Imagecorr.h"

using namespace TolvoParser;

namespace {

std::vector<double> RandomData(size_t n) {
  std::mt19937_64 gen(1);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

constexpr int kPoints = 1 << 20;

// In place on a fresh copy each time, as `fft` transforms its working buffer.
void BM_RealFFT(benchmark::State& state) {
  const std::vector<double> input = RandomData(kPoints);
  std::vector<double> data(kPoints);
  for (auto _ : state) {
    data = input;
    RealFFT(data.data(), kPoints, 1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_RealFFT)->Unit(benchmark::kMillisecond);

void BM_FftwRealToComplex(benchmark::State& state) {
  const std::vector<double> input = RandomData(kPoints);
  double* in = fftw_alloc_real(kPoints);
  fftw_complex* out = fftw_alloc_complex(kPoints / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(kPoints, in, out, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), in);
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FftwRealToComplex)->Unit(benchmark::kMillisecond);

// Padding, a window, the transform and the three output arrays.
void BM_SpectrumOfRealData(benchmark::State& state) {
  const std::vector<double> input = RandomData(kPoints);
  std::vector<double> norm, real, imag;
  for (auto _ : state) {
    int64_t length = 0;
    SpectrumOfRealData(input.data(), kPoints, 3, 0, 0, {&norm, &real, &imag}, length);
    benchmark::DoNotOptimize(norm.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_SpectrumOfRealData)->Unit(benchmark::kMillisecond);

void BM_CorrelateImages(benchmark::State& state) {
  const int side = 1024;
  std::mt19937 gen(2);
  std::uniform_int_distribution<int32_t> dist(0, 0xFFFFFF);
  std::vector<int32_t> img1(static_cast<size_t>(side) * side), img2(img1.size());
  for (int32_t& p : img1) p = dist(gen);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      img2[static_cast<size_t>(y) * side + x] =
          img1[static_cast<size_t>((y + 7) % side) * side + (x + 13) % side];
    }
  }
  for (auto _ : state) {
    int sx = 0, sy = 0;
    const float value = CorrelateImages(img1.data(), side, side, img2.data(), side, side, sx, sy);
    benchmark::DoNotOptimize(value);
    if (sx != 13 || sy != 7) state.SkipWithError("wrong shift");
  }
}
BENCHMARK(BM_CorrelateImages)->Unit(benchmark::kMillisecond);

}  // namespace
