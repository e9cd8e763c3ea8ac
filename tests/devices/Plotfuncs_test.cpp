// The plot built-ins against a stand-in plot window that keeps what each message carried.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/Plotfuncs.h"
#include "devices/Plotprotocol.h"
#include "platform/WindowPort.h"
#include "tests/devices/DeviceRunner.h"

namespace {
using namespace TolvoParser;
using namespace kxtest;
using platform::WindowId;
using platform::WindowMessage;
using platform::WindowPort;

// One message as the window got it, copied out of its block so that it can be read after the
// message is gone. Fields that a message does not carry keep their defaults; tab and curve start
// at -1 so that a message without curve data is not mistaken for one about tab 0.
struct TSeen {
  uint32_t message = 0;
  uintptr_t w = 0;
  intptr_t l = 0;
  int tab = -1, curve = -1;
  std::vector<double> x, y;
  std::string text, text2;
  // MinX, MinY, MaxX, MaxY in this order; empty for a message without a view block.
  std::vector<double> view;
};

// Stands in for the plot window: records every message with the contents of its block, and
// answers the tab count with 3 and a curve count with the tab plus 10.
class TFakePlotWindow {
 public:
  // The reply is set before the receiver is bound, so no message can reach a receiver that has no
  // answer ready.
  TFakePlotWindow() {
    receiver_.SetReply([this](WindowMessage& m) { return Handle(m); });
    WindowPort::Instance().Bind(WindowId::Plot, &receiver_);
  }
  // Gives copies of what came since the window was made, not since the last call. Tests that run
  // several programs against one window therefore look at the last element.
  std::vector<TSeen> Seen() {
    // Every post of the run has arrived once a send of its own comes back.
    WindowPort::Instance().Send(WindowId::Plot, 0);
    std::lock_guard lock(mutex_);
    std::vector<TSeen> seen;
    for (const TSeen& s : seen_) {
      // Handle records the probing send as well; it carries message 0 and is left out here.
      if (s.message != 0) seen.push_back(s);
    }
    return seen;
  }

 private:
  // Runs on the receiver's thread, hence the mutex shared with Seen. A dynamic_cast of a null
  // block gives null, so a message without a block passes through all the branches and is recorded
  // with its numbers alone.
  platform::LResult Handle(WindowMessage& m) {
    TSeen s;
    s.message = m.message;
    s.w = m.wParam;
    s.l = m.lParam;
    if (auto* data = dynamic_cast<TPlotCurveData*>(m.block.get())) {
      s.tab = data->Tab;
      s.curve = data->Curve;
      // Count sets the length of the curve, whatever the size of the block's own arrays.
      s.x.assign(data->X.begin(), data->X.begin() + data->Count);
      s.y.assign(data->Y.begin(), data->Y.begin() + data->Count);
    } else if (auto* text = dynamic_cast<TTextBlock*>(m.block.get())) {
      s.text = text->Text();
    } else if (auto* titles = dynamic_cast<TPlotAxisTitles*>(m.block.get())) {
      s.text = titles->XTitle.Text();
      s.text2 = titles->YTitle.Text();
    } else if (auto* view = dynamic_cast<TPlotViewRange*>(m.block.get())) {
      s.view = {view->MinX, view->MinY, view->MaxX, view->MaxY};
    }
    std::lock_guard lock(mutex_);
    seen_.push_back(s);
    if (m.message == UM_PLOT_GETTABCOUNT) return 3;
    // For example, plotcurvecount(4) gets 14, which shows that the tab number arrived and that the
    // answer came back.
    if (m.message == UM_PLOT_GETCURVECOUNT) return platform::LResult(m.wParam) + 10;
    return 0;
  }

