// Feeds fuzzed patterns and texts to the pattern engine of `match`: the first line of the input
// is the pattern, the rest the text. A match must lie within the text (its end character
// included), an anchored pattern may match only at the start, and `match` must return exactly
// the matched part of the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "builtins/Match.h"

using namespace TolvoParser;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view pattern, std::string_view text) {
  std::fprintf(stderr, "%s\n--- pattern\n%.*s\n--- text\n%.*s\n", what,
               static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(text.size()),
               text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  const std::string_view pattern = input.substr(0, lineEnd);
  const std::string_view text =
      lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
  const std::string_view searched = text.substr(0, text.find('\0'));
  const long n = static_cast<long>(searched.size());

  const MatchPattern compiled(pattern);
  const MatchResult r = compiled.Search(text);
  if (r.position == -1) {
    if (r.length != 0) Fail("no match with a length", pattern, text);
  } else {
    if (!compiled.Valid()) Fail("a refused pattern matched", pattern, text);
    if (r.position < 0 || r.position >= n || r.length < 0 || r.position + r.length > n + 1) {
      Fail("match outside the text", pattern, text);
    }
    if (pattern.starts_with('^') && r.position != 0) Fail("anchored match not at 0", pattern, text);
  }

  const std::string matched(MatchText(text, pattern));
  const std::string expected =
      r.position < 0 || r.length <= 0
          ? std::string()
          : std::string(searched.substr(static_cast<size_t>(r.position),
                                        static_cast<size_t>(r.length)));
  if (matched != expected) Fail("match returns other text than the match", pattern, text);
  return 0;
}
