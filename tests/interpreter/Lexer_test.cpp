/*
 * Drives the scanning layer of the parser with tables of short texts. A row is put into a
 * TTextCursor, handed to a scanner of TParserBase or TParser, and judged by two things: what came
 * back and where the cursor stands, since the next scan starts from there. Tell gives -1 once a
 * read has failed, so that value in a table means the scan ran past the end. The operator test
 * goes on to parse whole expressions and write them back. Comment and bracket scanning need a real
 * parser object, because errors and colouring records are kept in it.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"
#include "tests/interpreter/ParsedProgram.h"

using namespace TolvoParser;

namespace {

// The fields value and kind count only when isNumber is true; refused rows carry plain zeros
// there. The rows show kind 0 for decimal text, 1 for 0b and 2 for 0x.
struct NumberCase {
  const char* text;
  bool isNumber;
  double value;
  int kind;
  int endPos;  // where the cursor stands afterwards
};

TEST(Lexer, ScanNumberTable) {
  // A one and 31 zeros make 32 binary digits, which still fit. Only the top bit is set, so the
  // signed 32-bit reading is -2147483648, and the cursor ends at 2 + 32 = 34.
  const std::string ones32 = "0b1" + std::string(31, '0');
  // One digit more than 32 bits hold. The scan runs over all 35 characters and then yields no
  // number, so a refused text can still move the cursor.
  const std::string digits33 = "0b" + std::string(33, '1');
  // Hexadecimal and binary digits are read as a signed 32-bit pattern: 0xFFFFFFFF gives -1, and
  // nine digits are refused. What follows an unfinished exponent decides its fate: the end of the
  // text or a blank leaves 1, while a line feed, a letter or a bracket makes the whole text no
  // number. Two rows point into the strings above, which must outlive the table.
  const NumberCase cases[] = {
      {"1.5e3", true, 1500, 0, 5},
      {".5", true, 0.5, 0, 2},
      {"5.", true, 5, 0, 2},
      {"007", true, 7, 0, 3},
      {"0", true, 0, 0, 1},
      {"1e 2", true, 1, 0, 2},  // a blank stops before the exponent's transition
      {"1e", true, 1, 0, 2},
      {"1e+ ", true, 1, 0, 3},
      {"2E-3)", true, 0.002, 0, 4},
      {"1e\n", false, 0, 0, 2},
      {"1ex", false, 0, 0, 2},
      {"1e)", false, 0, 0, 2},
      {"1e+x", false, 0, 0, 3},
      {".", false, 0, 0, 1},
      {".e5", false, 0, 0, 3},
      {"1.2.3", true, 1.2, 0, 3},
      {"0x1F", true, 31, 2, 4},
      {"0Xff)", true, 255, 2, 4},
      {"0x", false, 0, 0, 2},
      {"0xFFFFFFFF", true, -1, 2, 10},
      {"0x80000000", true, -2147483648.0, 2, 10},
      {"0x123456789", false, 0, 0, 11},
      {"0b101", true, 5, 1, 5},
      {"0b2", false, 0, 0, 2},
      {"0b", false, 0, 0, 2},
      {ones32.c_str(), true, -2147483648.0, 1, 34},
      {digits33.c_str(), false, 0, 0, 35},
      {"00x1F", true, 0, 2, 5},  // no digits right after the first two characters
      {"000x1F", true, 31, 2, 6},
      {"12abc", true, 12, 0, 2},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    TTextCursor s(c.text);
    // ScanNumber hands over a raw node that the caller must delete, hence the unique_ptr.
    std::unique_ptr<TConstOperand> n(TParserBase::ScanNumber(s));
    // Checked before the result, so that refused texts have their cursor position tested too.
    EXPECT_EQ(s.Tell(), c.endPos);
    // A failure here leaves the whole test, not just the row, because the lines below depend on
    // this answer.
    ASSERT_EQ(n != nullptr, c.isNumber);
    if (!n) continue;
    EXPECT_DOUBLE_EQ(n->Value, c.value);
    EXPECT_EQ(n->Kind, c.kind);
  }
}

// Short whole numbers are read by a road of their own; each must equal the general reading.
TEST(Lexer, WholeNumbersReadAsTheGeneralConversionReadsThem) {
  // The lengths lie on both sides of 15 digits, up to which a double holds any whole number
  // exactly. 9007199254740993 is 2^53 + 1 and 18446744073709551617 is 2^64 + 1, neither of which a
  // double can hold, so rounding has to agree as well. Leading zeros add to the length without
  // adding to the value.
  const char* cases[] = {"0",
                         "7",
                         "0009",
                         "123456789012345",
                         "999999999999999",
                         "000000000000001",
                         "9999999999999999",
                         "9007199254740993",
                         "12345678901234567890",
                         "0000000000000001",
                         "18446744073709551617",
                         "4503599627370497"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    TTextCursor s(text);
    std::unique_ptr<TConstOperand> n(TParserBase::ScanNumber(s));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(s.Tell(), static_cast<int>(std::string(text).size()));
    // Exact equality on purpose: EXPECT_DOUBLE_EQ would let a difference in the last bits pass.
    EXPECT_EQ(n->Value, platform::TextToNumber(text));
    EXPECT_EQ(n->Kind, TConstOperand::kDecimal);
  }
}

TEST(Lexer, ScanOperandTable) {
  // The meaning of content depends on what: the text without its quotes, the variable's name, or
  // the number as GetText writes it, so ".5" is expected as "0.5".
  struct Case {
    std::string text;
    enum { None, Literal, Variable, Number } what;
    std::string content;
    int endPos;
  };
  // A bare name may have 49 characters. At 50 the scan stops with the cursor at 50 and yields
  // nothing, whether or not more letters follow.
  const std::string name49(49, 'n');
  const std::string name50(50, 'n');
  const Case cases[] = {
      {"'it''s'", Case::Literal, "it's", 7},
      {"''", Case::Literal, "", 2},
      {"'a\nb' x", Case::Literal, "a\nb", 5},
      {"'abc", Case::None, "", -1},  // the read past the end fails
      {"\"my var\"", Case::Variable, "my var", 8},
      {"\"\"", Case::Variable, "", 2},
      {"\"a\"\"b\"", Case::Variable, "a\"b", 6},
      {"  a$b.c_1+", Case::Variable, "a$b.c_1", 9},
      {"$x", Case::Variable, "$x", 2},
      {name49 + ")", Case::Variable, name49, 49},
      {name50, Case::None, "", 50},
      {name50 + "abc", Case::None, "", 50},
      {"12", Case::Number, "12", 2},
      {".5", Case::Number, "0.5", 2},
      {")", Case::None, "", 0},
      {"-1", Case::None, "", 0},
      {"\xe4x", Case::None, "", 0},  // bytes above 127 never belong to a name
      {"", Case::None, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTextCursor s(c.text);
    std::unique_ptr<TOperandBase> op(TParserBase::ScanOperand(s));
    EXPECT_EQ(s.Tell(), c.endPos);
    // Blanks inside quotes belong to the text, while blanks before an operand are passed over. The
    // flag must be on again after the scan, also when a literal was not closed, or later reads
    // from the cursor would stop skipping blanks.
    EXPECT_TRUE(s.SkipWhite);
    switch (c.what) {
      case Case::None:
        EXPECT_EQ(op, nullptr);
        break;
      case Case::Literal: {
        // A dynamic_cast of a null pointer gives null, so the next line catches both a refused
        // text and a node of the wrong type.
        auto* literal = dynamic_cast<TConstOperand*>(op.get());
        ASSERT_NE(literal, nullptr);
        EXPECT_EQ(literal->Kind, TConstOperand::kString);
        EXPECT_EQ(literal->Text, c.content);
        break;
      }
      case Case::Variable: {
        auto* variable = dynamic_cast<TOperand*>(op.get());
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->Name, c.content);
        break;
      }
      case Case::Number: {
        auto* literal = dynamic_cast<TConstOperand*>(op.get());
        ASSERT_NE(literal, nullptr);
        EXPECT_EQ(literal->GetText(), c.content);
        break;
      }
    }
  }
}

TEST(Lexer, MatchTwoCharOperator) {
  struct Case {
    const char* rest;  // the text after the operator's first character
    char first;
    bool matched;
    char code;
  };
  // With '>' already read and "=" next, the code becomes 'g' and the cursor moves to 1. Without a
  // match both stay as they were. The row " =" shows that a blank between the two characters parts
  // them, and '^' has no assigning form.
  const Case cases[] = {
      {"=", '=', true, 'e'}, {"=", '>', true, 'g'},  {"=", '<', true, 'l'},
      {"=", '!', true, 'u'}, {"=", '+', true, 'p'},  {"=", '-', true, 'm'},
      {"=", '*', true, 't'}, {"=", '/', true, 'd'},  {" =", '>', false, '>'},
      {"", '+', false, '+'}, {"<", '<', false, '<'}, {"=", '^', false, '^'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.first) + c.rest);
    TTextCursor s(c.rest);
    // Passed by reference: it goes in as the first character and comes out as the operator's code,
    // so it needs a fresh copy for each row.
    char code = c.first;
    EXPECT_EQ(TParserBase::MatchTwoCharOperator(s, code), c.matched);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(s.Tell(), c.matched ? 1 : 0);
  }
}

// Every row of the operator table is its own: the lexer reads its text into its code, the parser
// makes a node of that code that writes the text back, and the code letter written alone stands
// for the same operator.
TEST(Lexer, EveryOperatorOfTheTableReadsBackAsWritten) {
  std::set<char> codes;
  std::set<std::string> texts;
  for (const TOperatorRow& row : kOperatorTable) {
    SCOPED_TRACE(row.Text);
    // The second part of the result of insert is false for a duplicate, so two rows with one code
    // or one text fail here.
    EXPECT_TRUE(codes.insert(row.Code).second);
    EXPECT_TRUE(texts.insert(row.Text).second);
    // Compares addresses: the lookup must return the table's own row, not an equal copy.
    EXPECT_EQ(FindOperator(row.Code), &row);
    EXPECT_EQ(OperatorPriority(row.Code), row.Priority);
    // The lexer has already taken the first character when it looks for a second. For a
    // one-character operator the rest is empty and nothing may match.
    TTextCursor s(row.Text + 1);
    char code = row.Text[0];
    EXPECT_EQ(TParserBase::MatchTwoCharOperator(s, code), row.Text[1] != 0);
    EXPECT_EQ(code, row.Code);
    if (row.Make == nullptr) continue;  // ',' makes a sequence

    const std::string written = std::string("a ") + row.Text + " b";
    kxtest::TParsedProgram byText, byCode;
    ASSERT_TRUE(byText.Parse(written));
    auto* op = dynamic_cast<TOpFunction*>(byText.Parser.RootAtom);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->Code[0], row.Code);
    EXPECT_STREQ(op->GetDescription(), row.Description);
    // Only operators that do not store may be computed in place by a parent.
    EXPECT_EQ(op->Leaf == TParserAtom::kNumericOperator, op->GetArgKinds() == nullptr);
    EXPECT_EQ(byText.Written(), written);
    // For the code 'e' this parses "a e b", which must be written back as "a == b".
    ASSERT_TRUE(byCode.Parse(std::string("a ") + row.Code + " b"));
    EXPECT_EQ(byCode.Written(), written);
  }
}

// Base classes are built before members, so TInterpreterReady is in place when the parser is made.
// The globals list stands before the parser because the parser is given its address and must not
// outlive it.
class CommentTest : public ::testing::Test, private kxtest::TInterpreterReady {
 protected:
  std::list<TVarEntryBase*> globals;
  TParser parser{&globals};
  std::vector<TCodePosInfo> codes;
};

TEST_F(CommentTest, SkipCommentsTable) {
  struct Case {
    const char* text;
    bool ok;
    std::list<std::string> texts;
    int endPos;                      // cursor afterwards
    int errorPos;                    // when not ok
    std::list<int> recordPositions;  // colouring records of kind 6
  };
  const Case cases[] = {
      // An inner comment keeps its marks in the text, which then writes back closing.
      {"/* a /* b */ c */x", true, {" a /* b */ c "}, 17, 0, {0}},
      {"/*//**/**/", true, {"//**/*"}, 10, 0, {0}},
      {"/* a */ /* b */ x", true, {" a ", " b "}, 16, 0, {0, 7}},
      {"/*/ x */", true, {"/ x "}, 8, 0, {0}},
      {"/**/", true, {""}, 4, 0, {0}},
      {"  / b", true, {}, 2, 0, {}},  // the division operator stays
      {"/", true, {}, 0, 0, {}},
      {"x", true, {}, 0, 0, {}},
      {"/* b", false, {}, -1, -1, {}},  // the last read ran past the end
      {"/* b *", false, {}, 6, 6, {}},
      {"/* /* b */", false, {}, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parser.CodePosList = &codes;
    // The fixture's vector serves all rows, so records of the row before must go first.
    codes.clear();
    TTextCursor s(c.text);
    std::list<std::string> texts;
    EXPECT_EQ(parser.SkipComments(s, texts), c.ok);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(s.Tell(), c.endPos);
    if (!c.ok) {
      EXPECT_EQ(parser.ErrorText, "Comment not closed");
      EXPECT_EQ(parser.ErrorPos, c.errorPos);
    }
    std::list<int> positions;
    for (const TCodePosInfo& r : codes) {
      EXPECT_EQ(r.Kind, 6);
      positions.push_back(r.Pos);
    }
    EXPECT_EQ(positions, c.recordPositions);
  }
}

