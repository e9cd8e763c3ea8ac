/*
 * Turns the plot built-ins into messages for the plot window. The two curve built-ins collect
 * their points in vectors on the calling thread and hand them over as one block; the rest evaluate
 * their arguments and pass on a few integers, texts or ranges. Commands are posted and not waited
 * for, while the two counts are sent because they need the window's answer. Every path checks for
 * a failed or broken run before it sends, so a stopped program leaves the window unchanged by that
 * call. Nothing is kept here between calls except the argument values in the nodes.
 */
#include "devices/Plotfuncs.h"

#include <algorithm>
#include <new>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"
#include "devices/Plotprotocol.h"
#include "platform/System.h"

namespace TolvoParser {

using platform::LParam;
using platform::WindowId;
using platform::WindowPort;
using platform::WParam;

namespace {

// After a curve, a view or an autoscale the worker waits this long, so that a count asked right
// afterwards sees the window's state.
constexpr uint32_t kPlotPauseMs = 10;

// Message fields carry the 32-bit integer of an argument.
WParam W(int32_t v) { return static_cast<uint32_t>(v); }
// The step through uint32_t keeps a negative value from being sign-extended where LParam is wider
// than 32 bits: -1 travels as 4294967295, and the upper bits stay clear.
LParam L(int32_t v) { return static_cast<LParam>(static_cast<uint32_t>(v)); }

// Gives the block away with the message, so a caller must not touch it afterwards. Several
// built-ins return this bool as their value: 1 when the port reports success, otherwise 0.
bool PostPlot(uint32_t message, WParam w, LParam l = 0,
              std::unique_ptr<platform::MessageBlock> block = {}) {
  return WindowPort::Instance().Post(WindowId::Plot, message, w, l, std::move(block));
}

// The points of a curve: a count the arrays may not hold is refused before anything is
// allocated, as a failed allocation ends the run.
int32_t CurvePoints(int64_t n) {
  // The count comes in as 64 bits, so both limits are tested before it is narrowed.
  if (n < 0 || n > kMaxArrayLength) throw std::bad_alloc();
  return static_cast<int32_t>(n);
}

// Takes both vectors by value and moves them on, so the points are not copied again on the way to
// the window. The tab and curve numbers are cut to 16 bits, the width of the fields in
// TPlotCurveData.
void PostCurve(int32_t tab, int32_t curve, std::vector<double> x, std::vector<double> y) {
  auto data = std::make_unique<TPlotCurveData>();
  data->Tab = static_cast<uint16_t>(tab);
  data->Curve = static_cast<uint16_t>(curve);
  // Must be read before y is moved from; after the move the vector would no longer tell the number
  // of points.
  data->Count = static_cast<int32_t>(y.size());
  data->X = std::move(x);
  data->Y = std::move(y);
  PostPlot(UM_PLOT_ADDCURVE, 0, 0, std::move(data));
  platform::Sleep(kPlotPauseMs);
}

}  // namespace

// Only the kind of the third argument is tested here; Evaluate tests it again at run time with a
// message of its own.
bool TPlot::CheckArgs() { return IsTargetVariable(Args[2]); }

// Samples func over a half-open interval and returns the step. With start 0, stop 10 and count 5
// the step is 2 and x takes 0, 2, 4, 6 and 8; stop itself is not sampled. When there is nothing to
// plot the value is 0.
void TPlot::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (Args[2] == nullptr || !Args[2]->IsVariable()) {
    info->SetError("Plot: 3rd argument is not a variable");
    return;
  }
  result->SetNumber(0);
  // var and func are used while sampling, not evaluated here.
  for (int i : {0, 1, 4, 5, 6}) {
    // Testing before each argument means that those after a failed one are not evaluated, so their
    // side effects do not happen. The test after the loop covers the last one.
    if (!RunStopped(info)) EvaluateAtom(Args[i], info, &ArgValues[i]);
  }
  if (RunStopped(info)) return;
  const double start = Arg(4), stop = Arg(5), count = Arg(6);
  // A NaN count passes: it samples no point and gives a NaN step.
  if (start == stop || count <= 0) return;
  // Divides by count as it was given, while the number of points is its 32-bit integer. A
  // fractional count therefore gives a step that does not split the interval into whole parts.
  const double step = (stop - start) / count;
  const int32_t n = CurvePoints(platform::DoubleToInt32(count));
  std::vector<double> x(n), y(n);
  // A run that stops halfway drops the points gathered so far; no partial curve is posted.
  if (!Sample(info, result, start, step, x, y)) return;
  PostCurve(IntArg(0), IntArg(1), std::move(x), std::move(y));
  // Set only now because Sample uses the same result as working space for every y value.
  result->SetNumber(step);
}

