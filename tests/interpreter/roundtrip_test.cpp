// Writing a program back as text and parsing that text again must give the same program.
#include <gtest/gtest.h>

#include "ParsedProgram.h"

using namespace kxtest;

TEST(RoundTrip, WrittenTextParsesToTheSameProgramAndValue) {
  // The recursive row adds its counter on the way back from the array's first cell: f(4; b[]) with
  // b[0] = 5 gives 5 + 1 + 2 + 3 + 4 = 15.
  const char* programs[] = {
      "a = 0.1 + 1e20 * 3.14159265358979323846, a",
      "x = 123456789012345678, x - 123456789012345678",
      "v = 1/3, w = 2/3, v + w",
      "s = 'it''s', s + ' ok'",
      "\"my \"\"quoted\"\" var\" = 4, \"my \"\"quoted\"\" var\" * 2",
      "a[3] = 7, a[1+1] = 2, a[3] - a[2]",
      "/*lead*/ a = 1 /*tail*/, (b = 2, c = 3) + a",
      "if(1 < 2; x = 1, y = 2; 0), x + y",
      "s = 0, for(i = 0; i < 10; i += 1; if(i & 1; s += i; s -= 1)), s",
      "define(f(n; a[]); if(n <= 0; a[0]; f(n - 1; a[]) + n)), b[0] = 5, f(4; b[])",
      "k = 0xfffffff0 + 0b101 - -2^2, k",
      "t = 'a', t += 5, t += 'b', t",
      "m = 5, m /= 2, m *= 4, m -= 1, m",
  };
  for (const char* text : programs) {
    SCOPED_TRACE(text);
    TParsedProgram first;
    ASSERT_TRUE(first.Parse(text)) << first.Parser.ErrorText;
    const std::string written = first.Written();
    const std::string value = first.Run();
    // rfind from position 0 matches only at the start. Without this check, two runs failing with
    // the same error would pass the comparison of values below.
    EXPECT_EQ(value.rfind("Error", 0), std::string::npos) << value;

    TParsedProgram second;
    ASSERT_TRUE(second.Parse(written)) << second.Parser.ErrorText << "\n" << written;
    // Compared with the first writing, not with the source, whose layout the writer need not keep.
    EXPECT_EQ(second.Written(), written);
    EXPECT_EQ(second.Run(), value) << written;
  }
}