TEST_F(CommentTest, ExpectChar) {
  {
    TTextCursor s("  )");
    EXPECT_TRUE(parser.ExpectChar(s, ')'));
    EXPECT_EQ(s.Tell(), 3);
  }
  {
    TTextCursor s(";x");
    EXPECT_FALSE(parser.ExpectChar(s, ')'));
    EXPECT_EQ(parser.ErrorText, "')' expected");
    EXPECT_EQ(parser.ErrorPos, 1);  // the ';' stays consumed
  }
  {
    // Only blanks are left, so the search for the bracket reads past the end and the error
    // position becomes -1.
    TTextCursor s("   ");
    EXPECT_FALSE(parser.ExpectChar(s, ']'));
    EXPECT_EQ(parser.ErrorText, "']' expected");
    EXPECT_EQ(parser.ErrorPos, -1);
  }
}

TEST(TextCursor, SkippingWhiteSpaceKeepsTheEndStates) {
  struct Case {
    const char* text;
    int readFirst;  // characters read with Get before skipping
    int pos;        // Tell afterwards
    bool atEnd;
  };
  const Case cases[] = {
      {"", 0, 0, true},   {"  \t\r\n", 0, 5, true}, {" \v\f x", 0, 4, false}, {"x ", 1, 2, true},
      {"ab", 2, 2, true}, {"a", 2, -1, true},  // a failed read stays failed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTextCursor s(c.text);
    char ch = 0;
    // Reading twice from "a" makes the second Get fail, and skipping blanks must not turn that
    // failure back into a mere end.
    for (int i = 0; i < c.readFirst; ++i) s.Get(ch);
    TParserBase::SkipWhiteSpace(s);
    EXPECT_EQ(s.Tell(), c.pos);
    EXPECT_EQ(s.AtEnd(), c.atEnd);
  }
}

TEST(TextCursor, EndAndFailedStates) {
  TTextCursor s("ab");
  char c = 'x';
  EXPECT_TRUE(s.Get(c));
  EXPECT_TRUE(s.Get(c));
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(s.AtEnd());  // nothing has looked past the end yet
  EXPECT_EQ(s.Peek(), TTextCursor::kEnd);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(s.Tell(), 2);  // the mere end state keeps the position
  // Stepping back ends the end state and puts the cursor on 'b' again, which the next Peek
  // returns.
  s.Unget();
  EXPECT_FALSE(s.AtEnd());
  EXPECT_EQ(s.Peek(), 'b');
  // Passes over the 'b', so the Get below finds nothing. A failed Get leaves its argument as it
  // was, which is why c still holds 'b'.
  s.Ignore();
  EXPECT_FALSE(s.Get(c));
  EXPECT_EQ(c, 'b');
  EXPECT_TRUE(s.HasFailed());
  EXPECT_EQ(s.Tell(), -1);
}

}  // namespace
