// The "2D-Plot" built-ins: they sample functions and arrays into curves and hand every plot
// command to the plot window through the window port, never touching the window themselves.
#pragma once

#include <cstdint>

#include "builtins/Builtin.h"
#include "devices/Commfamily.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

// plot(tabno;curveno;var;func;start;stop;count): func sampled at count points from start on.
class TPlot : public TBuiltin<7> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;

 private:
  bool Sample(TCalcInfo* info, TReturnValue* result, double start, double step,
              std::vector<double>& x, std::vector<double>& y);
};

// plotxy(tabno;curveno;datax[];datay[]): the arrays as a curve, x 0, 1, ... without datax[].
class TPlotXY : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// The others evaluate their arguments, then post or send one message; a failed or broken
// argument sends nothing and gives 0.
template <int N>
class TPlotCall : public TBuiltin<N> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TPlotTabs : public TPlotCall<0> {
  double Calc() override;
};
class TCurveCount : public TPlotCall<1> {
  double Calc() override;
};
class TPlotTitle : public TPlotCall<2> {
  double Calc() override;
};
class TClearTab : public TPlotCall<1> {
  double Calc() override;
};
class TClearTabs : public TPlotCall<0> {
  double Calc() override;
};
class TClearCurve : public TPlotCall<2> {
  double Calc() override;
};
class TPlotAxis : public TPlotCall<3> {
  double Calc() override;
};
class TPlotView : public TPlotCall<5> {
  double Calc() override;
};
class TAutoScale : public TPlotCall<3> {
  double Calc() override;
};
class TCurveParms : public TPlotCall<5> {
  double Calc() override;
};

extern const TCommFamily PlotFamily;

}  // namespace TolvoParser