  std::mutex mutex_;
  std::vector<TSeen> seen_;
  platform::RecordingReceiver receiver_;  // last: its thread stops before the rest goes
};

TEST(Plot, SamplesTheFunctionStepByStep) {
  TFakePlotWindow window;
  TDeviceRunner runner;
  const double step = 2 * M_PI / 200;
  EXPECT_EQ(runner.Run("plot(0;0;x;sin(x);0;2*pi();200)"), platform::NumberToText(step));
  auto seen = window.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, UM_PLOT_ADDCURVE);
  ASSERT_EQ(seen[0].x.size(), 200u);
  // The expected x is summed step by step because the comparison is exact: i * step rounds
  // differently from i additions of step.
  double x = 0;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(seen[0].x[i], x);
    EXPECT_EQ(seen[0].y[i], std::sin(x));
    x += step;
  }
  // var keeps the last x sampled, one step before stop.
  EXPECT_EQ(runner.Number("x"), seen[0].x[199]);
  // A tolerance is needed here, since 199 rounded additions do not give exactly 2 * pi - step.
  EXPECT_NEAR(seen[0].x[199], 2 * M_PI - step, 1e-12);
}

TEST(Plot, CountsAndRanges) {
  // The result is the step, (stop - start) / count. A count of 2.5 gives 1 / 2.5 = 0.4 and the two
  // samples 0 and 0.4; going from 1 down to 0 in 4 gives -0.25. Curve 65539 is 65536 + 3 and
  // arrives as 3, its low 16 bits. An empty range and a count of zero or less give 0 and post
  // nothing.
  struct Case {
    const char* program;
    const char* result;
    std::vector<double> xs;  // empty: nothing posted
    int tab = 0, curve = 0;
  } cases[] = {
      {"plot(0;0;x;x;1;1;10)", "0", {}},
      {"plot(0;0;x;x;0;1;0)", "0", {}},
      {"plot(0;0;x;x;0;1;-3)", "0", {}},
      {"plot(0;0;x;x;0;1;2.5)", "0.4", {0, 0.4}},
      {"plot(2;65539;x;x*x;1;0;4)", "-0.25", {1, 0.75, 0.5, 0.25}, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A new window for each case, so that Seen holds the messages of this program alone.
    TFakePlotWindow window;
    TDeviceRunner runner;
    EXPECT_EQ(runner.Run(c.program), c.result);
    auto seen = window.Seen();
    ASSERT_EQ(seen.size(), c.xs.empty() ? 0u : 1u);
    if (seen.empty()) continue;
    EXPECT_EQ(seen[0].x, c.xs);
    EXPECT_EQ(seen[0].tab, c.tab);
    EXPECT_EQ(seen[0].curve, c.curve);
  }
  // A NaN count is not refused: it samples nothing and gives a NaN step.
  TFakePlotWindow window;
  TDeviceRunner runner;
  // 0/0 is the NaN. Unlike a count of 0, it still posts one curve, which has no points.
  std::string result = runner.Run("plot(0;0;x;x;0;1;0/0)");
  EXPECT_NE(result.find("NAN"), std::string::npos) << result;
  auto seen = window.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].x.empty());
}

