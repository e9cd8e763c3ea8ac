// The bounded Levenberg-Marquardt fitter and its LU matrix. MINPACK's unbounded fitter is the
// reference for minima, with bounded parameters held at their bound.
#include "builtins/Marquardt.h"

#include <cminpack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "builtins/Linfit.h"

namespace TolvoParser {
namespace {

// RunFit passes this, with either sign, as the limit of a parameter without bounds. It is finite
// but far beyond the start values and minima of these tests.
constexpr double kUnbounded = 1e255;

// ---- Matrix ----

void Fill(Matrix& m, const std::vector<std::vector<double>>& rows) {
  // The size comes from the matrix, so rows needs at least Size() rows of at least Size() values
  // each; anything beyond that is ignored.
  for (int i = 0; i < m.Size(); ++i) {
    for (int j = 0; j < m.Size(); ++j) m[i][j] = rows[i][j];
  }
}

TEST(MatrixLU, SolvesAndInvertsARandomSystem) {
  const int n = 6;
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<std::vector<double>> a(n, std::vector<double>(n));
  for (auto& row : a) {
    for (double& v : row) v = dist(gen);
  }
  std::vector<double> x(n), b(n, 0.0);
  for (double& v : x) v = dist(gen);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) b[i] += a[i][j] * x[j];
  }

  Matrix m(n);
  // The decomposition overwrites m, so a stays as the untouched copy that the inverse is
  // multiplied with below.
  Fill(m, a);
  std::vector<int> indx(n);
  ASSERT_TRUE(m.LUDecompose(indx.data()));
  // Overwrites b with the solution. It relies on the factors in m and the row order in indx, so
  // both must come from the same LUDecompose call.
  m.LUBackSubstitute(indx.data(), b.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1e-12);

  Matrix inverse(1);  // resized by Invert
  // Works from the factors already in m, not from the original matrix, and therefore also needs
  // the indx filled above.
  m.Invert(inverse, indx.data());
  ASSERT_EQ(inverse.Size(), n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += a[i][k] * inverse[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12);
    }
  }
}

TEST(MatrixLU, PivotRulesAndFailures) {
  std::vector<int> indx(2, -1);
  {
    // A row of zeros cannot be decomposed.
    Matrix m(2);
    Fill(m, {{1, 2}, {0, 0}});
    EXPECT_FALSE(m.LUDecompose(indx.data()));
  }
  {
    // Equal scaled candidates: the upper row stays the pivot.
    Matrix m(2);
    // Both rows have 2 as their largest element, so the scaled candidates are 2/2 and 2/2, a tie.
    Fill(m, {{2, 1}, {2, 1.5}});
    ASSERT_TRUE(m.LUDecompose(indx.data()));
    EXPECT_EQ(indx[0], 0);
  }
  {
    // The larger scaled candidate becomes the pivot: 1/2 against 1/1.
    Matrix m(2);
    Fill(m, {{1, 2}, {3, 1}});
    ASSERT_TRUE(m.LUDecompose(indx.data()));
    EXPECT_EQ(indx[0], 1);
    std::vector<double> b = {5, 5};  // x = (1, 2)
    m.LUBackSubstitute(indx.data(), b.data());
    EXPECT_NEAR(b[0], 1.0, 1e-15);
    EXPECT_NEAR(b[1], 2.0, 1e-15);
  }
  {
    // A singular matrix without a zero row: the zero pivot is replaced, the decomposition holds.
    Matrix m(2);
    // Eliminating the first column leaves 1 - 1 * 1 = 0 as the second pivot, which becomes 1e-30.
    // A true return therefore does not prove that a matrix is regular; only the row of zeros above
    // is refused.
    Fill(m, {{1, 1}, {1, 1}});
    ASSERT_TRUE(m.LUDecompose(indx.data()));
    EXPECT_EQ(m[1][1], 1e-30);
  }
}

