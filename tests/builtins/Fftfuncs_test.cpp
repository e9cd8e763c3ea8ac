/*
 * Runs small script programs that call fft and invfft, then compares the returned text and the
 * arrays left in the script with expected values. Expected spectra come from FFTW on the same
 * seeded data or from signals whose transform is known in closed form. A test either hands a whole
 * program to Go or, when its input is made in C++, calls Prepare, Fill and Calculate in that
 * order; Values then reads the arrays out. A program yields the value of its last expression, so a
 * closing fft or invfft call shows its transform length, 0 or an error text.
 */
#include "builtins/Fftfuncs.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/ScriptFixture.h"

namespace {
using namespace kxtest;

constexpr double kPi = 3.141592653589793;

// The fixed seed makes a failure repeatable with one standard library. Another library may draw
// other values from the same seed, which does no harm because each expectation is computed from
// the vector returned here.
std::vector<double> RandomValues(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  std::vector<double> values(n);
  for (double& v : values) v = value(random);
  return values;
}

// FFTW's forward real transform of the data zero-padded to n points. It uses the negative
// exponent, so the spectrum of fft is its complex conjugate.
std::vector<std::complex<double>> Fftw(std::vector<double> data, size_t n) {
  // The vector is a copy, so padding leaves the caller's data alone. n must not be below the
  // data's length, or resize would cut samples off instead of adding zeros.
  data.resize(n, 0.0);
  // A real transform has n/2 + 1 independent bins; the last one, at index n/2, is the term at half
  // the sampling rate.
  std::vector<std::complex<double>> out(n / 2 + 1);
  // FFTW_ESTIMATE plans without touching the arrays. A measuring flag would overwrite data, which
  // is already filled at this point.
  fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), data.data(),
                                        reinterpret_cast<fftw_complex*>(out.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return out;
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// The arguments are times, values, apodisation, resincr, pad value, then the four outputs. A 0 in
// place of an output array means that output is not wanted.
const char* const kAllOutputs = "fft(t[];y[];0;{resincr};0;amp[];re[];im[];f[])";

std::string WithResincr(int resincr) {
  std::string program = kAllOutputs;
  // 9 is the length of "{resincr}", braces included; it has to change together with the
  // placeholder.
  program.replace(program.find("{resincr}"), 9, std::to_string(resincr));
  return program;
}

TEST(FftBuiltin, MatchesFftwOnRandomData) {
  struct Case {
    size_t n;
    int resincr;
    size_t transform;
  };
  // The transform length is the next power of two at or above n, doubled resincr times: 4097 goes
  // up to 8192, and two doublings give 32768.
  const Case cases[] = {{1024, 0, 1024}, {1000, 0, 1024}, {8, 1, 16}, {4097, 2, 32768}};
  for (const Case& c : cases) {
    const std::vector<double> y = RandomValues(c.n, static_cast<unsigned>(c.n));
    TScript script;
    ASSERT_EQ(script.Prepare(WithResincr(c.resincr)), "");
    script.Fill("y", y);
    ASSERT_EQ(script.Calculate(), std::to_string(c.transform));

    const auto reference = Fftw(y, c.transform);
    // fft scales its spectrum by the squared share of real samples in the padded length: 8 values
    // in 16 points give (8/16)^2 = 0.25. The cast comes before the division, which would otherwise
    // be done in integers and give 0.
    const double s = std::pow(static_cast<double>(c.n) / c.transform, 2);
    const size_t half = c.transform / 2;
    std::vector<double> re(half), im(half), amp(half);
    for (size_t k = 0; k < half; ++k) {
      re[k] = s * reference[k].real();
      // Bin 0 carries the purely real term at half the sampling rate in its imaginary part.
      im[k] = k == 0 ? s * reference[half].real() : -s * reference[k].imag();
      // For bin 0 this joins the constant term and the term at half the sampling rate, since both
      // are packed into that bin.
      amp[k] = std::hypot(re[k], im[k]);
    }
    // The tolerance follows the largest amplitude because rounding errors spread over the whole
    // spectrum. One relative to each bin would fail where a bin is close to zero.
    const double scale = MaxAbs(amp);
    for (const auto& [name, expected] :
         {std::pair{"re", re}, std::pair{"im", im}, std::pair{"amp", amp}}) {
      const std::vector<double> got = script.Values(name);
      ASSERT_EQ(got.size(), half) << name;
      for (size_t k = 0; k < half; ++k) {
        EXPECT_NEAR(got[k], expected[k], 1e-12 * scale) << name << "[" << k << "] n=" << c.n;
      }
    }
  }
}

TEST(FftBuiltin, RoundTripThroughInvfft) {
  // These lengths are powers of two, so nothing is padded and the inverse returns exactly n
  // values. The n/2 bins suffice because im[0] holds the term at half the sampling rate.
  for (size_t n : {4u, 64u, 4096u}) {
    const std::vector<double> y = RandomValues(n, 99);
    TScript script;
    ASSERT_EQ(script.Prepare("fft(0;y[];0;0;0;0;re[];im[];0), invfft(re[];im[];back[])"), "");
    script.Fill("y", y);
    ASSERT_EQ(script.Calculate(), std::to_string(n));
    const std::vector<double> back = script.Values("back");
    ASSERT_EQ(back.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], y[i], 1e-12 * 10) << i;
  }
}

TEST(FftBuiltin, LengthsAndUntouchedOutputs) {
  struct Case {
    const char* program;
    const char* result;
    size_t outputLength;  // of amp[], which starts with 3 elements
  };
  // Amplitudes fill half the transform length, so 5 values with resincr 2 go to 8, then 32 points
  // and 16 amplitudes. With one value or none the result is 0 and amp[] keeps its 3 elements.
  const Case cases[] = {
      {"for(i=0;i<8;i+=1;y[i]=i), fft(0;y[];0;0;0;amp[];0;0;0)", "8", 4},
      {"for(i=0;i<5;i+=1;y[i]=i), fft(0;y[];0;0;0;amp[];0;0;0)", "8", 4},
      {"for(i=0;i<5;i+=1;y[i]=i), fft(0;y[];0;2;0;amp[];0;0;0)", "32", 16},
      {"y[0]=1, fft(0;y[];0;0;0;amp[];0;0;0)", "0", 3},
      {"y[0]=1, clear(y[]), fft(0;y[];0;0;0;amp[];0;0;0)", "0", 3},
      // Truncated toward zero: both stay in range.
      {"for(i=0;i<8;i+=1;y[i]=i), fft(0;y[];2.7;0;0;amp[];0;0;0)", "8", 4},
      {"for(i=0;i<8;i+=1;y[i]=i), fft(0;y[];-0.5;0;0;amp[];0;0;0)", "8", 4},
  };
  for (const Case& c : cases) {
    TScript script;
    EXPECT_EQ(script.Go(std::string("amp[2]=7, ") + c.program), c.result) << c.program;
    EXPECT_EQ(script.Values("amp").size(), c.outputLength) << c.program;
  }
}

TEST(FftBuiltin, IllegalArgumentsAndLengths) {
  struct Case {
    const char* program;
    const char* result;
  };
  // The case with three bad arguments expects the apodisation message, which fixes that this
  // argument is reported ahead of the others.
  const Case cases[] = {
      {"fft(0;y[];4;0;0;amp[];0;0;0)", "Error: FFT: Illegal value for apodisation"},
      {"fft(0;y[];-1;0;0;amp[];0;0;0)", "Error: FFT: Illegal value for apodisation"},
      {"fft(0;y[];0;11;0;amp[];0;0;0)",
       "Error: FFT: Illegal value for resincr (resolution increase)"},
      {"fft(0;y[];0;-1;0;amp[];0;0;0)",
       "Error: FFT: Illegal value for resincr (resolution increase)"},
      {"fft(0;y[];0;0;3;amp[];0;0;0)", "Error: FFT: Illegal pad value"},
      {"fft(0;y[];4;11;3;amp[];0;0;0)", "Error: FFT: Illegal value for apodisation"},
      // 2^18 values with resincr 10 would need 2^28 points, beyond what an array holds.
      {"y[262143]=1, fft(0;y[];0;10;0;amp[];0;0;0)",
       "Error: FFT: Illegal value for resincr (resolution increase)"},
      {"fft(0;5;0;0;0;amp[];0;0;0)", "Parse error: "},
  };
  for (const Case& c : cases) {
    TScript script;
    const std::string result = script.Go(std::string("y[1]=1, amp[2]=7, ") + c.program);
    // Only the start is compared, since the parser adds details after "Parse error: ".
    EXPECT_EQ(result.substr(0, std::string(c.result).size()), c.result) << c.program;
    // A refused call must leave amp[] at its 3 elements. The parse error is left out, as its
    // program never gets to assign amp[2].
    if (result.rfind("Error", 0) == 0) {
      EXPECT_EQ(script.Values("amp").size(), 3u) << c.program;
    }
  }
}

TEST(FftBuiltin, SpectraOfKnownSignals) {
  // 16 samples of a sine on bin 3: +8 in the imaginary part of bin 3, nothing elsewhere.
  TScript sine;
  ASSERT_EQ(sine.Go("for(j=0;j<16;j+=1; y[j]=sin(2*pi()*3*j/16)), "
                    "fft(0;y[];0;0;0;amp[];re[];im[];0)"),
            "16");
  const std::vector<double> amp = sine.Values("amp");
  for (size_t k = 0; k < amp.size(); ++k) EXPECT_NEAR(amp[k], k == 3 ? 8 : 0, 1e-12) << k;
  // The sign is positive because fft uses the positive exponent; FFTW's forward transform would
  // give -8 here.
  EXPECT_NEAR(sine.Values("im")[3], 8, 1e-12);
  EXPECT_NEAR(sine.Values("re")[3], 0, 1e-12);

  // A constant: with its first value subtracted (pad 1, apo 1) nothing is left; without any
  // window (apo 0) the pad value plays no part.
  TScript flat;
  flat.Go("for(j=0;j<8;j+=1; y[j]=5), fft(0;y[];1;0;1;a1[];0;0;0), fft(0;y[];0;0;1;a0[];0;0;0)");
  // Exact comparison works because 5 - 5 is exactly 0, so the transform sees nothing but zeros.
  EXPECT_EQ(flat.Values("a1"), std::vector<double>(4, 0.0));
  // The unwindowed sum is 8 * 5 = 40, and the term at half the sampling rate is 0.
  EXPECT_EQ(flat.Values("a0")[0], 40);
}

TEST(FftBuiltin, TheParabolicWindowScalesOnlyTheAmplitudes) {
  TScript script;
  ASSERT_EQ(script.Go("for(j=0;j<32;j+=1; y[j]=cos(j)+j/7), fft(0;y[];2;0;0;amp[];re[];im[];0)"),
            "32");
  const std::vector<double> amp = script.Values("amp");
  const std::vector<double> re = script.Values("re");
  const std::vector<double> im = script.Values("im");
  for (size_t k = 0; k < amp.size(); ++k) {
    // Apodisation 2 lowers the amplitudes by a factor of 0.75 but leaves re[] and im[] as they
    // are: parts 3 and 4 would go with an amplitude of 3.75, not 5.
    EXPECT_NEAR(amp[k], 0.75 * std::hypot(re[k], im[k]), 1e-12 * (1 + amp[k])) << k;
  }
}

TEST(FftBuiltin, FrequencyScaleOnlyForMatchingTimes) {
  struct Case {
    const char* times;
    std::vector<double> scale;
  };
  const Case cases[] = {
      // 8 samples 1 ms apart: Nyquist frequency 0.5 / (7 ms / 8), in 4 steps.
      {"for(j=0;j<8;j+=1; t[j]=j/1000)", {0, 1000 / 7.0 * 1, 1000 / 7.0 * 2, 1000 / 7.0 * 3}},
      {"for(j=0;j<7;j+=1; t[j]=j/1000)", {42}},
  };
  for (const Case& c : cases) {
    TScript script;
    // The 42 is a marker: with 7 times for 8 values, f[] must still hold just that element, while
    // the transform itself succeeds and returns 8.
    ASSERT_EQ(script.Go(std::string("f[0]=42, ") + c.times +
                        ", for(j=0;j<8;j+=1; y[j]=j), fft(t[];y[];0;0;0;0;0;0;f[])"),
              "8");
    const std::vector<double> f = script.Values("f");
    ASSERT_EQ(f.size(), c.scale.size()) << c.times;
    for (size_t k = 0; k < f.size(); ++k) EXPECT_NEAR(f[k], c.scale[k], 1e-9) << c.times;
  }
}

// The array shrinks from 16 samples to 8 amplitudes in the same call, so the input must be fully
// read before the output replaces it.
TEST(FftBuiltin, AnOutputMayBeTheInputItself) {
  TScript script;
  ASSERT_EQ(script.Go("for(j=0;j<16;j+=1; y[j]=sin(2*pi()*3*j/16)), fft(0;y[];0;0;0;y[];0;0;0)"),
            "16");
  const std::vector<double> y = script.Values("y");
  ASSERT_EQ(y.size(), 8u);
  EXPECT_NEAR(y[3], 8, 1e-12);
}

TEST(InvfftBuiltin, LengthsAndErrors) {
  struct Case {
    const char* program;
    const char* result;
    size_t outLength;  // out[] starts with 1 element
  };
  // The shorter of the two arrays decides: 8 and 6 elements count as 6, which is no power of two
  // and is refused, while 4 and 9 count as 4 and give 8 values. A count of 1 returns 0 and leaves
  // out[] alone.
  const Case cases[] = {
      {"for(i=0;i<4;i+=1; r[i]=i, m[i]=1), invfft(r[];m[];out[])", "8", 8},
      {"for(i=0;i<8;i+=1; r[i]=i), for(i=0;i<6;i+=1; m[i]=1), invfft(r[];m[];out[])",
       "Error: InvFFT: Illegal input length", 1},
      {"for(i=0;i<8;i+=1; r[i]=i), m[0]=1, invfft(r[];m[];out[])", "0", 1},
      {"for(i=0;i<4;i+=1; r[i]=i), for(i=0;i<9;i+=1; m[i]=1), invfft(r[];m[];out[])", "8", 8},
  };
  for (const Case& c : cases) {
    TScript script;
    EXPECT_EQ(script.Go(std::string("out[0]=5, ") + c.program), c.result) << c.program;
    EXPECT_EQ(script.Values("out").size(), c.outLength) << c.program;
  }
  // Unlike the optional arrays of fft, none of these three can be replaced by 0; the parser
  // refuses it.
  for (const char* program : {"invfft(0;m[];out[])", "invfft(r[];0;out[])", "invfft(r[];m[];0)"}) {
    EXPECT_EQ(RunProgram(program).rfind("Parse error: ", 0), 0u) << program;
  }
}

TEST(InvfftBuiltin, ACosineComesBackFromItsBin) {
  // Bin 2 of 16 points with real part 8: the inverse is cos(2*pi*2*j/16), scaled by 2/N * N/2.
  TScript script;
  // r[2] is set after the loop, which would otherwise reset it to 0. Eight bins give 16 values.
  ASSERT_EQ(script.Go("for(i=0;i<8;i+=1; r[i]=0, m[i]=0), r[2]=8, invfft(r[];m[];out[])"), "16");
  const std::vector<double> out = script.Values("out");
  for (size_t j = 0; j < out.size(); ++j) {
    EXPECT_NEAR(out[j], std::cos(2 * kPi * 2 * j / 16), 1e-12) << j;
  }
}

TEST(FftHelp, TheInverseExampleGivesTheDataBack) {
  TScript script;
  // The help text's example is run as it stands, so it has to keep the variable names y and back
  // and a length of 64.
  EXPECT_EQ(script.Go(FindRecord("invfft")->Example), "64");
  const std::vector<double> back = script.Values("back");
  const std::vector<double> y = script.Values("y");
  ASSERT_EQ(back.size(), y.size());
  for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(back[i], y[i], 1e-12) << i;
}

}  // namespace
