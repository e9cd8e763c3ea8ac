// General linear least squares behind `lfit`, with the offset-indexed arrays it works on.
// Arrays and matrices here are used 1-based (index ranges are inclusive).
#pragma once

namespace TolvoParser {

// v[nl..nh]: one block of nh-nl+2 elements, index nl being its second element. An empty range
// (nh = nl - 1) is allowed. Null when the range is invalid or memory runs out.
double* AllocDoubleVector(long nl, long nh);
int* AllocIntVector(long nl, long nh);
void FreeDoubleVector(double* v, long nl, long nh);
void FreeIntVector(int* v, long nl, long nh);

// m[nrl..nrh][ncl..nch] with all rows in one contiguous block. Null on failure.
double** AllocDoubleMatrix(long nrl, long nrh, long ncl, long nch);
void FreeDoubleMatrix(double** m, long nrl, long nrh, long ncl, long nch);

// Fills afunc[1..ma] with the basis functions at x.
using BasisFunction = void (*)(double x, double* afunc, int ma);

// Fits y[1..ndata] at x[1..ndata] with a[1..ma] as the coefficients of the basis, every point
// weighted 1. chisq (may be null) receives the summed squared deviation. False for a singular
// system, a negative ma or a failed allocation; a is then unchanged.
bool FitLinearLeastSquares(const double* x, const double* y, int ndata, double* a, int ma,
                           double* chisq, BasisFunction basis);

// Gauss-Jordan elimination with full pivoting: a[1..n][1..n] is replaced by its inverse and
// b[1..n][1..m] by the solutions. False for a singular matrix (also when no pivot candidate
// compares, as with not-a-number elements).
bool SolveGaussJordan(double** a, int n, double** b, int m);

// afunc[k] = x^(k-1) for k = 1..ma.
void PolynomialBasis(double x, double* afunc, int ma);

}  // namespace TolvoParser
