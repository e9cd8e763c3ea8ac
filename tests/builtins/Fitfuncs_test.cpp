/*
 * Exercises the script built-ins fit and lfit by running small programs and reading back the
 * result text, the parameter array and, for fit, the chi variable. The Bard data set is fitted
 * twice, once by the script expression and once by calling the Marquardt fitter with the same
 * model in C++, and both must agree exactly. Other tests use data whose answer is known
 * beforehand, or inputs that cannot be fitted. A successful fit gives "-1" and an unusable one
 * "0", whereas lfit reports success with "1".
 */
#include "builtins/Fitfuncs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/Marquardt.h"
#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/ScriptFixture.h"

namespace {
using namespace kxtest;

const std::vector<double> kBardY = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                    0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
// The if(...) spells out min(x, 16-x). The arithmetic runs in the same order as in BardModel,
// which the exact comparison of the two fits depends on.
const char* const kBardFit =
    "fit(xd[];yd[];p[];x;p[0] + x/(p[1]*(16-x) + p[2]*if(x<16-x;x;16-x));lo[];hi[];chi)";

// At x = 12 the last factor is min(12, 4) = 4, so with all parameters at 1 the value is 1 + 12/(4
// + 4) = 2.5.
double BardModel(double x, double* p, void*) {
  return p[0] + x / (p[1] * (16 - x) + p[2] * std::min(x, 16 - x));
}

struct TBard {
  std::vector<double> params;
  double chisq;
  std::string result;
};

// The Bard problem through the built-in, with bounds when lo and hi are given.
TBard FitBard(const std::vector<double>& lo, const std::vector<double>& hi) {
  TScript script;
  EXPECT_EQ(script.Prepare(kBardFit), "");
  std::vector<double> x;
  for (int i = 1; i <= 15; ++i) x.push_back(i);
  script.Fill("xd", x);
  script.Fill("yd", kBardY);
  script.Fill("p", {1, 1, 1});
  script.Fill("lo", lo);
  script.Fill("hi", hi);
  const std::string result = script.Calculate();
  return {script.Values("p"), script.Number("chi"), result};
}

// The same fit straight through the fitter with the model written in C++.
TBard FitBardDirectly(const std::vector<double>& lo, const std::vector<double>& hi) {
  std::vector<double> x, params = {1, 1, 1};
  for (int i = 1; i <= 15; ++i) x.push_back(i);
  auto limits = TolvoParser::NewParamLimits(3);
  for (int j = 0; j < 3; ++j) {
    // An empty vector means no bound on that side, expressed as a limit of 1e255 in size. With lo
    // empty and hi = {10, 10, 2}, the third parameter would range from -1e255 to 2.
    limits[j].Min = lo.empty() ? -1e255 : lo[j];
    limits[j].Max = hi.empty() ? 1e255 : hi[j];
  }
  // The fitter works on params through the pointer, so the vector returned below holds the fitted
  // values and not the starting ones.
  TolvoParser::Marquardt fitter(x.data(), kBardY.data(), 15, limits.get(), 3, params.data(),
                                nullptr, nullptr, BardModel, nullptr, nullptr, 100, 1e-5);
  const bool ok = fitter.Fit();
  return {params, fitter.ChiSquare(), ok ? "-1" : "0"};
}

TEST(FitBuiltin, BardProblemWithAndWithoutBounds) {
  const TBard free = FitBard({}, {});
  EXPECT_EQ(free.result, "-1");
  EXPECT_NEAR(free.chisq, 0.00821488, 1e-5);
  EXPECT_NEAR(free.params[0], 0.0824106, 2e-3);
  EXPECT_NEAR(free.params[1], 1.13304, 5e-2);
  EXPECT_NEAR(free.params[2], 2.34370, 5e-2);

  // The expression gives the fitter exactly the values of the model written in C++.
  const TBard direct = FitBardDirectly({}, {});
  EXPECT_EQ(free.params, direct.params);
  EXPECT_EQ(free.chisq, direct.chisq);

  // The free optimum puts p[2] near 2.34, so its upper limit of 2 is the one that binds; the other
  // limits are far from the solution. The parameter must then stop exactly on 2, and chi must
  // rise.
  const std::vector<double> lo = {-10, -10, -10}, hi = {10, 10, 2};
  const TBard bounded = FitBard(lo, hi);
  EXPECT_EQ(bounded.result, "-1");
  EXPECT_EQ(bounded.params[2], 2);
  EXPECT_GT(bounded.chisq, free.chisq);
  const TBard boundedDirect = FitBardDirectly(lo, hi);
  EXPECT_EQ(bounded.params, boundedDirect.params);
  EXPECT_EQ(bounded.chisq, boundedDirect.chisq);

  // Limits of another length than p[] are not limits.
  EXPECT_EQ(FitBard({-10, -10}, {10, 10}).params, free.params);
}

TEST(FitBuiltin, LinesAndParabolas) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<double> params;
  };
  // The data lie on the curve itself, so the coefficients used to make them are the answer. For
  // the parabola, x runs from 0/4-2 = -2 to 19/4-2 = 2.75.
  const Case cases[] = {
      {"a line",
       "for(i=0;i<10;i+=1; xd[i]=i, yd[i]=3*i+2), p[0]=1, p[1]=1, "
       "fit(xd[];yd[];p[];x;p[0]*x+p[1];0;0;chi)",
       {3, 2}},
      {"a parabola",
       "for(i=0;i<20;i+=1; xd[i]=i/4-2, yd[i]=2*xd[i]^2-3*xd[i]+1), "
       "p[0]=1, p[1]=1, p[2]=1, fit(xd[];yd[];p[];x;p[0]*x^2+p[1]*x+p[2];0;0;chi)",
       {2, -3, 1}},
  };
  for (const Case& c : cases) {
    TScript script;
    EXPECT_EQ(script.Go(c.program), "-1") << c.what;
    const std::vector<double> p = script.Values("p");
    ASSERT_EQ(p.size(), c.params.size()) << c.what;
    for (size_t j = 0; j < p.size(); ++j) EXPECT_NEAR(p[j], c.params[j], 1e-4) << c.what << j;
  }
  // A slope whose optimum lies below its minimum ends exactly there.
  TScript held;
  // The data have slope 3 while lo[0] is 4 and the start 5, so the slope descends to 4 and stays.
  // The 0 in place of hi[] leaves the upper side open.
  held.Go(
      "for(i=0;i<10;i+=1; xd[i]=i, yd[i]=3*i+2), p[0]=5, p[1]=1, lo[0]=4, lo[1]=-100, "
      "fit(xd[];yd[];p[];x;p[0]*x+p[1];lo[];0;chi)");
  EXPECT_EQ(held.Values("p")[0], 4);
}

