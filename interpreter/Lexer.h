// The read cursor over a program text that the lexer and the expression parser work on.
#pragma once

#include <string_view>

#include "platform/Convert.h"

namespace TolvoParser {

// A cursor with the few stream operations the parser needs. It keeps an end state (set when a
// look or read finds no character, cleared by stepping back) and a failed state (set only when a
// read finds no character). Unlike a C++ stream, its position at the mere end state is the text
// length: error positions and colouring records rely on that.
class TTextCursor {
 public:
  static constexpr int kEnd = -1;

  explicit TTextCursor(std::string_view text) : Text(text) {}

  // While set, Get skips white space first. The lexer clears it inside comments and quotes.
  bool SkipWhite = true;
  // How deeply the expressions being read are nested; shared by the body parsers of definitions,
  // which read the same text.
  int Depth = 0;

  // The next character (0..255) without consuming it, or kEnd (which sets the end state).
  int Peek() {
    if (Failed) return kEnd;
    if (Pos >= Text.size()) {
      AtEndState = true;
      return kEnd;
    }
    return static_cast<unsigned char>(Text[Pos]);
  }
  // Reads one character into c, skipping white space first while SkipWhite is set. When none is
  // left, the cursor is at its end and failed, c is unchanged and the result is false.
  bool Get(char& c);
  // Consumes one character (sets the end state when there is none).
  void Ignore() {
    if (Peek() != kEnd) ++Pos;
  }
  // Steps over blanks, tabs and line ends; at the end of the text the cursor is in its end state,
  // as after a Peek there.
  void SkipSpaces() {
    if (Failed) return;
    while (Pos < Text.size() && platform::IsSpace(static_cast<unsigned char>(Text[Pos]))) ++Pos;
    if (Pos >= Text.size()) AtEndState = true;
  }
  // The text from position from (a Tell) up to the cursor.
  std::string_view Since(int from) const { return Text.substr(from, Pos - from); }
  // Steps one character back and leaves the end state.
  void Unget() {
    if (Failed || Pos == 0) return;
    AtEndState = false;
    --Pos;
  }
  // Characters consumed since the start, or -1 once failed.
  int Tell() const { return Failed ? -1 : static_cast<int>(Pos); }
  bool AtEnd() const { return AtEndState; }
  bool HasFailed() const { return Failed; }

 private:
  std::string_view Text;
  size_t Pos = 0;
  bool AtEndState = false;
  bool Failed = false;
};

// A character of an unquoted name: a letter, a digit, '.', '$' or '_' (a name does not begin with
// a digit or '.', which begin numbers).
constexpr bool IsNameChar(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '$' || c == '_';
}
// The longest unquoted name.
constexpr int kMaxNameLength = 49;

}  // namespace TolvoParser
