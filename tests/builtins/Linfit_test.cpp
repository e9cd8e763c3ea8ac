// General linear least squares, Gauss-Jordan elimination and the offset-indexed arrays.
#include "builtins/Linfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace TolvoParser {
namespace {

// 1-based copies for the routines.
std::vector<double> OneBased(const std::vector<double>& v) {
  // One slot longer than the input: the values move up by one and index 0 stays an unused zero, so
  // out.data()[1] is the first value.
  std::vector<double> out(v.size() + 1, 0.0);
  std::copy(v.begin(), v.end(), out.begin() + 1);
  return out;
}

TEST(OffsetArrays, EveryIndexOfTheRangeIsUsable) {
  struct Range {
    long low, high;
  };
  // The last range, 1 to 0, is empty: high is one below low. Its allocations must still give
  // non-null pointers that can be freed, while the loops over it run zero times.
  for (const Range r : {Range{1, 10}, Range{0, 3}, Range{-3, 3}, Range{5, 5}, Range{1, 0}}) {
    double* v = AllocDoubleVector(r.low, r.high);
    int* iv = AllocIntVector(r.low, r.high);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(iv, nullptr);
    for (long i = r.low; i <= r.high; ++i) {
      v[i] = static_cast<double>(i);
      iv[i] = static_cast<int>(i);
    }
    for (long i = r.low; i <= r.high; ++i) EXPECT_EQ(v[i] + iv[i], 2.0 * i);
    FreeDoubleVector(v, r.low, r.high);
    FreeIntVector(iv, r.low, r.high);

    // The columns get bounds of their own, one lower and two higher than the rows, so the routine
    // cannot pass by using the row bounds for both. For rows 1 to 10 the columns run from 0 to 12.
    double** m = AllocDoubleMatrix(r.low, r.high, r.low - 1, r.high + 2);
    ASSERT_NE(m, nullptr);
    for (long i = r.low; i <= r.high; ++i) {
      for (long j = r.low - 1; j <= r.high + 2; ++j) m[i][j] = static_cast<double>(i * 100 + j);
    }
    // The rows lie back to back in one block: the element after the last column of row i is the
    // first column of row i + 1. The loop stops before the last row, which has no successor.
    for (long i = r.low; i < r.high; ++i) EXPECT_EQ(&m[i][r.high + 2] + 1, &m[i + 1][r.low - 1]);
    FreeDoubleMatrix(m, r.low, r.high, r.low - 1, r.high + 2);
  }
  // Here high is two below low. That is refused with null, unlike the empty range 1 to 0 above;
  // the matrix version applies the same rule to its column range.
  EXPECT_EQ(AllocDoubleVector(3, 1), nullptr);
  EXPECT_EQ(AllocDoubleMatrix(1, 2, 3, 1), nullptr);
  // With a 64-bit long this asks for about 2^62 doubles, or 2^65 bytes, more than a 64-bit size
  // can express. The result must be null, not a small block from a wrapped size.
  EXPECT_EQ(AllocDoubleVector(1, std::numeric_limits<long>::max() / 2), nullptr);
}

TEST(PolynomialBasis, PowersOfX) {
  std::vector<double> afunc(6, -1.0);
  // Fills afunc[1] to afunc[5] with x^0 to x^4. The -1 left at index 0 shows that nothing is
  // written in front of the 1-based range.
  PolynomialBasis(2.0, afunc.data(), 5);
  EXPECT_EQ(afunc, (std::vector<double>{-1.0, 1.0, 2.0, 4.0, 8.0, 16.0}));
  PolynomialBasis(2.0, afunc.data(), 0);  // writes nothing
  EXPECT_EQ(afunc[1], 1.0);
}

TEST(SolveGaussJordan, InvertsAndSolves) {
  const int n = 5, m = 2;
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  double** a = AllocDoubleMatrix(1, n, 1, n);
  double** b = AllocDoubleMatrix(1, n, 1, m);
  // SolveGaussJordan replaces a with its inverse and b with the solutions, so the matrix is kept
  // here for the checks afterwards.
  std::vector<std::vector<double>> original(n + 1, std::vector<double>(n + 1));
  std::vector<std::vector<double>> x(n + 1, std::vector<double>(m + 1));
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) a[i][j] = original[i][j] = dist(gen);
    for (int k = 1; k <= m; ++k) x[i][k] = dist(gen);
  }
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= m; ++k) {
      // The right-hand sides are computed from a chosen x, so the expected solution is known
      // without a second solver.
      b[i][k] = 0.0;
      for (int j = 1; j <= n; ++j) b[i][k] += original[i][j] * x[j][k];
    }
  }
  ASSERT_TRUE(SolveGaussJordan(a, n, b, m));
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= m; ++k) EXPECT_NEAR(b[i][k], x[i][k], 1e-12);
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      // The original matrix times the returned inverse must give the identity, which also shows
      // that the columns of the inverse are back in their proper order.
      for (int l = 1; l <= n; ++l) sum += original[i][l] * a[l][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
    }
  }
  FreeDoubleMatrix(a, 1, n, 1, n);
  FreeDoubleMatrix(b, 1, n, 1, m);
}

