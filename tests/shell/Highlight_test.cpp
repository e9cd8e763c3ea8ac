#include "shell/Highlight.h"

#include <gtest/gtest.h>

#include "shell/Helpword.h"
#include "tests/interpreter/ParsedProgram.h"

namespace {

using TolvoParser::TCodePosInfo;
using TolvoParser::TParser;
using Runs = std::vector<TColourRun>;

Runs RunsOf(const std::string& program) {
  kxtest::TInterpreterReady builtins;  // built-in names are coloured as functions
  std::list<TolvoParser::TVarEntryBase*> globals;
  TParser parser(&globals);
  parser.SetText(program);
  std::vector<TCodePosInfo> records;
  parser.ParseText(&records, nullptr);
  return BuildColourRuns(records, static_cast<int>(parser.Text.size()));
}

using namespace TolvoParser;
constexpr TCodeKind Ident = CodeIdentifier, Bracket = CodeSeparator, Number = CodeNumber,
                    Function = CodeFunction, Operator = CodeOperator, String = CodeString,
                    Comment = CodeComment;

TEST(ColourRuns, FromParsedPrograms) {
  struct Case {
    const char* program;
    Runs runs;
  } cases[] = {
      {"a = 5 + sqrt(x) /* c */",
       {{0, 2, Ident},
        {2, 2, Operator},
        {4, 2, Number},
        {6, 2, Operator},
        {8, 4, Function},
        {12, 1, Bracket},
        {13, 1, Ident},
        {14, 2, Bracket},
        {16, 7, Comment}}},
      {"s = 'x{}', $v[2]",
       {{0, 2, Ident},
        {2, 2, Operator},
        {4, 5, String},
        {9, 2, Operator},
        {11, 2, Ident},
        {13, 1, Bracket},
        {14, 1, Number},
        {15, 1, Bracket}}},
      // Leading blank lines take the first token's colour.
      {"\n\n  b = 1", {{0, 6, Ident}, {6, 2, Operator}, {8, 1, Number}}},
      // Carriage returns are not part of the parsed text, so positions are those of the editor.
      {"1\r\n+2", {{0, 2, Number}, {2, 1, Operator}, {3, 1, Number}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsOf(c.program), c.runs) << c.program;
}

TEST(ColourRuns, RecordsBeyondTheTextAreClipped) {
  std::vector<TCodePosInfo> records{{3, Ident}, {3, Bracket}, {5, Number}, {40, Comment}};
  // The first record's position is not used: the text before it takes its kind.
  EXPECT_EQ(BuildColourRuns(records, 8), (Runs{{0, 3, Ident}, {3, 2, Bracket}, {5, 3, Number}}));
  EXPECT_EQ(KindsPerCharacter({{1, 2, Comment}}, 4), (std::vector<uint8_t>{0xFF, 6, 6, 0xFF}));
}

// The one-pass colouring of each edit against runs made and then spread over the characters.
TEST(ColourRuns, KindsOfRecordsEqualKindsOfTheirRuns) {
  using Records = std::vector<TCodePosInfo>;
  struct Case {
    const char* what;
    Records records;
    int textLength, length;
  } cases[] = {
      {"none", {}, 5, 5},
      {"one", {{2, Number}}, 4, 4},
      {"rising", {{0, Ident}, {2, Operator}, {4, Number}, {5, Comment}}, 9, 9},
      {"a page longer than the text", {{0, Ident}, {3, String}}, 5, 8},
      {"records beyond the text", {{1, Ident}, {3, Bracket}, {12, Number}, {40, Comment}}, 6, 6},
      {"a record going back", {{0, Ident}, {5, Number}, {2, Operator}, {7, String}}, 9, 9},
      {"records at one place", {{0, Ident}, {3, Bracket}, {3, Number}, {3, Comment}}, 6, 6},
      {"a negative record", {{-4, Ident}, {-1, Number}, {2, Operator}}, 4, 5},
      {"an empty text", {{0, Ident}}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindsOfRecords(c.records, c.textLength, c.length),
              KindsPerCharacter(BuildColourRuns(c.records, c.textLength), c.length));
  }
  // And for the records of a real page.
  kxtest::TInterpreterReady builtins;
  std::list<TolvoParser::TVarEntryBase*> globals;
  TParser parser(&globals);
  parser.SetText("a = 5 + sqrt(x) /* c */,\n s = 'x{}', $v[2] - -1e3");
  Records records;
  ASSERT_TRUE(parser.ParseText(&records, nullptr));
  const int n = static_cast<int>(parser.Text.size());
  EXPECT_EQ(KindsOfRecords(records, n, n + 1),
            KindsPerCharacter(BuildColourRuns(records, n), n + 1));
}

TEST(ColourRuns, KindColours) {
  const uint32_t expected[] = {0x008000, 0x800000, 0x0000FF, 0, 0, 0x0000FF, 0x808080};
  for (int kind = 0; kind < 7; ++kind) EXPECT_EQ(KindColour(kind), expected[kind]) << kind;
}

TEST(HelpWord, WordAtTheCaret) {
  struct Case {
    const char* text;
    int caret;
    std::optional<std::string> name;
  } cases[] = {
      {"x = sqrt", 8, "sqrt"},
      {"x = sqrt(", 9, "sqrt"},
      {"println(1)", 3, "println"},  // the whole word, also from its middle
      {"sqrt(2)", 0, std::nullopt},  // nothing before the caret
      {"1 + ", 4, ""},               // an empty name: the first built-in
      {"arctan2(", 8, ""},           // digits end a name
      {"my_func", 7, "func"},
      {"a((", 3, ""},
      {"x", 1, "x"},
      // Only the 20 characters before the caret and 20 after are looked at.
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 30,
       "klmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindHelpWord(c.text, c.caret), c.name) << c.text;
}

}  // namespace