TEST(Plot, FailuresPostNothing) {
  // The variable called nothing is never given a value, so evaluating it fails the run. Parse
  // errors and run errors both come back as the result text, and in neither case may a message
  // have been posted before the failure.
  struct Case {
    const char* program;
    const char* result;
  } cases[] = {
      {"plot(0;0;x;nothing;0;1;5)", "Error: Variable nothing has no value"},
      {"plot(nothing;0;x;x;0;1;5)", "Error: Variable nothing has no value"},
      {"plot(0;0;3;x;0;1;5)", "Parse error: Illegal argument"},
      // More points than an array may hold: refused before anything is allocated.
      {"plot(0;0;x;x;0;1;2^27+1)", "Error: Exception in parser thread, stopped"},
      {"plot(0;0;x;x;0;1;4294967295)", "Error: Exception in parser thread, stopped"},
      {"plotxy(0;0;x[];5)", "Parse error: Illegal argument"},
      {"plottitle(1;nothing)", "Error: Variable nothing has no value"},
      {"plotview(nothing;0;0;1;1)", "Error: Variable nothing has no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TFakePlotWindow window;
    TDeviceRunner runner;
    EXPECT_EQ(runner.Run(c.program), c.result);
    EXPECT_TRUE(window.Seen().empty());
  }
}

TEST(Plot, ABreakWhileSamplingStopsWithoutACurve) {
  TFakePlotWindow window;
  TDeviceRunner runner;
  // Parsed before the thread starts, so the 50 ms below are spent on the calculation. A million
  // points with a loop of 1000 turns each make a billion turns, far more than can finish before
  // the break.
  ASSERT_EQ(runner.Prepare("plot(0;0;x;for(j=0;j<1000;j+=1;j);0;1;1000000)"), "");
  // The launch policy is needed: a deferred run would start only at get(), after the break had
  // been requested.
  auto run = std::async(std::launch::async, [&] { return runner.CalculateBoth(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  runner.Info.RequestBreak();
  // Once get() returns, the calculation is over, so a curve posted by it would be in what Seen
  // gives next.
  EXPECT_EQ(run.get(), "Error: Stopped");
  EXPECT_TRUE(window.Seen().empty());
}

TEST(PlotXY, ArraysAndTheirLengths) {
  TFakePlotWindow window;
  TDeviceRunner runner;
  // Gives y = 0, 1, 4, 9, 16 and x = 10, 11, 12, so the two arrays differ in length.
  const char* fill = "for(i=0;i<5;i+=1;y[i]=i*i), for(i=0;i<3;i+=1;x[i]=10+i), ";
  // A plain 0 in place of the x array makes the element numbers the x values. r is 7 beforehand,
  // so the 0 must come from plotxy itself.
  EXPECT_EQ(runner.Run(std::string(fill) + "r = 7, r = plotxy(0;1;0;y[]), r"), "0");
  EXPECT_EQ(runner.Run(std::string(fill) + "plotxy(1;2;x[];y[])"), "0");
  EXPECT_EQ(runner.Run(std::string(fill) + "plotxy(0;0;x[];empty[])"), "0");
  auto seen = window.Seen();
  // Three runs but two curves: the empty y array posts nothing. The second curve has the length of
  // the shorter array, 3 points.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].x, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(seen[0].y, (std::vector<double>{0, 1, 4, 9, 16}));
  EXPECT_EQ(seen[0].curve, 1);
  EXPECT_EQ(seen[1].x, (std::vector<double>{10, 11, 12}));
  EXPECT_EQ(seen[1].y, (std::vector<double>{0, 1, 4}));
  EXPECT_EQ(seen[1].tab, 1);
}

// 0, 1, ..., n - 1.
std::vector<double> Counting(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
  return v;
}

// n values, zero but for the first and the last.
std::vector<double> Ends(double first, int n, double last) {
  std::vector<double> v(static_cast<size_t>(n), 0.0);
  // front and back need n to be at least 1; with n = 1, last would overwrite first. Ends(3, 3000,
  // 4) is 3, then 2998 zeros, then 4.
  v.front() = first;
  v.back() = last;
  return v;
}

// tabno and curveno run before the arrays are read: the curve is the arrays as they left them.
TEST(PlotXY, PlotsTheArraysAsTabAndCurveLeftThem) {
  // In the first case a has 1000 elements until the tab expression clears it and stores 5, which
  // is also its value: tab 5 and the single point (0, 5). The arraycopy case leaves elements 3 and
  // 4 as the whole array. With x grown to 1500 elements and y holding 3, the curve has 3 points,
  // the third with the x of 0 that filled the gap.
  struct Case {
    const char* program;
    std::vector<double> xs, ys;  // empty: nothing posted
    int tab = 0;
  } cases[] = {
      {"a[999]=1, plotxy((clear(a[]), a[0]=5); 0; 0; a[])", {0}, {5}, 5},
      {"a[0]=1, plotxy(clear(a[]); 0; 0; a[])", {}, {}},
      {"a[0]=1, a[1]=2, plotxy(0; clear(a[]); x[]; a[])", {}, {}},
      // Shortened, and grown from nothing.
      {"for(i=0;i<5;i+=1;a[i]=i), plotxy(0; arraycopy(a[];a[];3;2); 0; a[])", {0, 1}, {3, 4}},
      {"plotxy((a[2]=7, 0); 0; 0; a[])", {0, 1, 2}, {0, 0, 7}},
      // Grown beyond its block: every element is read from the new block.
      {"y[0]=3, plotxy(0; (y[2999]=4, 0); 0; y[])", Counting(3000), Ends(3, 3000, 4)},
      {"x[0]=1, x[1]=2, y[0]=3, y[1]=4, y[2]=5, plotxy((x[1499]=9, 0); 0; x[]; y[])",
       {1, 2, 0}, {3, 4, 5}},
      {"x[0]=1, y[0]=3, y[1]=4, plotxy(0; (clear(x[]), x[0]=7, x[1]=8, 0); x[]; y[])",
       {7, 8}, {3, 4}},
      // One array for both axes, emptied and doubled.
      {"a[0]=1, a[1]=2, plotxy((clear(a[]), 0); 0; a[]; a[])", {}, {}},
      {"a[0]=1, a[1]=2, plotxy(0; (append(a[]; a[]), 0); a[]; a[])", {1, 2, 1, 2}, {1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TFakePlotWindow window;
    TDeviceRunner runner;
    EXPECT_EQ(runner.Run(c.program), "0");
    auto seen = window.Seen();
    // An array left empty is no error: the program still gives 0, but no curve is posted.
    if (c.ys.empty()) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    // The curve number is not compared, as one of the posting cases uses whatever arraycopy
    // returns for it.
    EXPECT_EQ(seen[0].tab, c.tab);
    EXPECT_EQ(seen[0].x, c.xs);
    EXPECT_EQ(seen[0].y, c.ys);
  }
}

TEST(PlotXY, ACurveNumberThatPlotsAgainKeepsTheOuterTab) {
  TFakePlotWindow window;
  TDeviceRunner runner;
  // f(1) works out its tab, 1, and then its curve number, which calls f(0) and so runs the same
  // plotxy to its end. The inner curve is posted first, with tab 0. If the two calls shared their
  // tab number, the second message would carry 0 instead of 1.
  EXPECT_EQ(runner.Run("$a[0]=1, define(f(n); plotxy(n; if(n>0; f(n-1); 0); 0; $a[])), f(1)"), "0");
  auto seen = window.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].tab, 0);
  EXPECT_EQ(seen[1].tab, 1);
}

TEST(PlotCalls, MessagesAndTheirPackings) {
  TFakePlotWindow window;
  TDeviceRunner runner;
  // Each number is cut to the width of its field. In plotautoscale(0;65536;1) the 65536 leaves 0
  // in the low half and the 1 goes to the upper half: 0x10000. In the last case tab 65537 leaves 1
  // and curve 1 stands above it: 0x10001; 256 leaves nothing, 21 is 0x15 in the upper half and 258
  // leaves 2: 0x150002. A tab of -1 fills 32 bits without widening its sign.
  struct Case {
    const char* program;
    const char* result;
    uint32_t message;
    uintptr_t w;
    intptr_t l;
    std::string text = "", text2 = "";
  } cases[] = {
      {"plottabs()", "3", UM_PLOT_GETTABCOUNT, 0, 0},
      {"plotcurvecount(4)", "14", UM_PLOT_GETCURVECOUNT, 4, 0},
      {"plottitle(1;42)", "1", UM_PLOT_SETTITLE, 1, 0, "42"},
      {"plotaxis(2;'time';'volts')", "1", UM_PLOT_SETAXISTITLES, 2, 0, "time", "volts"},
      {"plotcleartab(-1)", "1", UM_PLOT_CLEARTAB, 0xFFFFFFFFu, 0},
      {"plotcleartabs()", "1", UM_PLOT_CLEARALL, 0, 0},
      {"plotclearcurve(1;7)", "1", UM_PLOT_CLEARCURVE, 1, 7},
      {"plotautoscale(0;1;0)", "1", UM_PLOT_AUTOSCALE, 0, 1},
      {"plotautoscale(0;65536;1)", "1", UM_PLOT_AUTOSCALE, 0, 0x10000},
      {"plotautoscale(3;0.5;-1)", "1", UM_PLOT_AUTOSCALE, 3, intptr_t(0xFFFF0000u)},
      {"plotcurveparms(0;2;0;5;3)", "1", UM_PLOT_SETCURVEPARMS, 0x20000, 0x50003},
      {"plotcurveparms(65537;1;256;21;258)", "1", UM_PLOT_SETCURVEPARMS, 0x10001, 0x150002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(runner.Run(c.program), c.result);
    auto seen = window.Seen();
    ASSERT_FALSE(seen.empty());
    // The window lives through all the cases, so the message of this program is the last one.
    EXPECT_EQ(seen.back().message, c.message);
    EXPECT_EQ(seen.back().w, c.w);
    EXPECT_EQ(seen.back().l, c.l);
    EXPECT_EQ(seen.back().text, c.text);
    EXPECT_EQ(seen.back().text2, c.text2);
  }
  EXPECT_EQ(runner.Run("plotview(0;-1;-2;3.5;4)"), "1");
  EXPECT_EQ(window.Seen().back().view, (std::vector<double>{-1, -2, 3.5, 4}));
}

// The fields of one word do not overlap, and each gives back the low bits packed into it, also
// beside the other fields at their fullest.
TEST(PlotFields, EachWordsFieldsPackAndUnpackApart) {
  // Each inner list holds the fields that share one 32-bit word.
  const std::vector<std::vector<TPlotField>> words = {
      {kParmsTab, kParmsCurve}, {kParmsWidth, kParmsLines, kParmsColour}, {kAutoX, kAutoY}};
  for (const auto& fields : words) {
    uint32_t all = 0;
    for (const TPlotField& f : fields) {
      SCOPED_TRACE(f.Shift);
      EXPECT_LE(f.Shift + f.Bits, 32);
      // Packing -1 sets all the bits of a field, which gives its mask; a bit already present in
      // all would belong to two fields.
      const uint32_t mask = PackField(f, -1);
      EXPECT_EQ(all & mask, 0u);
      all |= mask;
    }
    for (const TPlotField& f : fields) {
      SCOPED_TRACE(f.Shift);
      const uint32_t low = (1u << f.Bits) - 1;
      // Values at and beyond the edges of the fields: in a field of 16 bits, 65537 reads back as
      // 1, -1 as 65535 and INT32_MIN as 0.
      for (int32_t v : {0, 1, 5, 255, 256, 65535, 65537, -1, INT32_MIN}) {
        SCOPED_TRACE(v);
        const uint32_t alone = PackField(f, v);
        EXPECT_EQ(UnpackField(alone, f), uint32_t(v) & low);
        // The other fields full: their bits do not leak into this one.
        const uint32_t others = all & ~PackField(f, -1);
        EXPECT_EQ(UnpackField(uint64_t{alone | others}, f), uint32_t(v) & low);
        // A word widened with its sign, as a negative lParam is, reads the same.
        EXPECT_EQ(UnpackField(uint64_t(intptr_t(int32_t(alone | others))), f), uint32_t(v) & low);
      }
    }
  }
}

TEST(PlotCalls, WithoutAWindowPostsGiveZeroAndCountsZero) {
  // No window is made here, and the results hold only while none is bound. Title and clear calls
  // then give 0, but plotview and plotautoscale still give 1 each, hence the 2, and plot still
  // gives its step, 1/4.
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("plottabs() + plotcurvecount(0) + plottitle(0;'t') + plotcleartabs()"), "0");
  EXPECT_EQ(runner.Run("plotview(0;0;0;1;1) + plotautoscale(0;1;1)"), "2");
  EXPECT_EQ(runner.Run("plot(0;0;x;x;0;1;4)"), "0.25");
}

}  // namespace