TEST(MatrixLU, AssignCopiesAndResizes) {
  Matrix a(3), b(1);
  Fill(a, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  b.Assign(a);
  ASSERT_EQ(b.Size(), 3);
  // Changing the source after the copy shows that b has its own storage.
  a[1][1] = 0;
  EXPECT_EQ(b[1][1], 5);
  EXPECT_EQ(b[2][0], 7);
}

// ---- Marquardt ----

struct Problem {
  // Both vectors must have the same length: RunFit and the oracle take the number of points from x
  // alone.
  std::vector<double> x, y;
  double (*model)(double, double*, void*);
  // Raised by the models and by BardDerivatives through their data pointer, which therefore has to
  // point to a Problem.
  int evaluations = 0;
};

double Line(double x, double* p, void* data) {
  ++static_cast<Problem*>(data)->evaluations;
  return p[0] + p[1] * x;
}

double Quadratic(double x, double* p, void* data) {
  ++static_cast<Problem*>(data)->evaluations;
  return p[0] + p[1] * x + p[2] * x * x;
}

// For x = 3 and all parameters 1 the denominator is 13 + 3 = 16 and the result 1 + 3/16 = 1.1875.
// The denominator depends on p[1] and p[2], so this model is not linear in its parameters.
double Bard(double x, double* p, void* data) {
  ++static_cast<Problem*>(data)->evaluations;
  return p[0] + x / (p[1] * (16 - x) + p[2] * std::min(x, 16 - x));
}

// Uses only its first parameter.
double IgnoresSecond(double x, double* p, void* data) {
  ++static_cast<Problem*>(data)->evaluations;
  return p[0] * x;
}

Problem BardProblem() {
  Problem p{
      {},
      {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39},
      Bard};
  // The abscissas are simply 1 to 15, one for each of the 15 values above.
  for (int i = 1; i <= 15; ++i) p.x.push_back(i);
  return p;
}

struct FitResult {
  bool ok;
  std::vector<double> params;
  double chisq;
  int iterations;
};

// Runs one fit with at most 100 iterations. The start vector is taken by value and the fitter
// works on that copy in place, so it holds the fitted parameters afterwards and the caller's
// vector is unchanged. Bounds are either empty, meaning none, or hold one min and max pair per
// parameter.
FitResult RunFit(Problem& problem, std::vector<double> start,
                 const std::vector<std::pair<double, double>>& bounds = {},
                 DerivativeHook derivatives = nullptr, SigmaInitHook sigma = nullptr,
                 ProgressHook progress = nullptr, void* progressData = nullptr) {
  const int np = static_cast<int>(start.size());
  auto limits = NewParamLimits(np);
  for (int j = 0; j < np; ++j) {
    limits[j].Value = start[j];
    limits[j].Min = bounds.empty() ? -kUnbounded : bounds[j].first;
    limits[j].Max = bounds.empty() ? kUnbounded : bounds[j].second;
  }
  // The fitter has a single user pointer for the model and all hooks. Passing progressData
  // replaces the Problem there, so the model must then be one that expects the other type, such as
  // BardThroughProgress.
  void* userData = progressData != nullptr ? progressData : &problem;
  Marquardt fitter(problem.x.data(), problem.y.data(), static_cast<int>(problem.x.size()),
                   limits.get(), np, start.data(), progress, userData, problem.model, sigma,
                   derivatives, 100, 1e-5);
  const bool ok = fitter.Fit();
  return {ok, start, fitter.ChiSquare(), fitter.Iterations()};
}

// MINPACK's minimum of the problem with the parameters marked in fixed held at their values.
struct Oracle {
  Problem* problem;
  // Holds every parameter, including the fixed ones; the entries not marked in fixed are only
  // placeholders that OracleResiduals overwrites.
  std::vector<double> all;
  std::vector<bool> fixed;
};

int OracleResiduals(void* p, int m, int n, const double* free, double* fvec, int) {
  auto* o = static_cast<Oracle*>(p);
  std::vector<double> params = o->all;
  // MINPACK sees only the free parameters, so k advances only on those. With parameter 0 fixed,
  // free[0] goes to params[1] and free[1] to params[2].
  for (size_t j = 0, k = 0; j < params.size(); ++j) {
    if (!o->fixed[j]) params[j] = free[k++];
  }
  (void)n;
  for (int i = 0; i < m; ++i) {
    fvec[i] = o->problem->y[i] - o->problem->model(o->problem->x[i], params.data(), o->problem);
  }
  // A negative value would tell MINPACK to stop.
  return 0;
}

// The problem is taken by value, so the model calls made here do not count in the caller's
// evaluations.
double OracleMinimum(Problem problem, std::vector<double> params, std::vector<bool> fixed) {
  Oracle o{&problem, params, fixed};
  std::vector<double> free;
  for (size_t j = 0; j < params.size(); ++j) {
    if (!fixed[j]) free.push_back(params[j]);
  }
  const int m = static_cast<int>(problem.x.size());
  const int n = static_cast<int>(free.size());
  // lmdif1 needs a work array of at least m * n + 5 * n + m doubles: 75 for 15 points and three
  // free parameters, 55 with one of them fixed.
  std::vector<double> fvec(m), wa(m * n + 5 * n + m);
  std::vector<int> iwa(n);
  const int info = lmdif1(OracleResiduals, &o, m, n, free.data(), fvec.data(), 1e-12, iwa.data(),
                          wa.data(), static_cast<int>(wa.size()));
  // Results 1 to 3 mean that lmdif1 converged. Anything else would make the sum below useless as a
  // reference.
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 3);
  double sum = 0.0;
  for (double f : fvec) sum += f * f;
  return sum;
}

