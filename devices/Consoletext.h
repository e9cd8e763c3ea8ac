// The console's same-line rule, apart from any window: a print continues the last line, a
// print-line makes the next output start a new line, and a clear empties the text but keeps that
// state. It turns each output into the text to add at the end of the console's plain text
// (lines joined by '\n', no line break after the last line), so a window or a terminal can show
// it, and it keeps the number of lines within a cap, the oldest lines going first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace TolvoParser {

class TConsoleText {
 public:
  // A logging loop must not fill memory: the console keeps the newest lines only.
  static constexpr int64_t kMaxLines = 1000000;

  explicit TConsoleText(int64_t maxLines = kMaxLines) : maxLines_(maxLines) {}

  // The text to add at the end for a print (lineEnd false) or print-line (lineEnd true).
  std::string Output(std::string_view text, bool lineEnd);
  // The text was emptied; the same-line state stays.
  void Clear() { lines_ = 0; }
  // The user edited the text: lines is its count of lines (0 when it is empty).
  void Resync(int64_t lines) { lines_ = lines; }

  bool AtLineStart() const { return atLineStart_; }
  // Lines of the text, at most the cap (an empty text has none; one empty line is one).
  int64_t Lines() const { return lines_; }
  int64_t MaxLines() const { return maxLines_; }

 private:
  int64_t maxLines_;
  int64_t lines_ = 0;
  bool atLineStart_ = true;
};

}  // namespace TolvoParser
