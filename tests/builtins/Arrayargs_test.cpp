// Built-ins that take arrays, called with other arguments that clear, shorten or grow those arrays
// (moving their blocks) or that name the same array twice: each built-in must work on the arrays
// as its arguments left them, never on a length or block read before.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/builtins/ScriptFixture.h"

namespace {
using namespace kxtest;

struct ArgumentCase {
  std::string program;
  std::string expected;  // the result line
  const char* array = nullptr;  // an array to look at after the run, or null
  std::vector<double> elements = {};
};

void RunTable(const std::vector<ArgumentCase>& cases) {
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.program);
    TScript script;
    EXPECT_EQ(script.Go(c.program), c.expected);
    if (c.array != nullptr) {
      EXPECT_EQ(script.Values(c.array), c.elements) << c.array;
    }
  }
}

TEST(ArrayArguments, ArrayBuiltinsSeeTheArraysTheirArgumentsLeft) {
  RunTable({
      // The source emptied by the start: nothing to copy.
      {"s[0]=1, s[1]=2, t[0]=9, arraycopy(t[]; s[]; (clear(s[]),0); 5)", "0", "t", {}},
      {"s[0]=1, s[1]=2, arraycopy(t[]; s[]; 0; (s[3]=4, 9))", "0", "t", {1, 2, 0, 4}},
      // One array as target and source, grown beyond its block by the count.
      {"s[0]=1, s[1]=2, arraycopy(s[]; s[]; 1; (s[999]=5, 1000)), length(s[]) + s[0]/10 + s[998]/100",
       "999.25"},
      {"a[0]=1, a[1]=2, a[2]=3, scroll(a[]; (clear(a[]),7); 3)", "1", "a", {7}},
      {"a[0]=1, a[1]=2, scroll(a[]; 7; (a[4]=5, 3))", "3", "a", {0, 5, 7}},
      {"a[0]=1, append(a[]; (clear(a[]),4))", "1", "a", {4}},
      {"a[0]=1, append(a[]; (a[1499]=2, 3)), a[1499] + a[1500]", "5"},
      {"a[3]=1, length(a[(clear(a[]),0)])", "0"},
  });
}

TEST(ArrayArguments, FitAndTransformBuiltinsSeeTheArraysTheirArgumentsLeft) {
  RunTable({
      {"x[0]=0, x[1]=1, x[2]=2, y[0]=1, y[1]=3, y[2]=5, p[0]=9, lfit(x[]; y[]; (clear(y[]),2); p[])",
       "0", "p", {9}},
      // The third point, added by the order, takes part in the fit.
      {"y[0]=1, y[1]=3, lfit(x[]; y[]; (x[0]=0, x[1]=1, x[2]=2, y[2]=11, 2); p[]), p[1] > 4.9 & p[1] < 5.1",
       "1"},
      {"y[0]=1, y[1]=2, y[2]=3, y[3]=4, fft(x[]; y[]; (clear(y[]),0); 0; 0; n[]; r[]; i[]; s[])", "0",
       "n", {}},
      {"y[0]=1, y[1]=0, fft(x[]; y[]; 0; 0; (y[2]=1, y[3]=0, 0); n[]; r[]; i[]; s[])", "4"},
      // The model empties the data arrays at every call: the fit goes on with the data it was given.
      {"x[0]=0, x[1]=1, x[2]=2, y[0]=0, y[1]=2, y[2]=4, p[0]=1,"
       " fit(x[]; y[]; p[]; t; (clear(x[]), clear(y[]), t*p[0]); 0; 0; c), p[0] > 1.99 & p[0] < 2.01",
       "1"},
      // The model empties the parameters themselves: nothing is written back beyond them.
      {"x[0]=0, x[1]=1, y[0]=0, y[1]=2, p[0]=1, fit(x[]; y[]; p[]; t; (clear(p[]), t*p[0]); 0; 0; c)",
       "0", "p", {}},
  });
}

TEST(ArrayArguments, ImageBuiltinsSeeTheArraysTheirArgumentsLeft) {
  RunTable({
      {"d[0]=1, d[1]=2, calcperiod(d[]; (clear(d[]),0.5); 0)", "0"},
      {"d[0]=1, d[1]=2, filterimage(d[]; (clear(d[]),2); 1; 0; 0)", "0", "d", {}},
      {"d[0]=1, d[1]=2, viewimage(d[]; (clear(d[]),2); 1; 0)", "0"},
      {"d[0]=1, d[1]=2, averageimage(d[]; (clear(d[]),2); 1; 0; 0; 0; 0; 0; r[])",
       "Error: averageimage: Illegal data length"},
      {"d[0]=1, averageimage(d[]; (d[1]=3, 2); 1; 0; 0; 0; 0; 0; r[])", "1", "r", {1, 3}},
      {"s[15]=1, shrinkimage(d[]; w; h; s[]; (clear(s[]),4); 4; 2)",
       "Error: ShrinkImage: Illegal source data length"},
      {"s[0]=1, shrinkimage(d[]; w; h; s[]; (s[15]=0, 4); 4; 2)", "1", "d", {0, 0, 0, 0}},
      // An image that is also its own shrunk result.
      {"s[0]=4, shrinkimage(s[]; w; h; s[]; (s[15]=0, 4); 4; 2)", "1", "s", {1, 0, 0, 0}},
      {"a[3]=1, b[0]=1, calcimageshift(a[]; (clear(a[]),2); 2; b[]; 1; 1; x; y)",
       "Error: CalcImgShift: Illegal image dimensions"},
      {"a[3]=1, b[0]=1, findsubimage(a[]; (clear(a[]),2); 2; b[]; 1; 1; x; y)",
       "Error: FindSubImage: Illegal image dimensions"},
      {"a[3]=1, b[0]=1, findsubimage(a[]; 2; 2; b[]; 1; (clear(b[]),1); x; y)",
       "Error: FindSubImage: Illegal image dimensions"},
  });
}

TEST(ArrayArguments, MatrixFilesHoldTheArraysTheirArgumentsLeft) {
  TTempFolder folder;
  const std::string name = "'" + folder.File("m.txt") + "'";
  RunTable({
      {"a[0]=1, writematrix(" + name + "; a[]; (clear(a[]),1)), fileread(" + name + ")", ""},
      {"a[0]=1, writematrix(" + name + "; a[]; (a[2]=3, 1)), fileread(" + name + ")",
       "1\r\n0\r\n3\r\n"},
  });
}

}  // namespace