TEST(Marquardt, FitsAnExactLine) {
  Problem p{{}, {}, Line};
  for (int i = 0; i < 20; ++i) {
    p.x.push_back(0.5 * i);
    p.y.push_back(2.0 + 3.0 * 0.5 * i);
  }
  const FitResult r = RunFit(p, {1.0, 1.0});
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.params[0], 2.0, 1e-5);
  EXPECT_NEAR(r.params[1], 3.0, 1e-6);
  EXPECT_LT(r.chisq, 1e-8);
}

TEST(Marquardt, NoisyQuadraticMatchesTheLinearLeastSquaresSolution) {
  Problem p{{}, {}, Quadratic};
  std::mt19937_64 gen(3);
  std::normal_distribution<double> noise(0.0, 0.05);
  for (int i = 0; i < 500; ++i) {
    const double x = -2.0 + 4.0 * i / 499;
    p.x.push_back(x);
    p.y.push_back(1.0 - x + 0.5 * x * x + noise(gen));
  }
  const FitResult r = RunFit(p, {0.0, 0.0, 0.0});
  ASSERT_TRUE(r.ok);

  // The same model is linear in its parameters: the exact least-squares solution.
  std::vector<double> x1(p.x.size() + 1), y1(p.y.size() + 1), a(4);
  // FitLinearLeastSquares counts from 1, so the data is shifted up by one, and its a[j + 1]
  // corresponds to parameter j of the fitter.
  std::copy(p.x.begin(), p.x.end(), x1.begin() + 1);
  std::copy(p.y.begin(), p.y.end(), y1.begin() + 1);
  double chisq = 0.0;
  ASSERT_TRUE(FitLinearLeastSquares(x1.data(), y1.data(), static_cast<int>(p.x.size()), a.data(), 3,
                                    &chisq, PolynomialBasis));
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.params[j], a[j + 1], 1e-4) << j;
  EXPECT_NEAR(r.chisq, chisq, 1e-5);
  // No parameters can give a smaller sum than the exact solution; the factor leaves room for
  // rounding only.
  EXPECT_GE(r.chisq, chisq * (1 - 1e-12));
}

TEST(Marquardt, BardProblemReachesTheKnownMinimum) {
  Problem p = BardProblem();
  const FitResult r = RunFit(p, {1.0, 1.0, 1.0});
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.chisq, 0.00821488, 1e-5);
  EXPECT_NEAR(r.chisq, OracleMinimum(p, {1, 1, 1}, {false, false, false}), 1e-5);
  // Near a minimum chi-square changes only to second order in the parameters, so they may be off
  // by much more than chi-square and get wider tolerances.
  EXPECT_NEAR(r.params[0], 0.0824106, 2e-3);
  EXPECT_NEAR(r.params[1], 1.13304, 5e-2);
  EXPECT_NEAR(r.params[2], 2.34370, 5e-2);
}

