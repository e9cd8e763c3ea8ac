#include "builtins/Match.h"

#include <algorithm>
#include <optional>

#include "platform/Convert.h"

namespace TolvoParser {

namespace {

std::string_view UpToZero(std::string_view s) { return s.substr(0, s.find('\0')); }

bool IsRepetition(char c) { return c == '*' || c == '+' || c == '?'; }

// Reads one character of the pattern at i, resolving an escape; advances i.
unsigned char ReadCharacter(std::string_view p, size_t& i) {
  const char c = p[i++];
  if (c != '\\') return static_cast<unsigned char>(c);
  if (i >= p.size()) return '\\';  // a lone backslash at the end stands for itself
  const char e = p[i++];
  switch (e) {
    case 'b':
    case 'B':
      return 8;
    case 'f':
    case 'F':
      return 12;
    case 'n':
    case 'N':
      return 10;
    case 'r':
    case 'R':
      return 13;
    case 's':
    case 'S':
      return 32;
    case 't':
    case 'T':
      return 9;
    case 'e':
    case 'E':
      return 27;
    default:
      break;
  }
  if (e >= '0' && e <= '7') {
    unsigned code = static_cast<unsigned>(e - '0');
    for (int digits = 1; digits < 3 && i < p.size() && p[i] >= '0' && p[i] <= '7'; ++digits) {
      code = code * 8 + static_cast<unsigned>(p[i++] - '0');
    }
    return static_cast<unsigned char>(code & 0xFF);
  }
  if ((e == 'x' || e == 'X') && i < p.size() && platform::IsHexDigit(p[i])) {
    unsigned code = 0;
    for (int digits = 0; digits < 3 && i < p.size() && platform::IsHexDigit(p[i]); ++digits) {
      code = code * 16 + static_cast<unsigned>(platform::HexDigitValue(p[i++]));
    }
    return static_cast<unsigned char>(code & 0xFF);
  }
  return static_cast<unsigned char>(e);
}

// Reads a class after its '['; advances i past the closing ']'. Empty when it is not closed.
std::optional<std::bitset<256>> ReadClass(std::string_view p, size_t& i) {
  std::bitset<256> set;
  bool negated = false;
  if (i < p.size() && p[i] == '^') {
    negated = true;
    ++i;
  }
  bool first = true;
  while (i < p.size() && p[i] != ']') {
    unsigned char low;
    if (first && p[i] == '-') {
      low = '-';
      ++i;
    } else {
      low = ReadCharacter(p, i);
    }
    first = false;
    unsigned char high = low;
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      ++i;
      high = ReadCharacter(p, i);
    }
    for (unsigned c = low; c <= high; ++c) set.set(c);  // a falling range adds nothing
  }
  if (i >= p.size()) return std::nullopt;
  ++i;
  if (negated) set.flip();
  return set;
}

}  // namespace

MatchPattern::MatchPattern(std::string_view pattern) {
  valid_ = Compile(pattern);
  if (!valid_) elements_.clear();
}

bool MatchPattern::Compile(std::string_view pattern) {
  std::string_view p = UpToZero(pattern);
  p = p.substr(0, p.find('\n'));
  if (p.empty() || IsRepetition(p[0])) return false;

  size_t i = 0;
  if (p[0] == '^') {
    anchored_ = true;
    elements_.push_back({Kind::Begin, Repeat::Once, {}});
    i = 1;
    if (i < p.size() && IsRepetition(p[i])) return false;
  }
  bool repeated = false;  // the last element already carries a repetition
  while (i < p.size()) {
    const char c = p[i];
    if (c == '$' && i + 1 == p.size()) {
      elements_.push_back({Kind::End, Repeat::Once, {}});
      ++i;
      continue;
    }
    if (IsRepetition(c)) {
      if (repeated || elements_.empty() || elements_.back().kind != Kind::Consume) return false;
      ++i;
      repeated = true;
      Element& last = elements_.back();
      if (c == '*') {
        last.repeat = Repeat::Many;
      } else if (c == '?') {
        last.repeat = Repeat::Optional;
      } else {
        // x+ is x (never the end character) followed by x*: the same tries in the same order.
        last.repeat = Repeat::OnceNotEnd;
        Element rest = last;
        rest.repeat = Repeat::Many;
        elements_.push_back(rest);
      }
      continue;
    }
    Element element;
    if (c == '.') {
      element.set.set();
      element.set.reset('\n');
      ++i;
    } else if (c == '[') {
      ++i;
      std::optional<std::bitset<256>> set = ReadClass(p, i);
      if (!set) return false;
      element.set = *set;
    } else {
      element.set.set(ReadCharacter(p, i));
    }
    elements_.push_back(element);
    repeated = false;
  }
  return true;
}