TEST(SolveGaussJordan, SingularAndUncomparableMatricesFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> cases[] = {
      {{1, 2}, {2, 4}},          // dependent rows
      {{0, 0}, {0, 0}},          // all zero
      {{1, 0}, {0, 0}},          // a zero row
      {{nan, nan}, {nan, nan}},  // no pivot candidate compares
  };
  for (const auto& rows : cases) {
    double** a = AllocDoubleMatrix(1, 2, 1, 2);
    double** b = AllocDoubleMatrix(1, 2, 1, 1);
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 2; ++j) a[i][j] = rows[i - 1][j - 1];
      b[i][1] = 1.0;
    }
    // Failure is reported only through the return value here; what a and b hold afterwards is not
    // checked, and both still have to be freed.
    EXPECT_FALSE(SolveGaussJordan(a, 2, b, 1)) << rows[0][0] << " " << rows[0][1];
    FreeDoubleMatrix(a, 1, 2, 1, 2);
    FreeDoubleMatrix(b, 1, 2, 1, 1);
  }
}

TEST(FitLinearLeastSquares, ExactPolynomialGivesItsCoefficients) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 10; ++i) {
    xs.push_back(i);
    ys.push_back(2.0 + 3.0 * i + i * i);
  }
  const std::vector<double> x = OneBased(xs), y = OneBased(ys);
  std::vector<double> a(4, 0.0);
  // A start value that no sum of squares can have, so the check near zero passes only if the
  // routine really stores its result.
  double chisq = -1.0;
  ASSERT_TRUE(FitLinearLeastSquares(x.data(), y.data(), 10, a.data(), 3, &chisq, PolynomialBasis));
  EXPECT_NEAR(a[1], 2.0, 1e-10);
  EXPECT_NEAR(a[2], 3.0, 1e-10);
  EXPECT_NEAR(a[3], 1.0, 1e-11);
  EXPECT_NEAR(chisq, 0.0, 1e-16);
}

TEST(FitLinearLeastSquares, NoisyCubicSatisfiesTheNormalEquations) {
  std::mt19937_64 gen(9);
  std::normal_distribution<double> noise(0.0, 0.1);
  std::vector<double> xs, ys;
  for (int i = 0; i < 200; ++i) {
    // Spreads 200 points evenly from -1 at i = 0 to 1 at i = 199.
    const double t = -1.0 + 2.0 * i / 199;
    xs.push_back(t);
    ys.push_back(0.5 - t + 2 * t * t * t + noise(gen));
  }
  const std::vector<double> x = OneBased(xs), y = OneBased(ys);
  std::vector<double> a(5, 0.0);
  double chisq = 0.0;
  ASSERT_TRUE(FitLinearLeastSquares(x.data(), y.data(), 200, a.data(), 4, &chisq, PolynomialBasis));
  // At the least-squares solution the residuals are orthogonal to every basis function.
  double direct = 0.0;
  for (int k = 0; k < 4; ++k) {
    double dot = 0.0;
    for (size_t i = 0; i < xs.size(); ++i) {
      const double t = xs[i];
      const double r = ys[i] - (a[1] + a[2] * t + a[3] * t * t + a[4] * t * t * t);
      dot += r * std::pow(t, k);
      // The residuals are the same for each k, so their squares are added up during the first pass
      // only; the sum is then compared with the reported chisq.
      if (k == 0) direct += r * r;
    }
    EXPECT_NEAR(dot, 0.0, 1e-10) << k;
  }
  EXPECT_NEAR(chisq, direct, 1e-12);
}

TEST(FitLinearLeastSquares, UnusableSystemsLeaveTheCoefficients) {
  const std::vector<double> x = OneBased({1, 1, 1, 1}), y = OneBased({1, 2, 3, 4});
  // The nines are markers: a failed fit, or one with zero coefficients, must leave all three
  // untouched.
  std::vector<double> a = {9, 9, 9};
  // Every x the same: a straight line is not determined.
  EXPECT_FALSE(FitLinearLeastSquares(x.data(), y.data(), 4, a.data(), 2, nullptr, PolynomialBasis));
  EXPECT_EQ(a, (std::vector<double>{9, 9, 9}));
  EXPECT_FALSE(
      FitLinearLeastSquares(x.data(), y.data(), 4, a.data(), -1, nullptr, PolynomialBasis));
  // No coefficients: nothing to solve, the deviation is the data itself.
  double chisq = 0.0;
  EXPECT_TRUE(FitLinearLeastSquares(x.data(), y.data(), 4, a.data(), 0, &chisq, PolynomialBasis));
  EXPECT_EQ(chisq, 1 + 4 + 9 + 16);
  EXPECT_EQ(a, (std::vector<double>{9, 9, 9}));
}

}  // namespace
}  // namespace TolvoParser
