/*
 * Minimises the weighted squared deviation of a nonlinear model by damped steps. In each iteration
 * Fit enlarges the diagonal of the curvature matrix by lambda, solves for a parameter step with
 * the LU routines of Matrix, clamps it to the limits and calls ComputeCurvature at the new point.
 * A better chi-square keeps the step and lowers lambda; otherwise the saved state returns and
 * lambda rises. The caller's params array is the working storage throughout, so the model and the
 * hooks see trial values in it.
 */
#include "builtins/Marquardt.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace TolvoParser {

std::unique_ptr<TParamLimits[]> NewParamLimits(int n) {
  return std::make_unique<TParamLimits[]>(static_cast<size_t>(std::max(n, 0)));
}

// ---------------------------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------------------------

Matrix::Matrix(int n) { Allocate(n); }

Matrix::~Matrix() { Release(); }

void Matrix::Allocate(int n) {
  Release();
  n = std::max(n, 0);
  // The parentheses set the row pointers to null. If a row allocation throws, Release can still
  // delete the rows made so far.
  rows_ = new double*[static_cast<size_t>(n)]();
  n_ = n;
  for (int i = 0; i < n; ++i) rows_[i] = new double[static_cast<size_t>(n)];
}

void Matrix::Release() {
  if (rows_ != nullptr) {
    for (int i = 0; i < n_; ++i) delete[] rows_[i];
    delete[] rows_;
  }
  rows_ = nullptr;
  n_ = 0;
}

void Matrix::Assign(const Matrix& other) {
  if (&other == this) return;
  if (other.n_ != n_) Allocate(other.n_);
  for (int i = 0; i < n_; ++i) std::copy_n(other.rows_[i], n_, rows_[i]);
}

bool Matrix::LUDecompose(int* indx) {
  constexpr double kTiny = 1e-30;
  const int n = n_;
  double** a = rows_;
  std::vector<double> scale(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0.0) return false;
    // Pivot candidates are compared relative to the largest element of their row. With rows (1000,
    // 2000) and (1, 1) the first column gives 0.5 and 1, so the second row becomes the pivot.
    scale[i] = 1.0 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const double candidate = scale[i] * std::fabs(sum);
      if (candidate > big) {
        big = candidate;
        imax = i;
      }
    }
    if (imax != j) {
      // Exchanges row pointers, not elements. The factors already computed move with their row,
      // and a sees the change because it is the same pointer array.
      std::swap(rows_[imax], rows_[j]);
      std::swap(scale[imax], scale[j]);
    }
    indx[j] = imax;
    if (a[j][j] == 0.0) a[j][j] = kTiny;
    const double pivot = a[j][j];
    for (int i = j + 1; i < n; ++i) a[i][j] /= pivot;
  }
  return true;
}

void Matrix::LUBackSubstitute(const int* indx, double* b) const {
  const int n = n_;
  double* const* a = rows_;
  int first = -1;  // first non-zero entry of b; the forward pass starts there
  for (int i = 0; i < n; ++i) {
    const int ip = indx[i];
    double sum = b[ip];
    // Replays the exchange recorded for row i while the forward pass runs, so b needs no separate
    // reordering.
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i] = sum;
  }
  // Only this pass divides, because the lower factor has an implied diagonal of 1.
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

// Solves for one unit vector per column. result must be a different matrix, since its elements are
// written while the factors are still being read.
void Matrix::Invert(Matrix& result, const int* indx) const {
  if (result.n_ != n_) result.Allocate(n_);
  std::vector<double> column(static_cast<size_t>(n_));
  for (int j = 0; j < n_; ++j) {
    std::fill(column.begin(), column.end(), 0.0);
    column[j] = 1.0;
    LUBackSubstitute(indx, column.data());
    for (int i = 0; i < n_; ++i) result[i][j] = column[i];
  }
}

// ---------------------------------------------------------------------------------------------
// Marquardt
// ---------------------------------------------------------------------------------------------

Marquardt::Marquardt(const double* x, const double* y, int ndata, TParamLimits* limits, int nparams,
                     double* params, ProgressHook progress, void* userData, ModelFunction model,
                     SigmaInitHook sigmaInit, DerivativeHook derivatives, int maxIterations,
                     double tolerance)
    : x_(x),
      y_(y),
      ndata_(std::max(ndata, 0)),
      limits_(limits),
      nparams_(std::max(nparams, 0)),
      params_(params),
      sigmaInit_(sigmaInit),
      model_(model),
      derivatives_(derivatives),
      progress_(progress),
      userData_(userData),
      savedAlpha_(nparams_),
      beta_(nparams_, 0.0),
      sigma_(ndata_, 1.0),
      savedParams_(nparams_, 0.0),
      savedBeta_(nparams_, 0.0),
      dyda_(nparams_, 0.0),
      tolerance_(tolerance),
      maxIterations_(maxIterations),
      indx_(nparams_),
      savedIndx_(nparams_),
      alpha_(nparams_),
      covariance_(nparams_) {
  // Identity pivots, so that an inversion after a failed decomposition stays in range.
  std::iota(indx_.begin(), indx_.end(), 0);
  std::iota(savedIndx_.begin(), savedIndx_.end(), 0);
}

