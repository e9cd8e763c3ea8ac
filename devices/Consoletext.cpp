#include "devices/Consoletext.h"

#include <algorithm>

namespace TolvoParser {

std::string TConsoleText::Output(std::string_view text, bool lineEnd) {
  std::string out;
  if (atLineStart_ || lines_ == 0) {
    // A new last line; a text that is empty so far takes it as its first line.
    if (lines_ > 0) out += '\n';
    ++lines_;
  }
  // Line breaks inside the text make lines of their own.
  lines_ = std::min(lines_ + std::count(text.begin(), text.end(), '\n'), maxLines_);
  out += text;
  atLineStart_ = lineEnd;
  return out;
}

}  // namespace TolvoParser
