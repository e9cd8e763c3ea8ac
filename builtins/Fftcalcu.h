// Fourier transforms: the numerical side of `fft` and `invfft`, and the single-precision
// multi-dimensional transforms that the image correlation (Imagecorr) builds on. Nothing here
// knows the interpreter; the built-ins hand in plain buffers and map the returned statuses to
// their messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace TolvoParser {

// ---------------------------------------------------------------------------------------------
// One-dimensional transforms in double precision (in place, radix 2)
// ---------------------------------------------------------------------------------------------

// data holds nn complex numbers as 2*nn doubles (re, im, re, ...); nn is a power of two.
// isign +1: F(k) = sum_j x(j) * exp(+2*pi*i*j*k/nn); isign -1: the negative exponent, unscaled
// (nn times the inverse of the +1 transform).
void ComplexFFT(double* data, int nn, int isign);

// data holds n real values, n a power of two, n >= 2.
// isign 1: replaced by the packed half spectrum with the positive exponent: data[0] = F(0),
// data[1] = F(n/2), data[2k], data[2k+1] = re, im of F(k) for 1 <= k < n/2.
// Any other isign: takes such a packed half spectrum and leaves n/2 times the real inverse
// transform (multiply by 2/n to get the data back).
void RealFFT(double* data, int n, int isign);

// Longest transform the built-ins accept; an array cannot hold more elements anyway.
constexpr int64_t kMaxFftLength = int64_t{1} << 27;

enum class FftStatus {
  Ok,
  TooFewValues,   // fewer than 2 values: the built-in returns 0 and touches nothing
  TooLong,        // the transform would exceed kMaxFftLength points
  NotPowerOfTwo,  // inverse transform: the half spectrum length is not a power of two
};

// Transform length for n values: the smallest power of two at or above n, doubled resincr times.
// 0 when n < 1 or when the length would exceed kMaxFftLength.
int64_t FftTransformLength(int64_t n, int resincr);

// Where the forward transform writes; a null vector is not wanted. Each wanted vector is resized
// to half the transform length.
struct FftOutputs {
  std::vector<double>* norm = nullptr;
  std::vector<double>* real = nullptr;
  std::vector<double>* imag = nullptr;
};

// The computing part of `fft`: pads, apodises and transforms the n values of ydata (left
// unchanged) and fills the wanted outputs with the scaled half spectrum.
//   apo    0 none, 1 subtract the pad value, 2 parabolic window, 3 sine-squared window (0..3)
//   resincr  each step doubles the transform length (0..10)
//   pad    the value subtracted before windowing: 0 the mean, 1 the first, 2 the last value (0..2)
// The ranges are checked by the built-in (each has its own message); values outside them are
// clamped here. length receives the transform length N when the result is Ok.
FftStatus SpectrumOfRealData(const double* ydata, int64_t n, int apo, int resincr, int pad,
                             const FftOutputs& out, int64_t& length);

// Frequency axis of `fft`: halfLength values rising from 0 in steps of the Nyquist frequency
// (taken from the spacing of the n xdata values) divided by halfLength.
void FrequencyScale(const double* xdata, int64_t n, int64_t halfLength, std::vector<double>& scale);

// The computing part of `invfft`: m = min(realCount, imagCount) split spectrum pairs become 2m
// real values in out (resized). TooFewValues when m < 2 (out untouched), NotPowerOfTwo when m is
// not a power of two, TooLong when 2m exceeds kMaxFftLength.
FftStatus InverseOfHalfSpectrum(const double* real, int64_t realCount, const double* imag,
                                int64_t imagCount, std::vector<double>& out);

// ---------------------------------------------------------------------------------------------
// Offset-indexed float storage (index ranges are inclusive: m[nrl..nrh][ncl..nch])
// ---------------------------------------------------------------------------------------------

// What NumericalError raises: a failed allocation or an unusable array in the routines below.
class NumericalException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void NumericalError(const char* text);

// All rows lie in one contiguous block. Raises NumericalException when memory runs out.
float** matrix(long nrl, long nrh, long ncl, long nch);
void FreeMatrix(float** m, long nrl, long nrh, long ncl, long nch);

// t[nrl..nrh][ncl..nch][ndl..ndh], all rows of all planes in one contiguous block.
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
void FreeF3Tensor(float*** t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);

// ---------------------------------------------------------------------------------------------
// Multi-dimensional transforms in single precision
// ---------------------------------------------------------------------------------------------

// In place on 1-based complex data: data[1], data[2] are re, im of the first element.
// nn[1..ndim] are the dimensions (powers of two), the last index varying fastest.
// isign +1 uses the positive exponent; -1 the negative one, unscaled.
void ComplexFFTND(float* data, const unsigned* nn, int ndim, int isign);

// Real three-dimensional transform of data[1..nn1][1..nn2][1..nn3] (nn2, nn3 powers of two,
// nn3 >= 2), with the component of last-index frequency nn3/2 in speq[1..nn1][1..2*nn2].
// isign 1 forward (positive exponent), -1 inverse (not scaled: nn1*nn2*nn3/2 times the inverse).
// Raises NumericalException when data is not one contiguous block; returns true otherwise.
bool rlft3(float*** data, float** speq, unsigned nn1, unsigned nn2, unsigned nn3, int isign);

}  // namespace TolvoParser