void Marquardt::ComputeCurvature() {
  const int np = nparams_;
  for (int j = 0; j < np; ++j) {
    std::fill_n(alpha_[j], np, 0.0);
    beta_[j] = 0.0;
  }
  chisq_ = 0.0;
  for (int i = 0; i < ndata_; ++i) {
    const double xi = x_[i];
    const double ymod = model_(xi, params_, userData_);
    const double dy = y_[i] - ymod;
    // A standard deviation of 2 gives the weight 0.25; the sigma hook must therefore not leave
    // zeros.
    const double w = 1.0 / (sigma_[i] * sigma_[i]);
    chisq_ += dy * dy * w;
    if (derivatives_ != nullptr) {
      derivatives_(xi, params_, dyda_.data(), np, userData_);
    } else {
      // Forward differences with a step relative to the parameter, so that the result does not
      // depend on the parameter's scale.
      for (int j = 0; j < np; ++j) {
        // A parameter of 50 is moved by 0.05, one of -50 by -0.05. A parameter of 0 would give no
        // step at all and a division by 0, hence the minimum.
        double h = params_[j] * kRelativeStep;
        if (std::fabs(h) < kMinStep) h = kMinStep;
        const double old = params_[j];
        params_[j] += h;
        dyda_[j] = (model_(xi, params_, userData_) - ymod) / h;
        // Restores the saved value instead of subtracting h, which could leave a rounding error in
        // the caller's array.
        params_[j] = old;
      }
    }
    for (int j = 0; j < np; ++j) {
      const double wt = dyda_[j] * w;
      for (int k = 0; k <= j; ++k) alpha_[j][k] += wt * dyda_[k];
      beta_[j] += dy * wt;
    }
  }
  for (int j = 1; j < np; ++j) {
    for (int k = 0; k < j; ++k) alpha_[k][j] = alpha_[j][k];
  }
}

bool Marquardt::Fit() {
  const int np = nparams_;
  lambda_ = kStartLambda;
  // Set again on each call, so that a hook filling just some entries leaves the others at 1.
  std::fill(sigma_.begin(), sigma_.end(), 1.0);
  if (sigmaInit_ != nullptr) sigmaInit_(sigma_.data(), ndata_, userData_);
  ComputeCurvature();

  iterations_ = 0;
  bool rejected;
  // Runs at least once, whatever maxIterations_ is. It ends at the iteration limit, after an
  // accepted step that gains no more than the tolerance, or when lambda reaches its limit.
  do {
    ++iterations_;
    previousChisq_ = chisq_;
    for (int j = 0; j < np; ++j) alpha_[j][j] *= 1.0 + lambda_;
    // Must precede the solution: decomposition and substitution overwrite alpha_ and beta_, and a
    // rejected step needs both back.
    std::copy_n(params_, np, savedParams_.begin());
    savedBeta_ = beta_;
    savedAlpha_.Assign(alpha_);
    savedIndx_ = indx_;

    if (!alpha_.LUDecompose(indx_.data())) return false;
    alpha_.LUBackSubstitute(indx_.data(), beta_.data());
    for (int j = 0; j < np; ++j) params_[j] += beta_[j];
    for (int j = 0; limits_ != nullptr && j < np; ++j) {
      if (params_[j] < limits_[j].Min) params_[j] = limits_[j].Min;
      if (params_[j] > limits_[j].Max) params_[j] = limits_[j].Max;
    }

    // Measures chi-square at the clamped point. If the step is accepted, alpha_ and beta_ are
    // already the ones the next iteration needs.
    ComputeCurvature();
    // Written as a negation so that a chi-square that is not a number counts as rejected, as does
    // an unchanged one.
    rejected = !(chisq_ < previousChisq_);
    if (!rejected) {
      lambda_ *= kLambdaDown;
    } else {
      // The restored alpha keeps the enlarged diagonal of this try; the next iteration enlarges
      // it again by the new lambda.
      lambda_ *= kLambdaUp;
      // Makes the gain tested by the loop 0, which is why the condition also asks for rejected: a
      // failed try must lead to another with a larger lambda.
      chisq_ = previousChisq_;
      std::copy_n(savedParams_.begin(), np, params_);
      beta_ = savedBeta_;
      alpha_.Assign(savedAlpha_);
    }
    if (progress_ != nullptr) progress_(iterations_, chisq_, userData_);
  } while (iterations_ < maxIterations_ && (previousChisq_ - chisq_ > tolerance_ || rejected) &&
           lambda_ < kLambdaLimit);

  alpha_.Assign(savedAlpha_);
  // Invert reads the factors and the row exchanges this call leaves behind, so it has to come
  // first.
  alpha_.LUDecompose(indx_.data());
  alpha_.Invert(covariance_, indx_.data());
  return true;
}

}  // namespace TolvoParser
