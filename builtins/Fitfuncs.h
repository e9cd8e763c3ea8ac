// The curve-fitting built-ins: fit adjusts the parameters of a script expression to data with the
// bounded Levenberg-Marquardt fitter, evaluating the expression for every point and derivative;
// lfit fits a polynomial by linear least squares.
#pragma once

#include <vector>

#include "builtins/Builtin.h"

namespace TolvoParser {

class TArrayEntry;
class TVarEntry;

// What the model callback of fit needs to evaluate the user's expression.
struct TFitFuncParms {
  std::vector<double> params;   // the parameters the fitter changes (trials and probes included)
  int count = 0;                // number of parameters
  TVarEntry* x = nullptr;       // the variable that takes each data point's x
  TArrayEntry* p = nullptr;     // the script's parameter array, kept up to date for the expression
  TParserAtom* func = nullptr;  // the expression
  TCalcInfo* info = nullptr;
};

// The model of fit: x and the parameters into the script's variables, then the expression's
// value. 0 without evaluating once the run has failed or is being broken.
double FitModel(double x, double* params, void* userData);

// fit(xdata[];ydata[];p[];x;func;minvals[];maxvals[];chisq): -1 when the fit succeeded, else 0.
class TFit : public TBuiltin<8> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// lfit(xdata[];ydata[];order;p[]): the order coefficients of a polynomial, constant first,
// into p[]; 1 when the fit succeeded, else 0.
class TLFit : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

}  // namespace TolvoParser