// Runs all alternatives in step over the text, ordered by priority (earlier start first, then
// the order in which backtracking would try them), so that the first match found by a
// backtracking matcher is found in time proportional to text length times pattern length.
MatchResult MatchPattern::Search(std::string_view fullText) const {
  const std::string_view text = UpToZero(fullText);
  const long n = static_cast<long>(text.size());
  if (!valid_ || n == 0) return {};

  const int accept = static_cast<int>(elements_.size());
  struct Thread {
    int state;
    long start;
  };
  std::vector<Thread> current, next;
  std::vector<long> mark(elements_.size() + 1, -1);  // position at which a state was last listed

  // The code of the character at pos: the text, then the end character 0, then nothing (-1).
  auto charAt = [&](long pos) -> int {
    if (pos < n) return static_cast<unsigned char>(text[pos]);
    return pos == n ? 0 : -1;
  };

  // Lists the thread at state and what follows from it without consuming, highest priority first.
  auto add = [&](std::vector<Thread>& list, int state, long start, long pos) {
    const int c = charAt(pos);
    for (;;) {
      if (mark[state] == pos) return;
      mark[state] = pos;
      if (state == accept) {
        list.push_back({state, start});
        return;
      }
      const Element& e = elements_[state];
      const bool matches = c >= 0 && e.set.test(static_cast<size_t>(c));
      switch (e.kind) {
        case Kind::Begin:
          if (pos != 0) return;
          break;
        case Kind::End:
          if (pos != n && c != '\n') return;
          break;
        case Kind::Consume:
          switch (e.repeat) {
            case Repeat::Once:
              if (matches) list.push_back({state, start});
              return;
            case Repeat::OnceNotEnd:
              if (matches && pos < n) list.push_back({state, start});
              return;
            case Repeat::Optional:
              if (matches) {
                list.push_back({state, start});
                return;
              }
              break;
            case Repeat::Many:
              if (matches && pos < n) list.push_back({state, start});
              break;
          }
          break;
      }
      ++state;
    }
  };

  MatchResult result;
  bool found = false;
  for (long pos = 0; pos <= n + 1; ++pos) {
    if (!found && pos < n && (pos == 0 || !anchored_)) add(current, 0, pos, pos);
    if (current.empty()) {
      if (found || pos >= n) break;
      continue;
    }
    for (const Thread& t : current) {
      if (t.state == accept) {
        // Every thread after this one has lower priority.
        found = true;
        result.position = t.start;
        result.length = pos - t.start;
        break;
      }
      // Listed consuming threads match the character at pos.
      const bool loops = elements_[t.state].repeat == Repeat::Many;
      add(next, loops ? t.state : t.state + 1, t.start, pos + 1);
    }
    current.swap(next);
    next.clear();
  }
  if (found && result.length == 0 && result.position == 0) result.length = 1;
  if (!found) return {};
  return result;
}

std::string_view MatchText(std::string_view text, std::string_view pattern) {
  const std::string_view s = UpToZero(text);
  const MatchResult r = MatchPattern(pattern).Search(s);
  if (r.length <= 0 || r.position < 0) return {};
  const size_t pos = static_cast<size_t>(r.position);
  return s.substr(pos, std::min<size_t>(static_cast<size_t>(r.length), s.size() - pos));
}

}  // namespace TolvoParser