TEST(FitBuiltin, WhatIsWrittenBesideTheParameters) {
  TScript script;
  // yd[4] would be 14 on the line and is set to 15, so no line fits exactly: the smallest sum is
  // about 0.9. The earlier chi=7 shows that the variable is overwritten.
  ASSERT_EQ(script.Go("chi=7, for(i=0;i<10;i+=1; xd[i]=i, yd[i]=3*i+2), yd[4]=15, p[0]=1, "
                      "p[1]=1, fit(xd[];yd[];p[];x;p[0]*x+p[1];0;0;chi)"),
            "-1");
  // x holds the last point's x; chi the summed squared deviation of the parameters found.
  EXPECT_EQ(script.Number("x"), 9);
  const std::vector<double> p = script.Values("p");
  const std::vector<double> y = script.Values("yd");
  double sum = 0;
  for (int i = 0; i < 10; ++i) sum += (y[i] - (p[0] * i + p[1])) * (y[i] - (p[0] * i + p[1]));
  EXPECT_NEAR(script.Number("chi"), sum, 1e-12);
  EXPECT_GT(sum, 0.5);

  // chisq given as a literal or an array element: nothing written, the fit unaffected.
  for (const char* chisq : {"0", "c[0]"}) {
    TScript other;
    EXPECT_EQ(other.Go(std::string("c[0]=7, for(i=0;i<10;i+=1; xd[i]=i, yd[i]=i), p[0]=2, "
                                   "fit(xd[];yd[];p[];x;p[0]*x;0;0;") +
                       chisq + ")"),
              "-1")
        << chisq;
    EXPECT_NEAR(other.Values("p")[0], 1, 1e-6) << chisq;
    EXPECT_EQ(other.Values("c")[0], 7) << chisq;
  }
}

