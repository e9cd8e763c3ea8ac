// Fourier transforms and phase correlation, checked against FFTW and against direct sums.
#include "builtins/Fftcalcu.h"
#include "builtins/Imagecorr.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace TolvoParser {
namespace {

using Complex = std::complex<double>;

// The fixed seed makes a failing case repeatable; the callers mix the size into the seed so that
// different lengths get different data.
std::vector<double> RandomValues(size_t count, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(count);
  for (double& x : v) x = dist(gen);
  return v;
}

// Largest difference relative to the largest reference magnitude.
template <typename A, typename B>
double RelativeError(const A& got, const B& want) {
  // The length of want decides how much is compared, so got must be at least as long. When the
  // reference is zero throughout, the absolute difference is returned instead of dividing by zero.
  double diff = 0.0, scale = 0.0;
  for (size_t i = 0; i < want.size(); ++i) {
    diff = std::max(diff, std::abs(static_cast<double>(got[i]) - static_cast<double>(want[i])));
    scale = std::max(scale, std::abs(static_cast<double>(want[i])));
  }
  return scale == 0.0 ? diff : diff / scale;
}

// FFTW's backward transform uses the positive exponent, as the routines here do forward.
std::vector<double> FftwComplex(const std::vector<double>& interleaved, int sign) {
  // Two doubles make one complex value, so n is half the length. The transform works on a copy
  // because FFTW takes a pointer to mutable input, and planning with FFTW_ESTIMATE leaves the
  // arrays untouched, so they may be filled beforehand.
  const int n = static_cast<int>(interleaved.size() / 2);
  std::vector<double> out(interleaved.size());
  std::vector<double> in = interleaved;
  fftw_plan plan =
      fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in.data()),
                       reinterpret_cast<fftw_complex*>(out.data()), sign, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return out;
}

TEST(ComplexFFT, AgreesWithFftwInBothDirections) {
  // The lengths run from 1, where the transform must leave the value as it is, to 16384.
  for (int log2n = 0; log2n <= 14; ++log2n) {
    const int nn = 1 << log2n;
    const std::vector<double> input = RandomValues(2 * static_cast<size_t>(nn), 100 + log2n);
    for (int isign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "nn " << nn << " isign " << isign);
      std::vector<double> data = input;
      ComplexFFT(data.data(), nn, isign);
      // Neither side scales its result, so the two can be compared directly in both directions.
      const auto reference = FftwComplex(input, isign == 1 ? FFTW_BACKWARD : FFTW_FORWARD);
      EXPECT_LT(RelativeError(data, reference), 1e-12);
    }
  }
}

