// The pattern matcher of `match`: a table of cases for its own rules, and std::regex as a
// reference on the part of the dialect where both agree.
#include "builtins/Match.h"

#include <gtest/gtest.h>

#include <random>

// GCC 12 with the sanitizers reports uninitialised std::function members inside <regex>'s own
// compiler, a false alarm in the library, not in this file.
#if !defined(__clang__)  // clang has no such warning and warns about the name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>

namespace TolvoParser {
namespace {

using namespace std::string_literals;

struct Case {
  std::string pattern;
  std::string text;
  long position;  // -1: no match
  long length;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const MatchResult r = MatchPattern(c.pattern).Search(c.text);
    EXPECT_EQ(r.position, c.position) << "pattern '" << c.pattern << "' text '" << c.text << "'";
    EXPECT_EQ(r.length, c.length) << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(MatchPattern, LeftmostMatchAndGreedyRepetitions) {
  ExpectCases({
      {"[0-9]+\\s*km", "The length is 120 km and more", 14, 6},
      {"x", "abc", -1, 0},
      {"[0-9]+", "x1y22z", 1, 1},
      {"a*", "aaa", 0, 3},
      {"a*ab", "aaab", 0, 4},  // gives back one repetition
      {"a+a", "aaa", 0, 3},
      {"a*a*a*a", "aa", 0, 2},
      {"b+c", "abbbd", -1, 0},
      {"[a-c]+", "xxbcaz", 2, 3},
      {"a.c", "xabcabc", 1, 3},
  });
}

TEST(MatchPattern, OptionalNeverGivesBack) {
  ExpectCases({
      {"a?ab", "ab", -1, 0},
      {"a?b", "ab", 0, 2},
      {"a?b", "b", 0, 1},
      {"xa?", "xy", 0, 1},
  });
}

TEST(MatchPattern, AnchorsAndLineFeeds) {
  ExpectCases({
      {"^b", "abc", -1, 0},
      {"^a", "abc", 0, 1},
      {"a^b", "a^b", 0, 3},  // ^ later in the pattern is itself
      {"^^", "^a", 0, 1},
      {"^^", "a^", -1, 0},
      {"c$", "abc", 2, 1},
      {"b$", "ab\ncd", 1, 1},  // before a line feed
      {"a$b", "xa$b", 1, 3},   // $ earlier in the pattern is itself
      {"$a", "x$a", 1, 2},
      {"$", "abc", -1, 0},  // the end itself is no start position
      {"$", "a\nb", 1, 0},
      {"x*$", "ab\ncd", 2, 0},  // no characters at a later position: length 0
      {"a.b", "a\nb", -1, 0},   // . is not a line feed
      {".b", "a\nb", -1, 0},
  });
}

TEST(MatchPattern, EmptyMatchAtTheStartCountsAsOneCharacter) {
  ExpectCases({
      {"a*", "xaaa", 0, 1},
      {"x?", "abc", 0, 1},
      {"^", "abc", 0, 1},
      {"a*", "", -1, 0},  // an empty text never matches
      {"^", "", -1, 0},
  });
}

TEST(MatchPattern, TheEndOfTheTextIsACharacterOfCodeZero) {
  ExpectCases({
      {"b.", "ab", 1, 2},      // . takes the end
      {"c[^x]", "abc", 2, 2},  // so does a negated class
      {"c[x]", "abc", -1, 0},
      {"c\\0", "abc", 2, 2},  // and an escape of code 0
      {"b.?", "ab", 1, 2},
      {"b.?$", "ab", -1, 0},  // nothing lies beyond the end
      {"b.*", "ab", 1, 1},    // * never takes the end
      {"b.+", "ab", -1, 0},
      {"[^a]", "abc", 1, 1},
  });
}

TEST(MatchPattern, EscapesAndClasses) {
  ExpectCases({
      {"\\.", "a.b", 1, 1},
      {"\\s", "a\tb c", 3, 1},
      {"\\t", "a\tb c", 1, 1},
      {"\\T", "a\tb", 1, 1},
      {"\\N", "a\nb", 1, 1},
      {"\\n", "a\nb", 1, 1},
      {"\\r\\n", "a\r\nb", 1, 2},
      {"\\b\\f\\e", "x\b\f\x1b", 1, 3},
      {"\\x41", "zA", 1, 1},
      {"\\X4a", "zJ", 1, 1},
      {"\\101", "zA", 1, 1},
      {"\\1010", "zA0", 1, 2},  // at most three octal digits
      {"\\xg", "axgb", 1, 2},   // \x without a digit is x
      {"\\\\", "a\\b", 1, 1},
      {"a\\", "xa\\", 1, 2},  // a lone backslash at the end is itself
      {"\\*", "a*", 1, 1},
      {"\\xE4", "a\xE4", 1, 1},
      {"[\\xE0-\\xFF]", "a\xE4", 1, 1},
      {"[-a]", "x-", 1, 1},
      {"[^-a]", "-ab", 2, 1},
      {"[a-]", "x-", 1, 1},
      {"[]", "abc", -1, 0},
      {"[]*x", "abx", 2, 1},
      {"[^]", "abc", 0, 1},
      {"[\\]]", "a]", 1, 1},
      {"[^a-z]", "abc1", 3, 1},
      {"[z-a]", "az", -1, 0},  // a falling range holds nothing
      {"[\\s]", "a b", 1, 1},
  });
}

TEST(MatchPattern, PatternAndTextEndAtTheirTerminators) {
  ExpectCases({
      {"a\nzzz", "xab", 1, 1},
      {"a\0zzz"s, "xab", 1, 1},
      {"c", "ab\0cd"s, -1, 0},
  });
}

TEST(MatchPattern, RefusedPatternsMatchNothing) {
  for (const std::string& pattern : {""s, "*a"s, "+a"s, "?a"s, "\nabc"s, "a**"s, "a?*"s, "a+?"s,
                                     "a*+"s, "^*"s, "^?"s, "[abc"s, "[^"s, "a[b\\]"s}) {
    const MatchPattern p(pattern);
    EXPECT_FALSE(p.Valid()) << pattern;
    EXPECT_EQ(p.Search("a*+?^[abc]").position, -1) << pattern;
  }
  EXPECT_TRUE(MatchPattern("a*b+c?").Valid());
}

TEST(MatchText, ReturnsTheMatchedPartCutAtTheEnd) {
  struct TextCase {
    std::string text, pattern, result;
  };
  const TextCase cases[] = {
      {"The length is 120 km and more", "[0-9]+\\s*km", "120 km"},
      {"abc", "x", ""},
      {"abc", "^b", ""},
      {"a^b", "a^b", "a^b"},
      {"abc", "c$", "c"},
      {"ab\ncd", "b$", "b"},
      {"x1y22z", "[0-9]+", "1"},
      {"aaa", "a*", "aaa"},
      {"xaaa", "a*", "x"},
      {"ab", "a?ab", ""},
      {"abc", "[^a]", "b"},
      {"a.b", "\\.", "."},
      {"", "a*", ""},
      {"ab", "b.", "b"},
      {"ab\ncd", "x*$", ""},
      {"abc", "**", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(MatchText(c.text, c.pattern), c.result) << c.text << " / " << c.pattern;
  }
}

// Without '?', '.', negated classes and line feeds, and with at least one element that must
// consume a character, the dialect is a subset of ECMAScript with the same leftmost, greedy,
// backtracking semantics.
TEST(MatchPattern, AgreesWithStdRegexOnTheCommonSubset) {
  std::mt19937 gen(1234);
  auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  const char* atoms[] = {"a", "b", "c", "[ab]", "[b-c]"};
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string pattern;
    if (pick(4) == 0) pattern += '^';
    const int elements = 1 + pick(4);
    const int mandatory = pick(elements);
    for (int e = 0; e < elements; ++e) {
      pattern += atoms[pick(5)];
      const int repeat = pick(3);
      if (e != mandatory && repeat == 1) pattern += '*';
      if (repeat == 2) pattern += '+';
    }
    if (pick(4) == 0) pattern += '$';
    std::string text;
    for (int i = pick(12); i > 0; --i) text += static_cast<char>('a' + pick(3));

    std::smatch m;
    const bool found = std::regex_search(text, m, std::regex(pattern));
    const MatchResult r = MatchPattern(pattern).Search(text);
    SCOPED_TRACE("pattern '" + pattern + "' text '" + text + "'");
    ASSERT_EQ(r.position, found ? static_cast<long>(m.position(0)) : -1);
    if (found) {
      EXPECT_EQ(r.length, static_cast<long>(m.length(0)));
    }
    ++compared;
  }
  EXPECT_EQ(compared, 3000);
}

TEST(MatchPattern, NestedRepetitionsOnALongText) {
  // Nested repetitions that would make a backtracking matcher run for ages.
  const std::string text(20000, 'a');
  const MatchResult r = MatchPattern("a*a*a*a*a*a*a*a*b").Search(text);
  EXPECT_EQ(r.position, -1);
  const MatchResult s = MatchPattern("a*a*a*a*a*a*a*a*$").Search(text);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(s.length, 20000);
}

}  // namespace
}  // namespace TolvoParser