// x goes from start by adding the step point by point; false when the run failed or broke.
bool TPlot::Sample(TCalcInfo* info, TReturnValue* result, double start, double step,
                   std::vector<double>& x, std::vector<double>& y) {
  // If the cast fails, the first round of the loop sets the error flag, so Sample returns false
  // instead of using a null pointer.
  auto* var = dynamic_cast<TOperandBase*>(Args[2]);
  double at = start;
  for (size_t i = 0; i < x.size() && !info->Error; ++i) {
    // Looked at once per point, so that a long curve can be stopped between two evaluations of
    // func.
    if (info->BreakRequested.load(std::memory_order_relaxed)) {
      info->ReportBreak("Stopped");
      break;
    }
    // Assigns the program's own variable, which func then reads. It is not restored: after the
    // plot it holds the last x sampled.
    if (var == nullptr || !var->SetNumber(at, info)) info->SetErrorFlag(true);
    // Clears the y of the point before, so that a func which leaves no value counts as 0 and does
    // not repeat its predecessor.
    result->SetNumber(0);
    EvaluateAtom(Args[3], info, result);
    x[i] = at;
    y[i] = NumberOf(*result);
    // Rounding adds up along the curve: from 0 to 1 with count 10, the last x is
    // 0.8999999999999999 and not 0.9.
    at += step;
  }
  return !info->Error;
}

// Only datay[] has to be an array. Any other kind of third argument is accepted, and Evaluate then
// numbers the points itself.
bool TPlotXY::CheckArgs() {
  return IsArrayVariable(Args[3]);
}

// Copies one or two arrays into a curve. Its own two error messages concern only the fourth
// argument; empty or unbound arrays just plot nothing.
void TPlotXY::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // Its value is 0 whatever happens (the value of the call is otherwise left as it was).
  result->SetNumber(0);
  if (RunStopped(info)) return;
  auto* yNode = dynamic_cast<TOperandBase*>(Args[3]);
  if (yNode == nullptr || !yNode->IsVariable()) {
    info->SetError("PlotXY: 4th argument is constant");
    return;
  }
  if (!yNode->IsArray()) {
    info->SetError("PlotXY: 4th argument is not an array");
    return;
  }
  // tabno and curveno run first and may clear, shorten or grow the arrays (moving their blocks):
  // lengths and blocks are read only afterwards. Their values stay local until both are read, as
  // curveno may run this node again.
  TReturnValue tab, curve;
  EvaluateAtom(Args[0], info, &tab);
  if (RunStopped(info)) return;
  EvaluateAtom(Args[1], info, &curve);
  if (RunStopped(info)) return;
  // Stored only now, for IntArg to read when the curve is posted.
  ArgValues[0] = tab;
  ArgValues[1] = curve;
  const TArrayEntry* ys = BoundArray(Args[3]);
  // -1 stands for an array name that has no array bound to it, and falls under the same test as an
  // empty one.
  int n = ys != nullptr ? ys->Length : -1;
  const bool fromX = IsArrayVariable(Args[2]);
  const TArrayEntry* xs = fromX ? BoundArray(Args[2]) : nullptr;
  // The shorter array decides: 5 x values and 3 y values give 3 points. If datax[] is named but
  // unbound, nothing is plotted; the indices do not step in for it.
  if (fromX) n = std::min(n, xs != nullptr ? xs->Length : -1);
  // Getting past this also proves that ys, and xs when it is used, are not null, which the lines
  // below rely on.
  if (n < 1) return;
  // The values are copied, so the program may change or clear its arrays while the window still
  // holds the curve.
  std::vector<double> x(CurvePoints(n)), y(ys->Data, ys->Data + n);
  for (int i = 0; i < n; ++i) x[i] = fromX ? xs->Data[i] : i;
  PostCurve(IntArg(0), IntArg(1), std::move(x), std::move(y));
}