// Packed layout: [0] = F(0), [1] = F(n/2), then re, im of F(k) with the positive exponent,
// which is the complex conjugate of FFTW's real-to-complex output.
TEST(RealFFT, ForwardGivesThePackedHalfSpectrum) {
  for (int log2n = 1; log2n <= 16; ++log2n) {
    const int n = 1 << log2n;
    SCOPED_TRACE(testing::Message() << "n " << n);
    const std::vector<double> input = RandomValues(static_cast<size_t>(n), 200 + log2n);
    std::vector<double> in = input;
    std::vector<Complex> reference(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(
        n, in.data(), reinterpret_cast<fftw_complex*>(reference.data()), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    // The n/2 + 1 bins fit into n doubles because F(0) and F(n/2) of real data have no imaginary
    // part and share the first pair. For n = 8 the slots are F(0), F(4), then the pairs of F(1) to
    // F(3). For n = 2 the loop does not run.
    std::vector<double> expected(static_cast<size_t>(n));
    expected[0] = reference[0].real();
    expected[1] = reference[n / 2].real();
    for (int k = 1; k < n / 2; ++k) {
      expected[2 * k] = reference[k].real();
      expected[2 * k + 1] = -reference[k].imag();
    }

    std::vector<double> data = input;
    RealFFT(data.data(), n, 1);
    EXPECT_LT(RelativeError(data, expected), 1e-12);

    // And back: n/2 times the data.
    RealFFT(data.data(), n, -1);
    // The inverse does not scale, so the factor 2/n is applied here, for example 0.25 for n = 8.
    for (double& x : data) x *= 2.0 / n;
    EXPECT_LT(RelativeError(data, input), 1e-12);
  }
}

// The count is rounded up to a power of two and then doubled resincr times: 5 becomes 8, and with
// resincr 2 it becomes 32. The largest length is 2^27; a longer one, such as 2^20 doubled 8 times,
// gives 0, as does a count of 0.
TEST(FftTransformLength, PowersOfTwoAtOrAboveTheCount) {
  struct Case {
    int64_t n;
    int resincr;
    int64_t length;
  };
  const Case cases[] = {{1, 0, 1},
                        {2, 0, 2},
                        {5, 0, 8},
                        {8, 0, 8},
                        {9, 0, 16},
                        {5, 2, 32},
                        {8, 1, 16},
                        {1 << 27, 0, 1 << 27},
                        {(1 << 27) + 1, 0, 0},
                        {1 << 20, 7, 1 << 27},
                        {1 << 20, 8, 0},
                        {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(FftTransformLength(c.n, c.resincr), c.length) << c.n << " " << c.resincr;
  }
}

// Direct sum with the positive exponent over the first count values of buffer.
Complex DirectBin(const std::vector<double>& buffer, int64_t N, int64_t k) {
  // The sum runs over the given values only, although the angle uses N: the zeros that pad the
  // data up to N would add nothing. Long double keeps the rounding of this slow sum well below the
  // tolerance of the tests.
  std::complex<long double> sum = 0;
  for (int64_t j = 0; j < static_cast<int64_t>(buffer.size()); ++j) {
    const long double angle = 2.0L * 3.14159265358979323846L * j * k / N;
    sum += std::complex<long double>(buffer[j] * std::cos(angle), buffer[j] * std::sin(angle));
  }
  return {static_cast<double>(sum.real()), static_cast<double>(sum.imag())};
}

TEST(SpectrumOfRealData, WindowsPadValuesAndScalingAgreeWithADirectSum) {
  // Thirteen values are not a power of two, so padding is exercised even at resincr 0: N is 16, 32
  // or 64.
  const std::vector<double> y = RandomValues(13, 7);
  const int64_t n = static_cast<int64_t>(y.size());
  for (int apo = 0; apo <= 3; ++apo) {
    for (int pad = 0; pad <= 2; ++pad) {
      for (int resincr = 0; resincr <= 2; ++resincr) {
        SCOPED_TRACE(testing::Message()
                     << "apo " << apo << " pad " << pad << " resincr " << resincr);
        // The expected spectrum is rebuilt here step by step: pad value, window, direct sum and
        // scaling. A change of any of these rules in the library has to be repeated in this test.
        std::vector<double> norm, real, imag;
        int64_t N = 0;
        ASSERT_EQ(SpectrumOfRealData(y.data(), n, apo, resincr, pad, {&norm, &real, &imag}, N),
                  FftStatus::Ok);
        ASSERT_EQ(N, int64_t{16} << resincr);
        ASSERT_EQ(real.size(), static_cast<size_t>(N / 2));

        double p = 0.0;
        for (double v : y) p += v;
        // The pad value is the mean for pad 0, the first value for pad 1 and the last value for
        // pad 2.
        p = pad == 0 ? p / n : pad == 1 ? y.front() : y.back();
        std::vector<double> windowed(y.size());
        for (int64_t i = 0; i < n; ++i) {
          // The integer division is intended to match the window's centre: for n = 13, h is 6, so
          // the parabola of apo 2 is 0 at i = 0, 1 at i = 6 and 0 again at i = 12.
          const double h = static_cast<double>(n / 2);
          const double w = apo == 2   ? 1.0 - std::pow((i - h) / h, 2)
                           : apo == 3 ? std::pow(std::sin(M_PI * i / n), 2)
                                      : 1.0;
          // With apo 0 the data goes in unchanged and the pad value has no effect; apo 1 subtracts
          // the pad value without any window.
          windowed[i] = apo == 0 ? y[i] : (y[i] - p) * w;
        }
        // The real and imaginary parts are scaled by the square of n/N, here (13/16)^2 or about
        // 0.66 when resincr is 0. The extra factor c applies to the norm alone.
        const double s = std::pow(static_cast<double>(n) / N, 2);
        const double c = apo == 2 ? 0.75 : 1.0;
        for (int64_t k = 0; k < N / 2; ++k) {
          Complex want = DirectBin(windowed, N, k) * s;
          // Bin 0 holds two real numbers: F(0) in the real part and F(N/2) in the imaginary part.
          // Its norm therefore mixes both and is not the magnitude of F(0) alone.
          if (k == 0) want = {want.real(), s * DirectBin(windowed, N, N / 2).real()};
          EXPECT_NEAR(real[k], want.real(), 1e-12) << k;
          EXPECT_NEAR(imag[k], want.imag(), 1e-12) << k;
          EXPECT_NEAR(norm[k], c * std::abs(want), 1e-12) << k;
        }
      }
    }
  }
}

// Three full periods over 16 points fall exactly on bin 3. With the positive exponent a sine sums
// to i times n/2, hence +8 in the imaginary part; the opposite sign convention would give -8. As n
// equals N, no scaling enters.
TEST(SpectrumOfRealData, ASineLandsOnItsBinWithAPositiveImaginaryPart) {
  std::vector<double> y(16);
  for (int j = 0; j < 16; ++j) y[j] = std::sin(2 * M_PI * 3 * j / 16);
  std::vector<double> norm, real, imag;
  int64_t N = 0;
  ASSERT_EQ(SpectrumOfRealData(y.data(), 16, 0, 0, 0, {&norm, &real, &imag}, N), FftStatus::Ok);
  EXPECT_EQ(N, 16);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(norm[k], k == 3 ? 8.0 : 0.0, 1e-12) << k;
    EXPECT_NEAR(real[k], 0.0, 1e-12) << k;
    EXPECT_NEAR(imag[k], k == 3 ? 8.0 : 0.0, 1e-12) << k;
  }
}

TEST(SpectrumOfRealData, ConstantDataVanishesOnlyWhenThePadValueIsSubtracted) {
  const std::vector<double> y(10, 4.5);
  std::vector<double> norm;
  int64_t N = 0;
  // Outputs that are not wanted are passed as null. Subtracting the first value leaves exact
  // zeros, which is why the results can be compared with 0 without a tolerance.
  ASSERT_EQ(SpectrumOfRealData(y.data(), 10, 1, 0, 1, {&norm, nullptr, nullptr}, N), FftStatus::Ok);
  for (double v : norm) EXPECT_EQ(v, 0.0);
  ASSERT_EQ(SpectrumOfRealData(y.data(), 10, 0, 0, 1, {&norm, nullptr, nullptr}, N), FftStatus::Ok);
  // The sum of the ten values is 45, and (10/16)^2 scales it to about 17.58. The F(8) stored in
  // the same bin adds nothing, since ten equal values with alternating signs cancel.
  EXPECT_NEAR(norm[0], 4.5 * 10 * (10.0 / 16) * (10.0 / 16), 1e-12);
}

// A refusal must leave the outputs as they were, so the vector and N start with recognisable
// values.
TEST(SpectrumOfRealData, RefusesTooLittleAndTooMuch) {
  std::vector<double> untouched = {42.0};
  int64_t N = -1;
  const double one = 1.0;
  EXPECT_EQ(SpectrumOfRealData(&one, 1, 0, 0, 0, {&untouched, nullptr, nullptr}, N),
            FftStatus::TooFewValues);
  EXPECT_EQ(untouched, std::vector<double>{42.0});
  EXPECT_EQ(N, -1);

  // 2^20 values doubled 8 times would need 2^28 points, twice the longest transform allowed.
  const std::vector<double> many(size_t{1} << 20, 1.0);
  EXPECT_EQ(SpectrumOfRealData(many.data(), 1 << 20, 0, 8, 0, {&untouched, nullptr, nullptr}, N),
            FftStatus::TooLong);
  EXPECT_EQ(untouched, std::vector<double>{42.0});
}

TEST(FrequencyScale, StepsOfTheNyquistFrequencyOverTheHalfLength) {
  std::vector<double> x(10);
  for (int i = 0; i < 10; ++i) x[i] = 0.1 * i;
  std::vector<double> scale;
  FrequencyScale(x.data(), 10, 8, scale);
  ASSERT_EQ(scale.size(), 8u);
  // The spacing is the range of x divided by the number of values, 0.9/10 = 0.09, which gives a
  // Nyquist frequency of about 5.56. The 8 entries step by an eighth of it from 0, so the Nyquist
  // frequency itself is not in the scale.
  const double fN = 0.5 / (0.9 / 10);
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(scale[k], fN / 8 * k);

  // Equal first and last x: an infinite Nyquist frequency flows on without an error.
  x.back() = x.front();
  // Entry 0 is infinity times 0 and so not a number; the later entries are infinite.
  FrequencyScale(x.data(), 10, 4, scale);
  EXPECT_TRUE(std::isnan(scale[0]));
  EXPECT_TRUE(std::isinf(scale[1]));
}

// The lengths are powers of two, so the forward transform neither pads nor scales and the inverse
// must return the data itself. The half spectrum has n/2 entries per part, with F(n/2) carried in
// the imaginary part of entry 0.
TEST(InverseOfHalfSpectrum, RoundTripThroughTheForwardTransform) {
  for (int n : {4, 16, 1024, 1 << 16}) {
    SCOPED_TRACE(n);
    const std::vector<double> y = RandomValues(static_cast<size_t>(n), n);
    std::vector<double> real, imag, back;
    int64_t N = 0;
    ASSERT_EQ(SpectrumOfRealData(y.data(), n, 0, 0, 0, {nullptr, &real, &imag}, N), FftStatus::Ok);
    ASSERT_EQ(InverseOfHalfSpectrum(real.data(), real.size(), imag.data(), imag.size(), back),
              FftStatus::Ok);
    ASSERT_EQ(back.size(), y.size());
    EXPECT_LT(RelativeError(back, y), 1e-12);
  }
}

TEST(InverseOfHalfSpectrum, LengthRules) {
  // The shorter array decides: 8 and 6 leave 6 entries, which is no power of two; 8 and 1 leave a
  // single entry, too few; 4 and 8 leave 4 entries, which give 8 values. A refused call does not
  // touch out.
  const std::vector<double> eight(8, 1.0), six(6, 1.0), four(4, 1.0), one(1, 1.0);
  std::vector<double> out = {7.0};
  EXPECT_EQ(InverseOfHalfSpectrum(eight.data(), 8, six.data(), 6, out), FftStatus::NotPowerOfTwo);
  EXPECT_EQ(InverseOfHalfSpectrum(eight.data(), 8, one.data(), 1, out), FftStatus::TooFewValues);
  EXPECT_EQ(out, std::vector<double>{7.0});
  EXPECT_EQ(InverseOfHalfSpectrum(four.data(), 4, eight.data(), 8, out), FftStatus::Ok);
  EXPECT_EQ(out.size(), 8u);
  // A half spectrum of 1 at F(0) and F(n/2) and 1 + i elsewhere, transformed back directly.
  for (int j = 0; j < 8; ++j) {
    // F(0) adds 1 and F(4) adds 1 with alternating sign. Each bin in between counts twice, for
    // itself and its conjugate partner, and 1 + i then adds 2(cos + sin). At j = 0 this is 2 + 6 =
    // 8, and dividing by the length gives 1.
    double want = 1.0 + (j % 2 == 0 ? 1.0 : -1.0);
    for (int k = 1; k < 4; ++k) {
      want += 2 * (std::cos(2 * M_PI * j * k / 8) + std::sin(2 * M_PI * j * k / 8));
    }
    EXPECT_NEAR(out[j], want / 8, 1e-12) << j;
  }
}

// ---- float storage ----

TEST(OffsetFloatStorage, EveryIndexOfTheRangesIsUsableAndRowsAreContiguous) {
  // Both ends of each range are included, so this is 3 rows of 5 columns, indexed from 1.
  float** m = matrix(1, 3, 1, 5);
  for (long i = 1; i <= 3; ++i) {
    for (long j = 1; j <= 5; ++j) m[i][j] = static_cast<float>(10 * i + j);
  }
  // The slot after a row's last element is the first of the next row; the transforms depend on
  // such unbroken blocks.
  for (long i = 1; i < 3; ++i) EXPECT_EQ(&m[i][5] + 1, &m[i + 1][1]);
  EXPECT_EQ(m[3][5], 35.0f);
  FreeMatrix(m, 1, 3, 1, 5);

  // Ranges may start below zero, and freeing takes the same bounds as allocating.
  float** shifted = matrix(-2, 2, 0, 3);
  for (long i = -2; i <= 2; ++i) {
    for (long j = 0; j <= 3; ++j) shifted[i][j] = 1.0f;
  }
  FreeMatrix(shifted, -2, 2, 0, 3);

  float*** t = f3tensor(1, 2, 1, 3, 1, 4);
  for (long i = 1; i <= 2; ++i) {
    for (long j = 1; j <= 3; ++j) {
      for (long k = 1; k <= 4; ++k) t[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
    }
  }
  // The distance from the first to the last element shows that all 24 values lie in one block.
  EXPECT_EQ(&t[2][3][4] - &t[1][1][1] + 1, 2 * 3 * 4);
  EXPECT_EQ(t[2][1][1], 211.0f);
  FreeF3Tensor(t, 1, 2, 1, 3, 1, 4);
}

TEST(OffsetFloatStorage, SizesThatCannotBeAllocatedRaiseTheirMessages) {
  // Sizes whose byte counts overflow: no allocation is even tried.
  const long huge = LONG_MAX / 2;
  struct Case {
    std::function<void()> allocate;
    const char* message;
  };
  // The number in the message tells which range was too large: 1 for the first range, 2 for the
  // second, and 3 for the third range of f3tensor. Nothing is returned when an exception is
  // thrown, so there is nothing to free here.
  const Case cases[] = {
      {[&] { matrix(1, huge, 1, 1); }, "allocation failure 1 in matrix()"},
      {[&] { matrix(1, 1, 1, huge); }, "allocation failure 2 in matrix()"},
      {[&] { f3tensor(1, huge, 1, 1, 1, 1); }, "allocation failure 1 in f3tensor()"},
      {[&] { f3tensor(1, 1, 1, huge, 1, 1); }, "allocation failure 2 in f3tensor()"},
      {[&] { f3tensor(1, 1, 1, 1, 1, huge); }, "allocation failure 3 in f3tensor()"},
  };
  for (const Case& c : cases) {
    try {
      c.allocate();
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const NumericalException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// ---- multi-dimensional single-precision transforms ----

TEST(ComplexFFTND, AgreesWithFftw) {
  // The shapes cover one, two and three dimensions, with equal and unequal sides, so mixed-up
  // dimensions would show.
  const std::vector<std::vector<int>> shapes = {{8}, {4, 8}, {2, 4, 16}, {16, 16}};
  for (const auto& shape : shapes) {
    for (int isign : {1, -1}) {
      SCOPED_TRACE(testing::Message() << "dims " << shape.size() << " isign " << isign);
      size_t total = 1;
      for (int d : shape) total *= static_cast<size_t>(d);
      const std::vector<double> values = RandomValues(2 * total, 300 + total);
      std::vector<float> data(2 * total + 1);  // 1-based
      std::vector<float> reference(2 * total);
      // Both arrays receive the same value already rounded to float, so the comparison measures
      // the transform and not the conversion.
      for (size_t i = 0; i < 2 * total; ++i) data[i + 1] = reference[i] = values[i];
      // The dimensions are read from index 1 as well, so a filler takes slot 0, just as data has
      // an unused first element.
      std::vector<unsigned> nn = {0};
      for (int d : shape) nn.push_back(static_cast<unsigned>(d));

      ComplexFFTND(data.data(), nn.data(), static_cast<int>(shape.size()), isign);
      fftwf_plan plan = fftwf_plan_dft(static_cast<int>(shape.size()), shape.data(),
                                       reinterpret_cast<fftwf_complex*>(reference.data()),
                                       reinterpret_cast<fftwf_complex*>(reference.data()),
                                       isign == 1 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
      fftwf_execute(plan);
      fftwf_destroy_plan(plan);
      std::vector<float> got(data.begin() + 1, data.end());
      // The tolerance is far wider than in the double-precision tests because these transforms run
      // in float.
      EXPECT_LT(RelativeError(got, reference), 1e-5);
    }
  }
}

// The packed layout of rlft3 against FFTW's real-to-complex transform (conjugated: the forward
// direction here has the positive exponent), and the round trip through the inverse.
TEST(Rlft3, ForwardLayoutAndRoundTrip) {
  struct Shape {
    unsigned nn1, nn2, nn3;
  };
  for (const Shape s :
       {Shape{1, 8, 8}, Shape{1, 32, 16}, Shape{2, 8, 16}, Shape{4, 4, 4}, Shape{1, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << s.nn1 << "x" << s.nn2 << "x" << s.nn3);
    const size_t total = size_t{s.nn1} * s.nn2 * s.nn3;
    const std::vector<double> values = RandomValues(total, 400 + total);
    float*** t = f3tensor(1, s.nn1, 1, s.nn2, 1, s.nn3);
    // The spectrum has one more plane along the last dimension than the tensor can hold. speq
    // takes that plane, with two floats, real and imaginary, for each of the nn2 rows.
    float** speq = matrix(1, s.nn1, 1, 2 * s.nn2);
    std::vector<float> in(values.begin(), values.end());
    // Copying in one go works only because the tensor's elements form one contiguous block, last
    // index fastest.
    std::copy(in.begin(), in.end(), &t[1][1][1]);

    const unsigned half = s.nn3 / 2 + 1;
    std::vector<std::complex<float>> reference(size_t{s.nn1} * s.nn2 * half);
    std::vector<float> input = in;
    const int dims[3] = {static_cast<int>(s.nn1), static_cast<int>(s.nn2), static_cast<int>(s.nn3)};
    fftwf_plan plan = fftwf_plan_dft_r2c(
        3, dims, input.data(), reinterpret_cast<fftwf_complex*>(reference.data()), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);

    ASSERT_TRUE(rlft3(t, speq, s.nn1, s.nn2, s.nn3, 1));
    std::vector<float> got, want;
    for (unsigned i1 = 1; i1 <= s.nn1; ++i1) {
      for (unsigned i2 = 1; i2 <= s.nn2; ++i2) {
        for (unsigned k = 0; k < half; ++k) {
          // FFTW stores half bins per row in row-major order, while the tensor counts from 1,
          // hence the subtractions in the index.
          const std::complex<float> ref =
              std::conj(reference[((i1 - 1) * s.nn2 + (i2 - 1)) * half + k]);
          want.push_back(ref.real());
          want.push_back(ref.imag());
          // For nn3 = 8 the bins 0 to 3 fill the slots 1 to 8 of the tensor row, and bin 4 comes
          // from speq at 2 * i2 - 1 and 2 * i2.
          if (k < s.nn3 / 2) {
            got.push_back(t[i1][i2][2 * k + 1]);
            got.push_back(t[i1][i2][2 * k + 2]);
          } else {
            got.push_back(speq[i1][2 * i2 - 1]);
            got.push_back(speq[i1][2 * i2]);
          }
        }
      }
    }
    EXPECT_LT(RelativeError(got, want), 1e-5);

    ASSERT_TRUE(rlft3(t, speq, s.nn1, s.nn2, s.nn3, -1));
    std::vector<float> back(&t[1][1][1], &t[1][1][1] + total);
    // The round trip returns the data times half the number of elements, for example 32 for 1 x 8
    // x 8.
    for (float& v : back) v /= static_cast<float>(total) / 2;
    EXPECT_LT(RelativeError(back, in), 1e-5);

    FreeMatrix(speq, 1, s.nn1, 1, 2 * s.nn2);
    FreeF3Tensor(t, 1, s.nn1, 1, s.nn2, 1, s.nn3);
  }
}

TEST(Rlft3, RefusesADataBlockThatIsNotContiguous) {
  float*** t = f3tensor(1, 1, 1, 4, 1, 4);
  float** speq = matrix(1, 1, 1, 8);
  std::vector<float> elsewhere(4, 0.0f);
  float* const lastRow = t[1][4];
  // The last row is pointed at separate storage. The pointer is moved back by one because rows are
  // indexed from 1, so index 1 lands on the first of the four floats.
  t[1][4] = elsewhere.data() - 1;
  try {
    rlft3(t, speq, 1, 4, 4, 1);
    ADD_FAILURE() << "no exception";
  } catch (const NumericalException& e) {
    EXPECT_STREQ(e.what(), "rlft3: problem with dimensions or contiguity of data array\n");
  }
  // The original row pointer is put back first, so that the tensor is freed with the pointers it
  // was allocated with.
  t[1][4] = lastRow;
  FreeMatrix(speq, 1, 1, 1, 8);
  FreeF3Tensor(t, 1, 1, 1, 4, 1, 4);
}

// ---- phase correlation ----

std::vector<int32_t> RandomImage(int w, int h, unsigned seed) {
  // Pixels take 24 random bits and leave the top byte zero. Random content gives the correlation a
  // single sharp peak.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> dist(0, 0xFFFFFF);
  std::vector<int32_t> img(static_cast<size_t>(w) * h);
  for (int32_t& p : img) p = dist(gen);
  return img;
}

// image 2 shows the content of image 1 moved by (dx, dy), cyclically.
std::vector<int32_t> Moved(const std::vector<int32_t>& img, int w, int h, int dx, int dy) {
  std::vector<int32_t> out(img.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The remainder of a negative number is negative in C++, so w is added before the second
      // remainder. With w = 128, x = 0 and dx = 5 the source column is 123.
      const int sx = ((x - dx) % w + w) % w;
      const int sy = ((y - dy) % h + h) % h;
      out[static_cast<size_t>(y) * w + x] = img[static_cast<size_t>(sy) * w + sx];
    }
  }
  return out;
}

TEST(CorrelateImages, FindsACyclicShift) {
  const int N = 128;
  const std::vector<int32_t> img1 = RandomImage(N, N, 1);
  struct Case {
    int dx, dy;  // how far image 2 shows the content moved
    int sx, sy;  // the reported shift, within -N/2+1 .. N/2
  };
  // The reported shift has the opposite sign of the movement and is wrapped into -63 to 64. A move
  // by 64 and one by -64 are the same cyclic shift, and both are reported as 64.
  for (const Case c : {Case{0, 0, 0, 0}, Case{5, 0, -5, 0}, Case{0, -3, 0, 3}, Case{7, 11, -7, -11},
                       Case{-20, 13, 20, -13}, Case{64, -63, 64, 63}, Case{-64, 63, 64, -63}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    const std::vector<int32_t> img2 = Moved(img1, N, N, c.dx, c.dy);
    int sx = 99, sy = 99;
    const float value = CorrelateImages(img1.data(), N, N, img2.data(), N, N, sx, sy);
    EXPECT_EQ(sx, c.sx);
    EXPECT_EQ(sy, c.sy);
    // A perfect match peaks at a quarter of the pixel count, 4096 for this size; the tolerance is
    // a thousandth of that.
    EXPECT_NEAR(value, N * N / 4.0, N * N / 4.0 * 1e-3);
  }
}

TEST(CorrelateImages, EachImageContributesItsOwnCentredSquare) {
  // 600 x 400 and 500 x 700 correlate their centred 256 x 256 squares.
  const int N = 256;
  const std::vector<int32_t> base = RandomImage(N, N, 2);
  const std::vector<int32_t> moved = Moved(base, N, N, 3, -4);
  // The square is set into the middle of an image of unrelated noise. The squares start at (172,
  // 72) in the first image and at (122, 222) in the second, so using one image's offset for the
  // other would lose the match.
  auto embed = [&](const std::vector<int32_t>& square, int w, int h, unsigned seed) {
    std::vector<int32_t> img = RandomImage(w, h, seed);
    const int ox = (w - N) / 2, oy = (h - N) / 2;
    for (int y = 0; y < N; ++y) {
      for (int x = 0; x < N; ++x) {
        img[static_cast<size_t>(oy + y) * w + ox + x] = square[static_cast<size_t>(y) * N + x];
      }
    }
    return img;
  };
  const std::vector<int32_t> img1 = embed(base, 600, 400, 3);
  const std::vector<int32_t> img2 = embed(moved, 500, 700, 4);
  int sx = 0, sy = 0;
  const float value = CorrelateImages(img1.data(), 600, 400, img2.data(), 500, 700, sx, sy);
  EXPECT_EQ(sx, -3);
  EXPECT_EQ(sy, 4);
  EXPECT_NEAR(value, N * N / 4.0, N * N / 4.0 * 1e-3);
}

TEST(CorrelateImages, BlackImagesGiveTheFallbackPeak) {
  const std::vector<int32_t> black(64 * 64, 0);
  int sx = 0, sy = 0;
  // Black images carry no phase to compare. The result is then a fixed small peak of one over the
  // pixel count with the shift (-1, -1), which callers can mistake for a real shift if they ignore
  // the value.
  EXPECT_FLOAT_EQ(CorrelateImages(black.data(), 64, 64, black.data(), 64, 64, sx, sy),
                  1.0f / (64 * 64));
  EXPECT_EQ(sx, -1);
  EXPECT_EQ(sy, -1);
}

TEST(CorrelateImages, TooSmallImagesGiveZeroAndLeaveTheShifts) {
  const std::vector<int32_t> img = RandomImage(8, 8, 5);
  struct Case {
    int w1, h1, w2, h2;
  };
  // One side below 2 in either image is enough to stop the correlation. The return value is then 0
  // and the shift variables keep what the caller put there.
  for (const Case c : {Case{1, 8, 8, 8}, Case{8, 8, 8, 1}, Case{0, 8, 8, 8}, Case{8, -2, 8, 8}}) {
    int sx = 77, sy = 78;
    EXPECT_EQ(CorrelateImages(img.data(), c.w1, c.h1, img.data(), c.w2, c.h2, sx, sy), 0.0f);
    EXPECT_EQ(sx, 77);
    EXPECT_EQ(sy, 78);
  }
}

TEST(FindSubImage, FindsTheCentreOfACutPatch) {
  const int w1 = 100, h1 = 80, w2 = 20, h2 = 10, x0 = 30, y0 = 40;
  const std::vector<int32_t> img = RandomImage(w1, h1, 6);
  std::vector<int32_t> patch;
  for (int y = 0; y < h2; ++y) {
    for (int x = 0; x < w2; ++x) patch.push_back(img[static_cast<size_t>(y0 + y) * w1 + x0 + x]);
  }
  float value = 0;
  int posx = 0, posy = 0;
  ASSERT_EQ(FindSubImage(img.data(), w1, h1, patch.data(), w2, h2, value, posx, posy),
            SubImageStatus::Ok);
  EXPECT_GT(value, 0.0f);
  EXPECT_EQ(posx, 40);
  EXPECT_EQ(posy, 45);
}

TEST(FindSubImage, DimensionRules) {
  const std::vector<int32_t> img = RandomImage(16, 16, 7);
  struct Case {
    int w1, h1, w2, h2;
    SubImageStatus status;
  };
  // A side of zero or below is illegal, and the second image may not exceed the first in either
  // direction, even if it is smaller in the other. The last three cases are refused for the size
  // of the first image alone.
  const Case cases[] = {
      {16, 16, 16, 0, SubImageStatus::IllegalDimensions},
      {-4, -4, 2, 2, SubImageStatus::IllegalDimensions},
      {16, 16, -2, -2, SubImageStatus::IllegalDimensions},
      {8, 8, 16, 4, SubImageStatus::SmallerNotSecond},
      {8, 8, 4, 16, SubImageStatus::SmallerNotSecond},
      {20000, 1, 1, 1, SubImageStatus::IllegalDimensions},
      {1, 20000, 1, 1, SubImageStatus::IllegalDimensions},
      {8193, 8193, 1, 1, SubImageStatus::IllegalDimensions},
  };
  for (const Case& c : cases) {
    // The pixel array holds only 256 values, far fewer than some cases claim, so these calls are
    // valid only because the check comes first. The three outputs must also survive a refusal.
    float value = -5;
    int posx = 1, posy = 2;
    // Refused dimensions are refused before any pixel is read.
    EXPECT_EQ(FindSubImage(img.data(), c.w1, c.h1, img.data(), c.w2, c.h2, value, posx, posy),
              c.status)
        << c.w1 << "x" << c.h1 << " " << c.w2 << "x" << c.h2;
    EXPECT_EQ(value, -5);
    EXPECT_EQ(posx, 1);
    EXPECT_EQ(posy, 2);
  }

  // A 1 x 1 first image: the square would be 1 x 1, too small for the transform.
  float value = -5;
  int posx = 1, posy = 2;
  // Ok does not mean that a position was found: here the value becomes 0 while posx and posy stay
  // unset, so a caller has to initialise them or look at the value.
  EXPECT_EQ(FindSubImage(img.data(), 1, 1, img.data(), 1, 1, value, posx, posy),
            SubImageStatus::Ok);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(posx, 1);
  EXPECT_EQ(posy, 2);
}

}  // namespace
}  // namespace TolvoParser
