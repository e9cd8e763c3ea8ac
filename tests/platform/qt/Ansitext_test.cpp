// The windows' text and the language's Windows-1252 bytes: positional for the parser, by
// character for files and widgets.
#include "platform/qt/Ansitext.h"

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

TEST(AnsiText, ByCharacterNamesWhatItLoses) {
  struct Case {
    const char16_t* text;
    std::string bytes;
    const char16_t* lost;
  } cases[] = {
      {u"Gr\u00fc\u00df\u0065 \u00b5 \u20ac", "Gr\xFC\xDF" "e \xB5 \x80", u""},
      {u"\u4e00 \u4e00\u03a9", "? ??", u"\u4e00\u03a9"},  // each lost character named once
      {u"\U0001F600!", "?!", u"\U0001F600"},              // a pair of surrogates is one character
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    QString lost;
    EXPECT_EQ(ToAnsi(text, &lost), c.bytes);
    EXPECT_EQ(lost, QString::fromUtf16(c.lost));
    EXPECT_EQ(ToAnsi(text), c.bytes);
  }
}

TEST(AnsiText, EveryByteComesBackUnchanged) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const QString text = FromAnsi(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0xB5], QChar(0x00B5));
  EXPECT_EQ(ToAnsi(text), all);
  EXPECT_EQ(ToAnsiPositional(text), all);
}

}  // namespace