// Calc runs only after all arguments were evaluated without a failure or break, so the Calc
// methods below can use their arguments without testing again.
template <int N>
void TPlotCall<N>::Evaluate(TCalcInfo* info, TReturnValue* result) {
  this->EvaluateArgs(info);
  result->SetNumber(RunStopped(info) ? 0 : this->Calc());
}

double TPlotTabs::Calc() {
  return double(WindowPort::Instance().Send(WindowId::Plot, UM_PLOT_GETTABCOUNT));
}

// The answer counts the curve slots of the tab.
double TCurveCount::Calc() {
  return double(WindowPort::Instance().Send(WindowId::Plot, UM_PLOT_GETCURVECOUNT, W(IntArg(0))));
}

double TPlotTitle::Calc() {
  return PostPlot(UM_PLOT_SETTITLE, W(IntArg(0)), 0,
                  std::make_unique<TTextBlock>(ArgValues[1].GetString()));
}

double TClearTab::Calc() { return PostPlot(UM_PLOT_CLEARTAB, W(IntArg(0))); }

double TClearTabs::Calc() { return PostPlot(UM_PLOT_CLEARALL, 0); }

double TClearCurve::Calc() { return PostPlot(UM_PLOT_CLEARCURVE, W(IntArg(0)), L(IntArg(1))); }

double TPlotAxis::Calc() {
  return PostPlot(UM_PLOT_SETAXISTITLES, W(IntArg(0)), 0,
                  std::make_unique<TPlotAxisTitles>(ArgValues[1].GetString(),
                                                    ArgValues[2].GetString()));
}

// Posts the corners as minx, miny, maxx, maxy, the order of the prototype and of the
// TPlotViewRange constructor. Its value is 1 whatever the post returned.
double TPlotView::Calc() {
  PostPlot(UM_PLOT_SETVIEW, W(IntArg(0)), 0,
           std::make_unique<TPlotViewRange>(Arg(1), Arg(2), Arg(3), Arg(4)));
  platform::Sleep(kPlotPauseMs);
  return 1;
}

// Packs both switches into one word, 16 bits each: enablex 0 and enabley 1 give 65536, and both
// set to 1 give 65537. Like plotview it returns 1 in any case.
double TAutoScale::Calc() {
  const uint32_t flags = PackField(kAutoX, IntArg(1)) | PackField(kAutoY, IntArg(2));
  PostPlot(UM_PLOT_AUTOSCALE, W(IntArg(0)), L(int32_t(flags)));
  platform::Sleep(kPlotPauseMs);
  return 1;
}

// The fields do not follow the argument order: thickness comes lowest in l, then connected, then
// color. Connected 1, color 3 and thickness 2 give 2 + 256 + 196608 = 196866; tab 1 and curve 2
// give w = 1 + 131072 = 131073. PackField masks each value, so one that is too large cannot spill
// into its neighbour.
double TCurveParms::Calc() {
  const uint32_t w = PackField(kParmsTab, IntArg(0)) | PackField(kParmsCurve, IntArg(1));
  const uint32_t l = PackField(kParmsWidth, IntArg(4)) | PackField(kParmsLines, IntArg(2)) |
                     PackField(kParmsColour, IntArg(3));
  return PostPlot(UM_PLOT_SETCURVEPARMS, w, L(int32_t(l)));
}

