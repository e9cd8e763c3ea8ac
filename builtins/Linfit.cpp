/*
 * Fits data by a linear combination of basis functions through the normal equations.
 * FitLinearLeastSquares sums the products of the basis values into covar and their products with y
 * into beta, and SolveGaussJordan then overwrites the two with the inverse and the solution. The
 * coefficients are copied to the caller only after the solver succeeds. Two local structs own the
 * work arrays, so early returns release them as well.
 */
#include "builtins/Linfit.h"

#include <cmath>
#include <utility>

#include "builtins/OffsetArrays.h"

namespace TolvoParser {

namespace {

// Releases its arrays however the fit ends.
struct WorkArrays {
  long ma;
  double** covar = nullptr;
  double** beta = nullptr;
  double* afunc = nullptr;
  explicit WorkArrays(long n) : ma(n) {
    covar = AllocDoubleMatrix(1, ma, 1, ma);
    beta = AllocDoubleMatrix(1, ma, 1, 1);
    afunc = AllocDoubleVector(1, ma);
  }
  ~WorkArrays() {
    FreeDoubleMatrix(covar, 1, ma, 1, ma);
    FreeDoubleMatrix(beta, 1, ma, 1, 1);
    FreeDoubleVector(afunc, 1, ma);
  }
  // A copy would free the same arrays a second time.
  WorkArrays(const WorkArrays&) = delete;
  WorkArrays& operator=(const WorkArrays&) = delete;
};

struct PivotArrays {
  // Has to stay the first member: members are initialised in declaration order, and the three
  // allocations read n.
  long n;
  int* ipiv;
  int* indxr;
  int* indxc;
  explicit PivotArrays(long count)
      : n(count),
        ipiv(AllocIntVector(1, n)),
        indxr(AllocIntVector(1, n)),
        indxc(AllocIntVector(1, n)) {}
  ~PivotArrays() {
    FreeIntVector(ipiv, 1, n);
    FreeIntVector(indxr, 1, n);
    FreeIntVector(indxc, 1, n);
  }
  PivotArrays(const PivotArrays&) = delete;
  PivotArrays& operator=(const PivotArrays&) = delete;
};

}  // namespace

double* AllocDoubleVector(long nl, long nh) { return offset::AllocVector<double>(nl, nh); }
int* AllocIntVector(long nl, long nh) { return offset::AllocVector<int>(nl, nh); }
void FreeDoubleVector(double* v, long nl, long /*nh*/) { offset::FreeVector(v, nl); }
void FreeIntVector(int* v, long nl, long /*nh*/) { offset::FreeVector(v, nl); }

double** AllocDoubleMatrix(long nrl, long nrh, long ncl, long nch) {
  return offset::AllocMatrix<double>(nrl, nrh, ncl, nch);
}

void FreeDoubleMatrix(double** m, long nrl, long /*nrh*/, long /*ncl*/, long /*nch*/) {
  offset::FreeMatrix(m, nrl);
}

void PolynomialBasis(double x, double* afunc, int ma) {
  if (ma < 1) return;
  // Each power comes from the one before it, so x = 2 with ma = 4 gives 1, 2, 4, 8.
  afunc[1] = 1.0;
  for (int j = 2; j <= ma; ++j) afunc[j] = afunc[j - 1] * x;
}

bool SolveGaussJordan(double** a, int n, double** b, int m) {
  if (n < 0) return false;
  PivotArrays p(n);
  if (p.ipiv == nullptr || p.indxr == nullptr || p.indxc == nullptr) return false;
  int* ipiv = p.ipiv;
  // ipiv[k] counts how often column k has supplied the pivot; 0 means it is still available.
  for (int j = 1; j <= n; ++j) ipiv[j] = 0;

  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      // Once column j has been used, its pivot row sits at index j and must not be chosen again.
      if (ipiv[j] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[k] == 0) {
          // On equal magnitudes the later element becomes the pivot.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          return false;
        }
      }
    }
    if (icol == 0) return false;  // no candidate compared (not-a-number elements)
    ++ipiv[icol];
    // Brings the pivot onto the diagonal by exchanging whole equations, so b has to follow. The
    // unknowns keep their order; only the inverse needs the reordering at the end.
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    p.indxr[i] = irow;
    p.indxc[i] = icol;
    if (a[icol][icol] == 0.0) return false;
    const double pivinv = 1.0 / a[icol][icol];
    // The inverse grows in the place of the matrix: the 1 becomes 1/pivot in the scaling below.
    // For a = 2 and b = 6 this leaves a = 0.5 and b = 3.
    a[icol][icol] = 1.0;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * dum;
      for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * dum;
    }
  }
  // The row exchanges left the columns of the inverse permuted; they are undone last exchange
  // first.
  for (int l = n; l >= 1; --l) {
    if (p.indxr[l] == p.indxc[l]) continue;
    for (int k = 1; k <= n; ++k) std::swap(a[k][p.indxr[l]], a[k][p.indxc[l]]);
  }
  return true;
}

bool FitLinearLeastSquares(const double* x, const double* y, int ndata, double* a, int ma,
                           double* chisq, BasisFunction basis) {
  if (ma < 0) return false;
  WorkArrays w(ma);
  if (w.covar == nullptr || w.beta == nullptr || w.afunc == nullptr) return false;
  double** covar = w.covar;
  double** beta = w.beta;
  double* afunc = w.afunc;
  for (int j = 1; j <= ma; ++j) {
    for (int k = 1; k <= ma; ++k) covar[j][k] = 0.0;
    beta[j][1] = 0.0;
  }
  for (int i = 1; i <= ndata; ++i) {
    basis(x[i], afunc, ma);
    for (int l = 1; l <= ma; ++l) {
      const double wt = afunc[l];
      // The matrix is symmetric, so just the lower triangle is summed here and mirrored
      // afterwards.
      for (int k = 1; k <= l; ++k) covar[l][k] += wt * afunc[k];
      beta[l][1] += y[i] * wt;
    }
  }
  for (int j = 2; j <= ma; ++j) {
    for (int k = 1; k < j; ++k) covar[k][j] = covar[j][k];
  }
  if (!SolveGaussJordan(covar, ma, beta, 1)) return false;
  for (int j = 1; j <= ma; ++j) a[j] = beta[j][1];
  if (chisq != nullptr) {
    double sum = 0.0;
    for (int i = 1; i <= ndata; ++i) {
      // afunc still holds the values of the last point handled, so the basis is evaluated anew.
      basis(x[i], afunc, ma);
      double fitted = 0.0;
      for (int j = 1; j <= ma; ++j) fitted += a[j] * afunc[j];
      const double d = y[i] - fitted;
      sum += d * d;
    }
    *chisq = sum;
  }
  return true;
}

}  // namespace TolvoParser
