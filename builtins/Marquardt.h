// Bounded Levenberg-Marquardt least-squares fitter behind `fit`. The model is a plain callback
// with user data, so the fitter knows nothing of the interpreter that evaluates it.
#pragma once

#include <memory>
#include <vector>

namespace TolvoParser {

// Bounds of one parameter. Value records the start value; the fitter reads only Min and Max.
struct TParamLimits {
  double Value = 0.0;
  double Min = 0.0;
  double Max = 0.0;
};

// n records with all three values 0.
std::unique_ptr<TParamLimits[]> NewParamLimits(int n);

// Square matrix of doubles, one separately allocated block per row. Elements are not
// initialised on allocation.
class Matrix {
 public:
  explicit Matrix(int n);
  ~Matrix();
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;

  void Allocate(int n);
  void Release();
  // Copies other, reallocating first when the sizes differ.
  void Assign(const Matrix& other);

  int Size() const { return n_; }
  double* operator[](int i) { return rows_[i]; }
  const double* operator[](int i) const { return rows_[i]; }

  // LU decomposition in place (Crout, implicit row scaling, partial pivoting; on equal
  // candidates the upper row stays the pivot). indx[j] receives the row exchanged with row j.
  // False when a row is entirely 0. A zero pivot is replaced by 1e-30.
  bool LUDecompose(int* indx);
  // Solves A x = b in place for a decomposed matrix.
  void LUBackSubstitute(const int* indx, double* b) const;
  // The inverse of a decomposed matrix, column by column, into result (resized when needed).
  void Invert(Matrix& result, const int* indx) const;

 private:
  double** rows_ = nullptr;
  int n_ = 0;
};

// Optional hooks. Empty hooks mean: every point has the standard deviation 1, derivatives are
// taken numerically, nothing is reported.
using ModelFunction = double (*)(double x, double* params, void* userData);
using SigmaInitHook = void (*)(double* sigma, int ndata, void* userData);
using DerivativeHook = void (*)(double x, double* params, double* dyda, int nparams,
                                void* userData);
using ProgressHook = void (*)(int iteration, double chiSquare, void* userData);

class Marquardt {
 public:
  // Constants of the method.
  static constexpr double kStartLambda = 0.001;
  static constexpr double kLambdaDown = 0.1;
  static constexpr double kLambdaUp = 10.0;
  static constexpr double kLambdaLimit = 1e30;
  static constexpr double kRelativeStep = 0.001;
  static constexpr double kMinStep = 1e-40;

  // x, y: ndata points; limits and params: nparams entries (null limits: unbounded). None of them
  // is owned; params is the start point and holds the best parameters found when Fit returns.
  Marquardt(const double* x, const double* y, int ndata, TParamLimits* limits, int nparams,
            double* params, ProgressHook progress, void* userData, ModelFunction model,
            SigmaInitHook sigmaInit, DerivativeHook derivatives, int maxIterations,
            double tolerance);
  Marquardt(const Marquardt&) = delete;
  Marquardt& operator=(const Marquardt&) = delete;

  // False only when the curvature matrix cannot be decomposed; params then hold the last
  // accepted values.
  bool Fit();
  // chi-square, alpha and beta at the current params.
  void ComputeCurvature();

  double ChiSquare() const { return chisq_; }
  const Matrix& Covariance() const { return covariance_; }
  const Matrix& Curvature() const { return alpha_; }
  double Lambda() const { return lambda_; }
  int Iterations() const { return iterations_; }

 private:
  const double* x_;
  const double* y_;
  int ndata_;
  TParamLimits* limits_;
  int nparams_;
  double* params_;
  SigmaInitHook sigmaInit_;
  ModelFunction model_;
  DerivativeHook derivatives_;
  ProgressHook progress_;
  void* userData_;
  Matrix savedAlpha_;
  std::vector<double> beta_;
  std::vector<double> sigma_;
  std::vector<double> savedParams_;
  std::vector<double> savedBeta_;
  double lambda_ = kStartLambda;
  double previousChisq_ = 0.0;
  std::vector<double> dyda_;
  double tolerance_;
  int maxIterations_;
  std::vector<int> indx_;
  std::vector<int> savedIndx_;
  Matrix alpha_;
  Matrix covariance_;
  double chisq_ = 0.0;
  int iterations_ = 0;
};

}  // namespace TolvoParser