TEST(FitBuiltin, UnusableInputsGiveZero) {
  struct Case {
    const char* what;
    const char* program;
    const char* result;
  };
  const Case cases[] = {
      {"a parameter the model does not use",
       "for(i=0;i<10;i+=1; xd[i]=i, yd[i]=i), p[0]=1, p[1]=1, fit(xd[];yd[];p[];x;p[0]*x;0;0;c)",
       "0"},
      {"no data", "xd[0]=0, clear(xd[]), yd[0]=1, p[0]=1, fit(xd[];yd[];p[];x;p[0]*x;0;0;c)", "0"},
      {"no parameters", "xd[0]=0, yd[0]=1, p[0]=1, clear(p[]), fit(xd[];yd[];p[];x;x;0;0;c)", "0"},
      {"an error inside the model ends the run",
       "for(i=0;i<10;i+=1; xd[i]=i, yd[i]=i), p[0]=1, fit(xd[];yd[];p[];x;sqrt(-p[0]);0;0;c)",
       "Error: Sqrt: negative argument not allowed"},
      {"x must be a plain variable", "fit(xd[];yd[];p[];x[0];x;0;0;c)", "Parse error: "},
      {"the data must be arrays", "fit(0;yd[];p[];x;x;0;0;c)", "Parse error: "},
  };
  for (const Case& c : cases) {
    const std::string result = RunProgram(c.program);
    // Compares just the beginning, so a case can expect "Parse error: " without fixing the message
    // after it.
    EXPECT_EQ(result.substr(0, std::string(c.result).size()), c.result) << c.what;
  }
}

TEST(FitBuiltin, TheModelMayChangeTheDataArrays) {
  // Each evaluation grows xd[]; the fitter keeps reading the data as they were at the start.
  TScript script;
  // The append is multiplied by 0, so the model's value stays p[0]*x while its side effect still
  // happens.
  EXPECT_EQ(script.Go("for(i=0;i<10;i+=1; xd[i]=i, yd[i]=3*i), p[0]=1, "
                      "fit(xd[];yd[];p[];x;p[0]*x + 0*append(xd[];x);0;0;c)"),
            "-1");
  EXPECT_NEAR(script.Values("p")[0], 3, 1e-6);
}

TEST(LfitBuiltin, PolynomialsByLinearLeastSquares) {
  struct Case {
    const char* what;
    const char* program;
    const char* result;
    std::vector<double> p;  // p[] starts as {9}
  };
  // Coefficients come in ascending powers: 2+3*i+i^2 gives {2, 3, 1}. In the singular case all x
  // are 1, so the constant and the linear column are identical and cannot be told apart.
  const Case cases[] = {
      {"indices as x", "for(i=0;i<10;i+=1; y[i]=2+3*i+i^2), lfit(0;y[];3;p[])", "1", {2, 3, 1}},
      {"given x", "for(i=0;i<10;i+=1; x[i]=i/2, y[i]=1-x[i]), lfit(x[];y[];2;p[])", "1", {1, -1}},
      {"the order read from a text", "for(i=0;i<5;i+=1; y[i]=4), lfit(0;y[];'1';p[])", "1", {4}},
      {"fewer points than coefficients", "y[0]=1, y[1]=2, lfit(0;y[];3;p[])", "0", {9}},
      {"a singular system", "for(i=0;i<5;i+=1; x[i]=1, y[i]=i), lfit(x[];y[];2;p[])", "0", {9}},
      {"order 0 empties p[]", "y[0]=1, lfit(0;y[];0;p[])", "1", {}},
      {"a negative order fits nothing", "y[0]=1, lfit(0;y[];-1;p[])", "0", {9}},
      {"the shorter array counts",
       "for(i=0;i<3;i+=1; x[i]=i), for(i=0;i<9;i+=1; y[i]=5*i), "
       "lfit(x[];y[];2;p[])",
       "1",
       {0, 5}},
  };
  for (const Case& c : cases) {
    TScript script;
    // The starting p[0]=9 tells an untouched array, as after a refusal, from one that order 0 has
    // emptied.
    EXPECT_EQ(script.Go(std::string("p[0]=9, ") + c.program), c.result) << c.what;
    const std::vector<double> p = script.Values("p");
    ASSERT_EQ(p.size(), c.p.size()) << c.what;
    for (size_t j = 0; j < p.size(); ++j) EXPECT_NEAR(p[j], c.p[j], 1e-9) << c.what << j;
  }
  EXPECT_EQ(RunProgram("lfit(0;5;2;p[])").rfind("Parse error: ", 0), 0u);
}

TEST(FitHelp, TheExamplesDoWhatTheirTextsSay) {
  TScript lfit;
  // Runs the example text stored in the help record, so editing that text can fail this test.
  EXPECT_EQ(lfit.Go(FindRecord("lfit")->Example), "1");
  const std::vector<double> p = lfit.Values("p");
  ASSERT_EQ(p.size(), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[j], (std::vector<double>{2, 3, 1})[j], 1e-9);

  TScript fit;
  EXPECT_EQ(fit.Go(FindRecord("fit")->Example), "-1");
  EXPECT_NEAR(fit.Values("p")[0], 2, 0.05);
  EXPECT_NEAR(fit.Values("p")[1], -3, 0.05);
  EXPECT_GT(fit.Number("chi"), 0);
}

}  // namespace