namespace {

constexpr const char* kPlot = Category2DPlot;

// clang-format off
constexpr TCommRow kPlotRows[] = {
    {.Name = "plotxy", .Make = MakeComm<TPlotXY>, .Category = kPlot, .Prototype = "tabno;curveno;datax[];datay[]", .ArgKinds = "nnna",
     .Description = "This plots a curve described by its x-y points to tab <tabno>, curve <curveno>.",
     .Example = "for(i=0;i<100;i+=1;\n xdata[i] = i, ydata[i] = sin(i * 2*pi() / 100)\n),\nplotxy(0;0;xdata[];ydata[]),\nappend(xdata[];ydata[]),\nwritematrix('test.txt';xdata[];2)",
     .ExampleText = "This creates two arrays <xdata[]> and <ydata[]> which are plotted on the screen and then written into the file 'test.txt'.",
     .SeeAlso = "plot(tabno;curveno;var;func;start;stop;count)"},
    {.Name = "plot", .Make = MakeComm<TPlot>, .Category = kPlot, .Prototype = "tabno;curveno;var;func;start;stop;count", .ArgKinds = "nnvnnnn",
     .Description = "This plots the function <func> to the two-dimensional graphic output window. The function is plotted on tab number <tabno> and as curve number <curveno>. For each point the variable <var> is set to the corresponding x value, then <func> is evaluated and the result is taken as y value.\nThe x-axis interval is defined by <start> and <stop> and the number of points is given by <count>",
     .Example = "plot(0;0;x;sin(x);0;2*pi();200)",
     .ExampleText = "This plots the function sin(x) in the interval 0 to 2*pi",
     .SeeAlso = "plotxy(tabno;curveno;xdata[];ydata[])"},
    {.Name = "plottabs", .Make = MakeComm<TPlotTabs>, .Category = kPlot,
     .Description = "Returns the number of tabs currently displayed on the two dimentional graphic window.",
     .SeeAlso = "plotcurvecount(tabno)"},
    {.Name = "plotcurvecount", .Make = MakeComm<TCurveCount>, .Category = kPlot, .Prototype = "tabno",
     .Description = "Returns the number of curves currently displayed on tab <tabno>.",
     .SeeAlso = "plottabs()"},
    {.Name = "plottitle", .Make = MakeComm<TPlotTitle>, .Category = kPlot, .Prototype = "tabno;s",
     .Description = "Sets the title of tab <tabno> to <s>.",
     .SeeAlso = "plotaxis(tabno;xtext;ytext)"},
    {.Name = "plotcleartab", .Make = MakeComm<TClearTab>, .Category = kPlot, .Prototype = "tabno",
     .Description = "Clears and possibly removes tab <tabno> from the two dimentional graphic window.",
     .SeeAlso = "plotclearcurve(tabno;curveno)"},
    {.Name = "plotcleartabs", .Make = MakeComm<TClearTabs>, .Category = kPlot, .Prototype = "",
     .Description = "Removes all tabs from the two dimentional graphic window.",
     .SeeAlso = "plotclearcurve(tabno;curveno),plotcleartab(tabno)"},
    {.Name = "plotclearcurve", .Make = MakeComm<TClearCurve>, .Category = kPlot, .Prototype = "tabno;curveno",
     .Description = "Removes curve <curveno> from tab <tabno>.",
     .SeeAlso = "plotcleartab(tabno)"},
    {.Name = "plotaxis", .Make = MakeComm<TPlotAxis>, .Category = kPlot, .Prototype = "tabno;xtext;ytext",
     .Description = "Sets the axis labels of tab <tabno> to <xtext> and <ytext>.",
     .SeeAlso = "plottitle(tabno;s)"},
    {.Name = "plotview", .Make = MakeComm<TPlotView>, .Category = kPlot, .Prototype = "tabno;minx;miny;maxx;maxy",
     .Description = "This disables autoscaling and sets the x- and y-axis intervals of tab <tabno>.",
     .SeeAlso = "plotautoscale(tabno;enablex;enabley)"},
    {.Name = "plotautoscale", .Make = MakeComm<TAutoScale>, .Category = kPlot, .Prototype = "tabno;enablex;enabley",
     .Description = "This enables or disables autoscaling on the x and y axis of tab <tabno>. <enablex> and <enabley> are set to zero for diabling autoscaling respectively, any other value enables autoscaling.",
     .SeeAlso = "plotview(tabno;minx;miny;maxx;maxy)"},
    {.Name = "plotcurveparms", .Make = MakeComm<TCurveParms>, .Category = kPlot, .Prototype = "tabno;curveno;connected;color;thickness",
     .Description = "This sets the drawing parameters of curve <curveno> on tab <tabno>. If <connected> is zero, then the curve is plotted as single unconnected data points, otherwise it is drawn as a line. <color> is a value in the range of 0 to 16. By default, the color number corresponds to the curve number (even though there can be more than 17 curves on one tab). The <thickness> parameter describes the line thickness that is used to draw the curve."},
};
// clang-format on

}  // namespace

// Rows alone are enough, as these built-ins open nothing that the end of a run would have to
// close.
const TCommFamily PlotFamily = {.Rows = kPlotRows};

}  // namespace TolvoParser
