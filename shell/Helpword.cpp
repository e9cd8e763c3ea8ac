/*
 * Walks back from the caret to the word's first letter, then reads forward, even past the caret.
 */
#include "shell/Helpword.h"

#include <algorithm>

namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

std::optional<std::string> FindHelpWord(std::string_view text, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  int from = std::max(0, caret - 20);
  std::string_view window = text.substr(from, 40);
  // 1-based like the window's characters: character i is the one just before the caret.
  int i = std::min(caret - from, static_cast<int>(window.size()));
  if (i < 1) return std::nullopt;
  auto at = [&](int k) { return window[k - 1]; };
  if (i >= 2 && at(i) == '(') --i;
  while (IsLetter(at(i)) && i > 1) --i;
  // The walk may stop on a non-letter: in "2+sin(" with caret 6 it ends at '+', so i moves from 2
  // to 3.
  if (!IsLetter(at(i))) ++i;
  std::string name;
  for (int k = i; k <= static_cast<int>(window.size()) && IsLetter(at(k)); ++k) name += at(k);
  return name;
}