// A parameter whose unbounded optimum lies outside its bounds ends exactly at the bound. The
// others are not guaranteed to reach the minimum with it held there: a step is solved for all
// parameters together and then clamped, so the rest of the step is aimed past the bound.
TEST(Marquardt, BoundedParametersStopAtTheirBounds) {
  struct Case {
    int parameter;
    double min, max;
    double bound;  // where it must end
  };
  // The unbounded optimum is about 0.082, 1.133 and 2.344, so each case cuts off one coordinate:
  // two from below, one from above. In the last case the start value 1.0 also lies below the
  // minimum of 1.3.
  const Case cases[] = {{0, 0.1, kUnbounded, 0.1}, {2, -kUnbounded, 2.0, 2.0}, {1, 1.3, 5.0, 1.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    Problem p = BardProblem();
    std::vector<std::pair<double, double>> bounds(3, {-kUnbounded, kUnbounded});
    bounds[c.parameter] = {c.min, c.max};
    const FitResult r = RunFit(p, {1.0, 1.0, 1.0}, bounds);
    ASSERT_TRUE(r.ok);
    // Exact equality is right here: clamping stores the bound itself, not a value computed near
    // it.
    EXPECT_EQ(r.params[c.parameter], c.bound);
    std::vector<double> start = {1.0, 1.0, 1.0};
    // The oracle holds a fixed parameter at its start value, so that value has to be the bound.
    start[c.parameter] = c.bound;
    std::vector<bool> fixed(3, false);
    fixed[c.parameter] = true;
    const double best = OracleMinimum(p, start, fixed);
    EXPECT_GT(best, 0.00821488);
    // The fit ends with the parameter at the bound, so its chi-square cannot be below the best one
    // found with it held there. The limit of 0.2 that follows is only a coarse ceiling.
    EXPECT_GE(r.chisq, best * (1 - 1e-12));
    EXPECT_LT(r.chisq, 0.2);
  }
}

TEST(Marquardt, AnUnusedParameterMakesTheCurvatureSingular) {
  // The second parameter never changes the model, so its derivatives are zero and so is its row of
  // the curvature, which is the kind of matrix LUDecompose refuses.
  Problem p{{1, 2, 3, 4}, {2, 4, 6, 8}, IgnoresSecond};
  const FitResult r = RunFit(p, {1.0, 5.0});
  EXPECT_FALSE(r.ok);
  // No step was taken: the start point and its chi-square remain.
  EXPECT_EQ(r.params, (std::vector<double>{1.0, 5.0}));
  // With p[0] still 1 the model gives 1, 2, 3, 4 against 2, 4, 6, 8, so the residuals are 1 to 4.
  EXPECT_DOUBLE_EQ(r.chisq, 1 + 4 + 9 + 16);
}

TEST(Marquardt, CurvatureEvaluatesTheModelOncePerPointAndParameterPlusOne) {
  Problem p = BardProblem();
  std::vector<double> params = {1.0, 1.0, 1.0};
  auto limits = NewParamLimits(3);
  Marquardt fitter(p.x.data(), p.y.data(), 15, limits.get(), 3, params.data(), nullptr, &p, Bard,
                   nullptr, nullptr, 100, 1e-5);
  // Reset after construction, so that only the calls made by ComputeCurvature are counted.
  p.evaluations = 0;
  fitter.ComputeCurvature();
  // Each of the 15 points takes one call at the current parameters and one probe for each of the
  // three: 60 calls.
  EXPECT_EQ(p.evaluations, 15 * 4);
  // The probes leave every parameter exactly as it was.
  EXPECT_EQ(params, (std::vector<double>{1.0, 1.0, 1.0}));
  // The curvature is symmetric.
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fitter.Curvature()[j][k], fitter.Curvature()[k][j]);
  }
}

TEST(Marquardt, NotANumberDataRejectsEveryStepUntilLambdaRunsOut) {
  // One NaN in y makes every chi-square NaN, and no comparison with NaN is true, so no step ever
  // counts as an improvement. The fit still returns true, with the start values unchanged.
  Problem p{{1, 2, 3}, {1, std::numeric_limits<double>::quiet_NaN(), 3}, Line};
  const FitResult r = RunFit(p, {0.5, 0.5});
  EXPECT_TRUE(r.ok);
  // lambda grows from 1e-3 by 10 per rejection; the fit stops once it is no longer below 1e30.
  int rejections = 0;
  // Nominally 33 steps lead from 1e-3 to 1e30, but rounding can leave the product just below the
  // limit and add another. Repeating the multiplication gives the count that really occurs.
  for (double lambda = 1e-3; lambda < 1e30; lambda *= 10) ++rejections;
  EXPECT_EQ(r.iterations, rejections);
  EXPECT_EQ(r.params, (std::vector<double>{0.5, 0.5}));
}

