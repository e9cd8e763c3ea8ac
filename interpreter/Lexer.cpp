// The reading operations of the parser: white space, comments, numbers, operands and the
// two-character operators.
#include "interpreter/Lexer.h"

#include <cstdint>

#include "interpreter/Operators.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"

namespace TolvoParser {

bool TTextCursor::Get(char& c) {
  if (Failed) return false;
  if (SkipWhite) {
    while (Pos < Text.size() && platform::IsSpace(static_cast<unsigned char>(Text[Pos]))) ++Pos;
  }
  if (Pos >= Text.size()) {
    AtEndState = true;
    Failed = true;
    return false;
  }
  c = Text[Pos++];
  return true;
}

bool TParserBase::ReadComments(TTextCursor& s, std::list<std::string>& texts) {
  // SkipComments has set CurrentPos and skipped the white space before the first one.
  for (;;) {
    if (s.Peek() != '/') return true;
    s.Ignore();
    if (s.Peek() != '*') {
      s.Unget();  // a lone '/' is the division operator
      return true;
    }
    s.Ignore();
    int depth = 1;
    s.SkipWhite = false;
    std::string text;
    char c = 0;
    // The marks of inner comments stay in the text, so that it is written back as it was read
    // and closes where it closed.
    while (depth > 0 && !s.AtEnd()) {
      s.Get(c);
      if (c == '/' && s.Peek() == '*') {
        s.Ignore();
        ++depth;
        text += "/*";
      } else if (c == '*' && s.Peek() == '/') {
        s.Ignore();
        if (--depth == 0) {
          texts.push_back(std::move(text));
          text.clear();
          s.SkipWhite = true;
        } else {
          text += "*/";
        }
      } else {
        text += c;
      }
    }
    if (depth > 0) {
      s.SkipWhite = true;
      return SetParseError(s, "Comment not closed");
    }
    AddCodePos(CodeComment);  // at the end of what came before, white space included
    CurrentPos = s.Tell();
    SkipWhiteSpace(s);
  }
}

namespace {

// Where the number reader stands in a literal.
enum class TNumberState {
  Start,
  Integer,         // integer digits
  Fraction,        // fraction digits, after the point
  ExponentLetter,  // right after the exponent letter
  ExponentSign,    // right after the exponent's sign
  Exponent,        // exponent digits
  LeadingZero,     // after a leading 0, which may begin a hexadecimal or binary literal
  Hex,             // hexadecimal digits, after the x
  Binary,          // binary digits, after the b
};

}  // namespace

TConstOperand* TParserBase::ScanNumber(TTextCursor& s) {
  using enum TNumberState;
  const int start = s.Tell();
  TNumberState state = Start;
  bool valid = false;
  bool stop = false;
  for (;;) {
    if (s.Peek() == ' ') break;  // a blank ends a number even right after its exponent letter
    if (stop || s.AtEnd()) break;
    const int c = s.Peek();
    if (c == TTextCursor::kEnd) break;
    const bool digit = platform::IsDigit(c);
    switch (state) {
      case Start:
        if (c == '0') {
          valid = true;
          state = LeadingZero;
        } else if (digit) {
          valid = true;
          state = Integer;
        } else if (c == '.') {
          state = Fraction;
        } else {
          stop = true;
        }
        break;
      case Integer:
        if (digit) {
          valid = true;
        } else if (c == '.') {
          state = Fraction;
        } else if (c == 'e' || c == 'E') {
          state = ExponentLetter;
        } else {
          stop = true;
        }
        break;
      case Fraction:
        if (digit) {
          valid = true;
        } else if (c == 'e' || c == 'E') {
          state = ExponentLetter;
        } else {
          stop = true;
        }
        break;
      case ExponentLetter:
        if (c == '+' || c == '-') {
          state = ExponentSign;
        } else if (digit) {
          state = Exponent;
        } else {
          valid = false;
          stop = true;
        }
        break;
      case ExponentSign:
        if (digit) {
          state = Exponent;
        } else {
          valid = false;
          stop = true;
        }
        break;
      case Exponent:
        if (!digit) stop = true;
        break;
      case LeadingZero:
        if (digit) {
          valid = true;
        } else if (c == '.') {
          state = Fraction;
        } else if (c == 'b' || c == 'B') {
          valid = false;
          state = Binary;
        } else if (c == 'e' || c == 'E') {
          state = ExponentLetter;
        } else if (c == 'x' || c == 'X') {
          valid = false;
          state = Hex;
        } else {
          stop = true;
        }
        break;
      case Hex:
        if (platform::IsHexDigit(c)) {
          valid = true;
        } else {
          stop = true;
        }
        break;
      case Binary:
        if (c == '0' || c == '1') {
          valid = true;
        } else {
          stop = true;
        }
        break;
    }
    if (stop) break;
    s.Ignore();
  }
  if (!valid) return nullptr;
  const std::string_view text = s.Since(start);
  // From the third character on, the text gives a signed 32-bit pattern; more than 32 bits are
  // refused. Hexadecimal is read as "%x" reads it, so "000x1F" is 31 and "00x1F" is 0.
  if (state == Hex) {
    if (text.size() > 2 + 8) return nullptr;
    return new TConstOperand(platform::ReadHex(std::string_view(text).substr(2)),
                             TConstOperand::kHex);
  }
  if (state == Binary) {
    if (text.size() > 2 + 32) return nullptr;
    uint32_t bits = 0;
    for (size_t i = 2; i < text.size(); ++i) bits = bits << 1 | (text[i] == '1');
    return new TConstOperand(static_cast<int32_t>(bits), TConstOperand::kBinary);
  }
  // Up to 15 digits and nothing else is a whole number that a double holds exactly: most literals
  // of a program, read here without the general conversion.
  if ((state == Integer || state == LeadingZero) && text.size() <= 15) {
    uint64_t whole = 0;
    for (char digit : text) whole = whole * 10 + static_cast<uint64_t>(digit - '0');
    return new TConstOperand(static_cast<double>(whole), TConstOperand::kDecimal);
  }
  return new TConstOperand(platform::TextToNumber(text), TConstOperand::kDecimal);
}

TOperandBase* TParserBase::ScanOperand(TTextCursor& s) {
  SkipWhiteSpace(s);
  const int c = s.Peek();
  if (c == '\'' || c == '"') {
    const char quote = static_cast<char>(c);
    s.Ignore();
    s.SkipWhite = false;
    std::string text;
    bool complete = false;
    char ch = 0;
    while (!s.AtEnd()) {
      if (s.Peek() == quote) {
        s.Ignore();
        if (s.Peek() != quote) {
          complete = true;
          break;
        }
        text += quote;  // a doubled quote stands for one
        s.Ignore();
      } else {
        s.Get(ch);
        text += ch;
      }
    }
    s.SkipWhite = true;
    if (!complete) return nullptr;
    if (quote == '\'') return new TConstOperand(text);
    return new TOperand(text);
  }
  if (c == '.' || platform::IsDigit(c)) return ScanNumber(s);
  const int start = s.Tell();
  size_t length = 0;
  while (length <= kMaxNameLength && !s.AtEnd()) {
    if (!IsNameChar(s.Peek())) break;
    ++length;
    s.Ignore();
  }
  if (length == 0 || length > kMaxNameLength) return nullptr;
  return new TOperand(std::string(s.Since(start)));
}

bool TParserBase::MatchTwoCharOperator(TTextCursor& s, char& code) {
  const TOperatorPair pair = kOperatorPairs[static_cast<unsigned char>(code)];
  if (pair.Second == 0 || s.Peek() != pair.Second) return false;
  s.Ignore();
  code = pair.Code;
  return true;
}

}  // namespace TolvoParser
