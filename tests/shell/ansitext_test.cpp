// The editors' text as the parser reads it: one byte per UTF-16 unit.
#include "shell/Ansitext.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiText, PositionalKeepsOneBytePerUnit) {
  struct Case {
    const char16_t* text;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {u"a = 1,\n\tb", "a = 1,\n\tb"},
      {u"\u20ac \u00e4\u00df\u00ff", "\x80 \xe4\xdf\xff"},  // held by Windows-1252
      {u"x\u03a9y", "x?y"},                                 // not held
      {u"\U0001F600!",
       "?"
       "?!"},                                // a pair of surrogates: two places
      {u"\u007f\u0080\u0081", "\x7f?\x81"},  // 0x80 holds the euro sign; 0x81 holds itself
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    const std::string bytes = ToAnsiPositional(text);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(text.size()));
    // Where every character is one unit, it reads as the file conversion writes it.
    if (!text.contains(QChar(0xD83D))) {
      EXPECT_EQ(bytes, ToAnsi(text));
    }
  }
}

}  // namespace