TEST(Marquardt, StopsAfterTheMaximumNumberOfIterations) {
  Problem p = BardProblem();
  std::vector<double> params = {1.0, 1.0, 1.0};
  // Null is accepted in place of the limits. The iteration limit is 2, and reaching it is an
  // ordinary end, not a failure.
  Marquardt fitter(p.x.data(), p.y.data(), 15, nullptr, 3, params.data(), nullptr, &p, Bard,
                   nullptr, nullptr, 2, 1e-5);
  EXPECT_TRUE(fitter.Fit());
  EXPECT_EQ(fitter.Iterations(), 2);
}

// ---- hooks ----

struct Progress {
  // The model and the progress hook share one data pointer, so the Problem travels inside this
  // struct.
  Problem* problem;
  std::vector<double> chisq;
};

double BardThroughProgress(double x, double* p, void* data) {
  return Bard(x, p, static_cast<Progress*>(data)->problem);
}

void RecordProgress(int iteration, double chisq, void* data) {
  auto* progress = static_cast<Progress*>(data);
  // Iterations are numbered from 1 without gaps: before the nth value is stored, the list holds n
  // - 1.
  EXPECT_EQ(iteration, static_cast<int>(progress->chisq.size()) + 1);
  progress->chisq.push_back(chisq);
}

void BardDerivatives(double x, double* p, double* dyda, int, void* data) {
  ++static_cast<Problem*>(data)->evaluations;
  // The same denominator as in Bard; the derivative of x / d by p[1] or p[2] is -x times that
  // parameter's factor, over d squared. For x = 3 and all parameters 1, d is 16 and dyda[1] is
  // -39/256.
  const double d = p[1] * (16 - x) + p[2] * std::min(x, 16 - x);
  dyda[0] = 1.0;
  dyda[1] = -x * (16 - x) / (d * d);
  dyda[2] = -x * std::min(x, 16 - x) / (d * d);
}

TEST(MarquardtHooks, ProgressSeesAChiSquareThatNeverRises) {
  Problem p = BardProblem();
  p.model = BardThroughProgress;
  Progress progress{&p, {}};
  const FitResult r = RunFit(p, {1.0, 1.0, 1.0}, {}, nullptr, nullptr, RecordProgress, &progress);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(static_cast<int>(progress.chisq.size()), r.iterations);
  // Ascending from back to front means never rising from front to back. Equal neighbours are
  // allowed, so 3, 2, 2 would pass.
  EXPECT_TRUE(std::is_sorted(progress.chisq.rbegin(), progress.chisq.rend()));
  EXPECT_EQ(progress.chisq.back(), r.chisq);
}

TEST(MarquardtHooks, AnalyticDerivativesReachTheSameMinimum) {
  Problem p = BardProblem();
  const FitResult numeric = RunFit(p, {1.0, 1.0, 1.0});
  // RunFit takes the problem by reference, so the calls of the numeric fit would otherwise be
  // included in the count below.
  p.evaluations = 0;
  const FitResult analytic = RunFit(p, {1.0, 1.0, 1.0}, {}, BardDerivatives);
  ASSERT_TRUE(analytic.ok);
  EXPECT_NEAR(analytic.chisq, numeric.chisq, 1e-5);
  // One model call and one derivative call per point and curvature.
  EXPECT_EQ(p.evaluations % (2 * 15), 0);
}

void HeavyFirstPoint(double* sigma, int ndata, void*) {
  ASSERT_EQ(ndata, 3);
  // Only the first entry is changed; the other two keep what the fitter passed in.
  sigma[0] = 1e-3;
}

TEST(MarquardtHooks, SigmaWeightsThePoints) {
  // Three points off a line; a tiny sigma on the first pulls the line through it.
  Problem p{{0, 1, 2}, {1, 0, 3}, Line};
  const FitResult r = RunFit(p, {0.0, 1.0}, {}, nullptr, HeavyFirstPoint);
  ASSERT_TRUE(r.ok);
  // With equal weights the least-squares line through these points has slope 1 and intercept 1/3,
  // so an intercept near 1 shows that the sigma was used.
  EXPECT_NEAR(r.params[0], 1.0, 1e-3);
}

}  // namespace
}  // namespace TolvoParser
