#include "builtins/Fftcalcu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "builtins/OffsetArrays.h"

namespace TolvoParser {

namespace {

constexpr double kPi = 3.141592653589793;
// The angle constant of the single-precision transforms, kept as written there so that their
// results do not move by an ulp.
constexpr double kTwoPiShort = 6.28318530717959;

// Advances the twiddle factor (wr, wi) by the rotation (1 + wpr, wpi). The increment is formed
// first and added last, which keeps the round-off of the long recurrence small.
inline void RotateTwiddle(double& wr, double& wi, double wpr, double wpi) {
  const double wtemp = wr;
  wr = wtemp * wpr - wi * wpi + wr;
  wi = wi * wpr + wtemp * wpi + wi;
}

// wpr = cos(theta) - 1 computed without cancellation, and wpi = sin(theta).
inline void RotationFor(double theta, double& wpr, double& wpi) {
  const double half = std::sin(0.5 * theta);
  wpr = -2.0 * half * half;
  wpi = std::sin(theta);
}

// One radix-2 butterfly on the complex pairs at i and k: (a, b) becomes (a + w*b, a - w*b).
template <typename T>
inline void Butterfly(T* data, uint64_t i, uint64_t k, T wr, T wi) {
  const T tempr = wr * data[k] - wi * data[k + 1];
  const T tempi = wr * data[k + 1] + wi * data[k];
  data[k] = data[i] - tempr;
  data[k + 1] = data[i + 1] - tempi;
  data[i] += tempr;
  data[i + 1] += tempi;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One-dimensional transforms
// ---------------------------------------------------------------------------------------------

void ComplexFFT(double* data, int nn, int isign) {
  const int64_t n = int64_t{nn} * 2;

  // Bit-reversal reordering of the complex pairs.
  int64_t j = 0;
  for (int64_t i = 0; i < n - 1; i += 2) {
    if (i < j) {
      std::swap(data[i], data[j]);
      std::swap(data[i + 1], data[j + 1]);
    }
    int64_t m = nn;
    while (m > 1 && j >= m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }

  // Butterflies of growing span. While the span is short, each twiddle factor serves places all
  // over the array: the factors of the stage are then computed first, by the same recurrence and
  // so to the same values, and the array is swept once per stage rather than once per factor.
  constexpr int64_t kTabulatedSpan = 65536;
  std::vector<double> twiddles;
  int64_t mmax = 2;
  while (mmax < n) {
    const int64_t istep = 2 * mmax;
    double wpr, wpi;
    RotationFor(isign * 2.0 * kPi / static_cast<double>(mmax), wpr, wpi);
    double wr = 1.0, wi = 0.0;
    if (mmax <= kTabulatedSpan) {
      twiddles.resize(static_cast<size_t>(mmax));
      for (int64_t m = 0; m < mmax - 1; m += 2) {
        twiddles[m] = wr;
        twiddles[m + 1] = wi;
        RotateTwiddle(wr, wi, wpr, wpi);
      }
      for (int64_t base = 0; base < n; base += istep) {
        for (int64_t m = 0; m < mmax - 1; m += 2) {
          Butterfly(data, base + m, base + m + mmax, twiddles[m], twiddles[m + 1]);
        }
      }
    } else {
      for (int64_t m = 0; m < mmax - 1; m += 2) {
        for (int64_t i = m; i < n; i += istep) Butterfly(data, i, i + mmax, wr, wi);
        RotateTwiddle(wr, wi, wpr, wpi);
      }
    }
    mmax = istep;
  }
}

void RealFFT(double* data, int n, int isign) {
  double theta = kPi / static_cast<double>(n / 2);
  double c2;
  if (isign == 1) {
    c2 = -0.5;
    ComplexFFT(data, n / 2, 1);
  } else {
    c2 = 0.5;
    theta = -theta;
  }
  double wpr, wpi;
  RotationFor(theta, wpr, wpi);
  double wr = 1.0 + wpr;
  double wi = wpi;
  // Separate the transforms of the even and odd samples and recombine them, pairing bin k with
  // bin n/2 - k.
  for (int64_t i = 1; i < n / 4; ++i) {
    const int64_t a = 2 * i;
    const int64_t b = n - 2 * i;
    const double h1r = 0.5 * (data[a] + data[b]);
    const double h1i = 0.5 * (data[a + 1] - data[b + 1]);
    const double h2r = -c2 * (data[a + 1] + data[b + 1]);
    const double h2i = c2 * (data[a] - data[b]);
    data[a] = h1r + wr * h2r - wi * h2i;
    data[a + 1] = h1i + wr * h2i + wi * h2r;
    data[b] = h1r - wr * h2r + wi * h2i;
    data[b + 1] = -h1i + wr * h2i + wi * h2r;
    RotateTwiddle(wr, wi, wpr, wpi);
  }
  if (isign == 1) {
    const double h1r = data[0];
    data[0] = h1r + data[1];
    data[1] = h1r - data[1];
  } else {
    const double h1r = data[0];
    data[0] = 0.5 * (h1r + data[1]);
    data[1] = 0.5 * (h1r - data[1]);
    ComplexFFT(data, n / 2, -1);
  }
}

int64_t FftTransformLength(int64_t n, int resincr) {
  if (n < 1 || resincr < 0) return 0;
  // Exponent of the smallest power of two at or above n. (For every n up to 2^27 this equals
  // ln(n)/ln(2) rounded up, the way the length is usually described.)
  const int exponent = static_cast<int>(std::bit_width(static_cast<uint64_t>(n - 1)));
  if (exponent + resincr > 27) return 0;
  return int64_t{1} << (exponent + resincr);
}

FftStatus SpectrumOfRealData(const double* ydata, int64_t n, int apo, int resincr, int pad,
                             const FftOutputs& out, int64_t& length) {
  if (n < 2) return FftStatus::TooFewValues;
  apo = std::clamp(apo, 0, 3);
  resincr = std::clamp(resincr, 0, 10);
  pad = std::clamp(pad, 0, 2);
  const int64_t N = FftTransformLength(n, resincr);
  if (N == 0) return FftStatus::TooLong;

  double padValue;
  if (pad == 0) {
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) sum += ydata[i];
    padValue = sum / static_cast<double>(n);
  } else {
    padValue = pad == 1 ? ydata[0] : ydata[n - 1];
  }

  std::vector<double> buffer(static_cast<size_t>(N), 0.0);
  const double dn = static_cast<double>(n);
  const int64_t h = n / 2;
  const double dh = static_cast<double>(h);
  for (int64_t i = 0; i < n; ++i) {
    const double x = ydata[i];
    const double di = static_cast<double>(i);
    switch (apo) {
      case 0:
        buffer[i] = x;
        break;
      case 1:
        buffer[i] = x - padValue;
        break;
      case 2: {
        const double t = (di - dh) / dh;
        buffer[i] = (x - padValue) * (1.0 - t * t);
        break;
      }
      default: {
        const double s = std::sin(kPi * di / dn);
        buffer[i] = (x - padValue) * (s * s);
        break;
      }
    }
  }

  RealFFT(buffer.data(), static_cast<int>(N), 1);

  const int64_t K = N / 2;
  const double ratio = dn / static_cast<double>(N);
  const double s = ratio * ratio;
  const double c = apo == 2 ? 0.75 : 1.0;
  for (std::vector<double>* v : {out.norm, out.real, out.imag}) {
    if (v != nullptr) v->resize(static_cast<size_t>(K));
  }
  for (int64_t k = 0; k < K; ++k) {
    const double re = s * buffer[2 * k];
    const double im = s * buffer[2 * k + 1];
    if (out.norm != nullptr) (*out.norm)[k] = c * std::sqrt(re * re + im * im);
    if (out.real != nullptr) (*out.real)[k] = re;
    if (out.imag != nullptr) (*out.imag)[k] = im;
  }
  length = N;
  return FftStatus::Ok;
}

void FrequencyScale(const double* xdata, int64_t n, int64_t halfLength,
                    std::vector<double>& scale) {
  scale.resize(static_cast<size_t>(halfLength));
  if (n < 1 || halfLength < 1) return;
  // Nyquist frequency from the mean spacing, taken as span / n.
  const double fN = 0.5 / (std::fabs(xdata[n - 1] - xdata[0]) / static_cast<double>(n));
  const double step = fN / static_cast<double>(halfLength);
  for (int64_t k = 0; k < halfLength; ++k) scale[k] = step * static_cast<double>(k);
}

FftStatus InverseOfHalfSpectrum(const double* real, int64_t realCount, const double* imag,
                                int64_t imagCount, std::vector<double>& out) {
  const int64_t m = std::min(realCount, imagCount);
  if (m < 2) return FftStatus::TooFewValues;
  if (!std::has_single_bit(static_cast<uint64_t>(m))) return FftStatus::NotPowerOfTwo;
  if (2 * m > kMaxFftLength) return FftStatus::TooLong;

  std::vector<double> buffer(static_cast<size_t>(2 * m));
  for (int64_t i = 0; i < m; ++i) {
    buffer[2 * i] = real[i];
    buffer[2 * i + 1] = imag[i];
  }
  RealFFT(buffer.data(), static_cast<int>(2 * m), -1);
  out.resize(static_cast<size_t>(2 * m));
  const double length = static_cast<double>(2 * m);
  for (int64_t j = 0; j < 2 * m; ++j) out[j] = buffer[j] * 2.0 / length;
  return FftStatus::Ok;
}

// ---------------------------------------------------------------------------------------------
// Offset-indexed float storage
// ---------------------------------------------------------------------------------------------
//
// The tensor follows the layout of the offset arrays: a spare slot in front of every table keeps
// the block below it, and the spare float in front of the data makes the 1-based view
// &t[1][1][1] - 1 that the transforms take a pointer into the allocation.

void NumericalError(const char* text) { throw NumericalException(text); }

float** matrix(long nrl, long nrh, long ncl, long nch) {
  offset::Failure failure;
  float** m = offset::AllocMatrix<float>(nrl, nrh, ncl, nch, &failure);
  if (failure == offset::Failure::Table) NumericalError("allocation failure 1 in matrix()");
  if (failure == offset::Failure::Data) NumericalError("allocation failure 2 in matrix()");
  return m;
}

void FreeMatrix(float** m, long nrl, long /*nrh*/, long /*ncl*/, long /*nch*/) {
  offset::FreeMatrix(m, nrl);
}

float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh) {
  const long nrow = nrh - nrl + 1;
  const long ncol = nch - ncl + 1;
  const long ndep = ndh - ndl + 1;
  long rowsTotal = 0, cells = 0;
  const bool sizesFit =
      offset::SizeProduct(nrow, ncol, rowsTotal) && offset::SizeProduct(rowsTotal, ndep, cells);
  float*** planes = sizesFit ? offset::AllocBlock<float**>(nrow) : nullptr;
  if (planes == nullptr) NumericalError("allocation failure 1 in f3tensor()");
  float** rows = offset::AllocBlock<float*>(rowsTotal);
  if (rows == nullptr) {
    std::free(planes);
    NumericalError("allocation failure 2 in f3tensor()");
  }
  float* block = offset::AllocBlock<float>(cells);
  if (block == nullptr) {
    std::free(rows);
    std::free(planes);
    NumericalError("allocation failure 3 in f3tensor()");
  }
  planes[0] = rows;
  rows[0] = block;
  float*** t = planes + 1 - nrl;
  for (long i = 0; i < nrow; ++i) {
    t[nrl + i] = rows + 1 + i * ncol - ncl;
    for (long j = 0; j < ncol; ++j) t[nrl + i][ncl + j] = block + 1 + (i * ncol + j) * ndep - ndl;
  }
  return t;
}

void FreeF3Tensor(float*** t, long nrl, long /*nrh*/, long /*ncl*/, long /*nch*/, long /*ndl*/,
                  long /*ndh*/) {
  if (t == nullptr) return;
  float*** planes = t + nrl - 1;
  float** rows = planes[0];
  std::free(rows[0]);
  std::free(rows);
  std::free(planes);
}

// ---------------------------------------------------------------------------------------------
// Multi-dimensional transforms in single precision
// ---------------------------------------------------------------------------------------------

void ComplexFFTND(float* data, const unsigned* nn, int ndim, int isign) {
  uint64_t ntot = 1;
  for (int idim = 1; idim <= ndim; ++idim) ntot *= nn[idim];
  if (ntot == 0) return;

  std::vector<float> twiddles;
  uint64_t nprev = 1;
  for (int idim = ndim; idim >= 1; --idim) {
    const uint64_t n = nn[idim];
    const uint64_t nrem = ntot / (n * nprev);
    const uint64_t ip1 = nprev << 1;
    const uint64_t ip2 = ip1 * n;
    const uint64_t ip3 = ip2 * nrem;

    // Bit reversal along this dimension.
    uint64_t i2rev = 1;
    for (uint64_t i2 = 1; i2 <= ip2; i2 += ip1) {
      if (i2 < i2rev) {
        for (uint64_t i1 = i2; i1 <= i2 + ip1 - 2; i1 += 2) {
          for (uint64_t i3 = i1; i3 <= ip3; i3 += ip2) {
            const uint64_t i3rev = i2rev + i3 - i2;
            std::swap(data[i3], data[i3rev]);
            std::swap(data[i3 + 1], data[i3rev + 1]);
          }
        }
      }
      uint64_t ibit = ip2 >> 1;
      while (ibit >= ip1 && i2rev > ibit) {
        i2rev -= ibit;
        ibit >>= 1;
      }
      i2rev += ibit;
    }

    // Butterflies along this dimension. The factors of a stage (at most n / 2) are computed
    // first by the recurrence, then the data is swept once, block by block, instead of once per
    // factor: the same operations on the same values in a cache-friendly order.
    uint64_t ifp1 = ip1;
    while (ifp1 < ip2) {
      const uint64_t ifp2 = ifp1 << 1;
      double wpr, wpi;
      RotationFor(isign * kTwoPiShort / static_cast<double>(ifp2 / ip1), wpr, wpi);
      double wr = 1.0, wi = 0.0;
      twiddles.clear();
      for (uint64_t i3 = 1; i3 <= ifp1; i3 += ip1) {
        twiddles.push_back(static_cast<float>(wr));
        twiddles.push_back(static_cast<float>(wi));
        RotateTwiddle(wr, wi, wpr, wpi);
      }
      for (uint64_t base = 0; base < ip3; base += ifp2) {
        const float* w = twiddles.data();
        for (uint64_t i3 = 1; i3 <= ifp1; i3 += ip1, w += 2) {
          for (uint64_t i1 = i3; i1 <= i3 + ip1 - 2; i1 += 2) {
            Butterfly(data, base + i1, base + i1 + ifp1, w[0], w[1]);
          }
        }
      }
      ifp1 = ifp2;
    }
    nprev *= n;
  }
}

bool rlft3(float*** data, float** speq, unsigned nn1, unsigned nn2, unsigned nn3, int isign) {
  static constexpr char kBadArray[] =
      "rlft3: problem with dimensions or contiguity of data array\n";
  if (nn1 < 1 || nn2 < 1 || nn3 < 2) NumericalError(kBadArray);
  const ptrdiff_t span = &data[nn1][nn2][nn3] - &data[1][1][1] + 1;
  if (span < 0 || static_cast<uint64_t>(span) != uint64_t{nn1} * nn2 * nn3) {
    NumericalError(kBadArray);
  }

  const float c1 = 0.5f;
  const float c2 = static_cast<float>(-0.5 * isign);
  double wpr, wpi;
  RotationFor(isign * (kTwoPiShort / nn3), wpr, wpi);
  const unsigned nn[4] = {0, nn1, nn2, nn3 >> 1};

  if (isign == 1) {
    ComplexFFTND(&data[1][1][1] - 1, nn, 3, isign);
    for (unsigned i1 = 1; i1 <= nn1; ++i1) {
      unsigned j2 = 0;
      for (unsigned i2 = 1; i2 <= nn2; ++i2) {
        speq[i1][++j2] = data[i1][i2][1];
        speq[i1][++j2] = data[i1][i2][2];
      }
    }
  }

  // Unpack the last dimension: element (i1, i2, k) pairs with (-i1, -i2, nn3/2 - k).
  for (unsigned i1 = 1; i1 <= nn1; ++i1) {
    const unsigned j1 = i1 != 1 ? nn1 - i1 + 2 : 1;
    double wr = 1.0, wi = 0.0;
    unsigned ii3 = 1;
    for (unsigned i3 = 1; i3 <= (nn3 >> 2) + 1; ++i3, ii3 += 2) {
      for (unsigned i2 = 1; i2 <= nn2; ++i2) {
        if (i3 == 1) {
          const unsigned j2 = i2 != 1 ? ((nn2 - i2) << 1) + 3 : 1;
          const float h1r = c1 * (data[i1][i2][1] + speq[j1][j2]);
          const float h1i = c1 * (data[i1][i2][2] - speq[j1][j2 + 1]);
          const float h2i = c2 * (data[i1][i2][1] - speq[j1][j2]);
          const float h2r = -c2 * (data[i1][i2][2] + speq[j1][j2 + 1]);
          data[i1][i2][1] = h1r + h2r;
          data[i1][i2][2] = h1i + h2i;
          speq[j1][j2] = h1r - h2r;
          speq[j1][j2 + 1] = h2i - h1i;
        } else {
          const unsigned j2 = i2 != 1 ? nn2 - i2 + 2 : 1;
          const unsigned j3 = nn3 + 3 - (i3 << 1);
          const float h1r = c1 * (data[i1][i2][ii3] + data[j1][j2][j3]);
          const float h1i = c1 * (data[i1][i2][ii3 + 1] - data[j1][j2][j3 + 1]);
          const float h2i = c2 * (data[i1][i2][ii3] - data[j1][j2][j3]);
          const float h2r = -c2 * (data[i1][i2][ii3 + 1] + data[j1][j2][j3 + 1]);
          data[i1][i2][ii3] = static_cast<float>(h1r + wr * h2r - wi * h2i);
          data[i1][i2][ii3 + 1] = static_cast<float>(h1i + wr * h2i + wi * h2r);
          data[j1][j2][j3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
          data[j1][j2][j3 + 1] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
        }
      }
      RotateTwiddle(wr, wi, wpr, wpi);
    }
  }

  if (isign == -1) ComplexFFTND(&data[1][1][1] - 1, nn, 3, isign);
  return true;
}

}  // namespace TolvoParser
