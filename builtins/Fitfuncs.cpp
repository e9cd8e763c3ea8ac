/*
 * Fits curves for two script functions. TFit copies the data and parameters and hands Marquardt a
 * callback: when the fitter needs a model value, FitModel writes x and the trial parameters into
 * the script's own variables and evaluates the script expression. TFitFuncParms carries the state
 * they share. TLFit needs no such callback and gets its polynomial coefficients from a single
 * call. Both return 0 and leave the parameter array alone when an array they need is not bound.
 */
#include "builtins/Fitfuncs.h"

#include <algorithm>

#include "builtins/Argnodes.h"
#include "builtins/Linfit.h"
#include "builtins/Marquardt.h"

namespace TolvoParser {

namespace {

constexpr int kFitIterations = 100;
constexpr double kFitTolerance = 1e-5;
constexpr double kUnbounded = 1e255;

// The first count values of an array, copied: the expression may change the array while the
// fitter still reads the data.
std::vector<double> Values(const TArrayEntry* array, int count) {
  return std::vector<double>(array->Data, array->Data + count);
}

// A bound array of exactly n elements, else null.
const TArrayEntry* LimitArray(TParserAtom* atom, int n) {
  const TArrayEntry* array = BoundArray(atom);
  return array != nullptr && array->Length == n ? array : nullptr;
}

}  // namespace

double FitModel(double x, double* params, void* userData) {
  auto* parms = static_cast<TFitFuncParms*>(userData);
  // After an error the fitter may still ask for values; 0 lets it run on without evaluating the
  // expression again.
  if (parms->info->Error) return 0.0;
  if (parms->x != nullptr) parms->x->SetNumber(x);
  // The expression may have resized the script's array in an earlier call, so the copy stops at
  // its present length: with 3 parameters and an array cut to 2, only 2 are written.
  const int n = std::min(parms->count, parms->p->Length);
  std::copy(params, params + std::max(n, 0), parms->p->Data);
  TReturnValue value;
  EvaluateAtom(parms->func, parms->info, &value);
  return NumberOf(value);
}

bool TFit::CheckArgs() {
  if (!IsArrayNode(Args[0]) || !IsArrayNode(Args[1]) || !IsArrayNode(Args[2])) return false;
  if (dynamic_cast<TOperand*>(Args[3]) == nullptr) return false;
  MarkTarget(Args[3]);
  return true;
}

void TFit::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  const TArrayEntry* xdata = BoundArray(Args[0]);
  const TArrayEntry* ydata = BoundArray(Args[1]);
  TArrayEntry* p = BoundArray(Args[2]);
  if (xdata == nullptr || ydata == nullptr || p == nullptr) return;
  const int count = std::min(xdata->Length, ydata->Length);
  const int np = p->Length;
  if (count < 1 || np < 1) return;

  // A limit array that is not bound or whose length differs from np is ignored as a whole, leaving
  // that side unbounded.
  const TArrayEntry* minvals = LimitArray(Args[5], np);
  const TArrayEntry* maxvals = LimitArray(Args[6], np);
  std::unique_ptr<TParamLimits[]> limits = NewParamLimits(np);
  for (int i = 0; i < np; ++i) {
    limits[i].Value = p->Data[i];
    limits[i].Min = minvals != nullptr ? minvals->Data[i] : -kUnbounded;
    limits[i].Max = maxvals != nullptr ? maxvals->Data[i] : kUnbounded;
  }

  TFitFuncParms parms;
  parms.params = Values(p, np);
  parms.count = np;
  if (auto* x = dynamic_cast<TOperand*>(Args[3])) parms.x = x->Entry;
  parms.p = p;
  parms.func = Args[4];
  parms.info = info;
  const std::vector<double> xs = Values(xdata, count);
  const std::vector<double> ys = Values(ydata, count);

  Marquardt fitter(xs.data(), ys.data(), count, limits.get(), np, parms.params.data(), nullptr,
                   &parms, FitModel, nullptr, nullptr, kFitIterations, kFitTolerance);
  const bool fitted = fitter.Fit();

  // The script's array may still hold a trial of the fitter and may have a new length, so the
  // final parameters are written over it, whether or not the fit succeeded.
  const int back = std::min(np, p->Length);
  std::copy(parms.params.begin(), parms.params.begin() + back, p->Data);
  if (auto* chisq = dynamic_cast<TOperand*>(Args[7])) chisq->SetNumber(fitter.ChiSquare(), info);
  if (fitted) result->SetNumber(-1);
}

bool TLFit::CheckArgs() {
  if (!IsArrayNode(Args[1]) || !IsArrayNode(Args[3])) return false;
  MarkTarget(Args[3]);
  return true;
}

void TLFit::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TReturnValue order;
  // Evaluated before the arrays are looked up, so that their lengths are read after anything this
  // expression does to them.
  EvaluateAtom(Args[2], info, &order);
  result->SetNumber(0);
  if (RunStopped(info)) return;
  // The order is the number of coefficients; a negative one fits nothing.
  const int ma = platform::DoubleToInt32(NumberOf(order));
  const TArrayEntry* xdata = BoundArray(Args[0]);
  const TArrayEntry* ydata = BoundArray(Args[1]);
  TArrayEntry* p = BoundArray(Args[3]);
  if (ma < 0 || ydata == nullptr || p == nullptr) return;
  // Without x data the points are numbered 0, 1, 2 and so on.
  const int count = xdata != nullptr ? std::min(xdata->Length, ydata->Length) : ydata->Length;
  // An order of 3 needs at least 3 points to determine its coefficients.
  if (count < ma) return;

  // 1-based work arrays: element 0 is not used.
  std::vector<double> x(static_cast<size_t>(count) + 1), y(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    x[i + 1] = xdata != nullptr ? xdata->Data[i] : i;
    y[i + 1] = ydata->Data[i];
  }
  std::vector<double> a(static_cast<size_t>(ma) + 1);
  if (!FitLinearLeastSquares(x.data(), y.data(), count, a.data(), ma, nullptr, PolynomialBasis)) {
    return;
  }
  StoreArray(p, std::vector<double>(a.begin() + 1, a.end()));
  result->SetNumber(1);
}

}  // namespace TolvoParser
