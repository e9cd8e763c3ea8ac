// The pattern matcher of `match`: a small regular-expression dialect of single-character
// elements (literal, '.', class, escape) with '*', '+', '?', a leading '^' and a trailing '$'.
//
// Matching: start positions 0 .. n-1 are tried in order and the first one at which the whole
// pattern matches wins. '*' and '+' are greedy and give back one repetition at a time; '?' never
// gives back. The end of the text counts as one more character of code 0, which '.' and classes
// holding code 0 match ('*' and '+' never take it); nothing lies beyond it. '$' matches before a
// line feed or at the end. A match of no characters at position 0 is reported with length 1.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace TolvoParser {

struct MatchResult {
  long position = -1;  // -1: no match
  long length = 0;     // may reach one past the end of the text (the end character)
};

class MatchPattern {
 public:
  // The pattern ends at its first line feed or zero byte. A refused pattern matches nothing:
  // an empty one, one that begins with a repetition, a repetition after a leading '^' or after
  // another repetition, an unterminated class.
  explicit MatchPattern(std::string_view pattern);

  bool Valid() const { return valid_; }
  // The leftmost match in text (which ends at its first zero byte).
  MatchResult Search(std::string_view text) const;

 private:
  enum class Kind { Begin, End, Consume };
  enum class Repeat {
    Once,        // exactly one character, the end character included
    OnceNotEnd,  // the mandatory first repetition of '+'
    Many,        // '*', and the rest of '+'
    Optional,    // '?': taken when it matches, never given back
  };
  struct Element {
    Kind kind = Kind::Consume;
    Repeat repeat = Repeat::Once;
    std::bitset<256> set;  // the character codes it matches; code 0 is the end of the text
  };

  bool Compile(std::string_view pattern);

  std::vector<Element> elements_;
  bool anchored_ = false;
  bool valid_ = false;
};

// What `match` returns: the matched part of text (a view into it), cut at its end; empty when
// nothing matched or the match has length 0 (both texts end at their first zero byte).
std::string_view MatchText(std::string_view text, std::string_view pattern);

}  // namespace TolvoParser
