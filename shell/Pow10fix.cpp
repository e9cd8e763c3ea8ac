#include "shell/Pow10fix.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>

namespace {

constexpr int MinExponent = -323;  // 1e-324 rounds to 0
constexpr int MaxExponent = 308;

// Every power read from its decimal text once: from_chars rounds correctly, where repeated
// multiplication or pow() may be off by one unit in the last place.
const std::array<double, MaxExponent - MinExponent + 1>& Powers() {
  static const auto table = [] {
    std::array<double, MaxExponent - MinExponent + 1> t{};
    for (int n = MinExponent; n <= MaxExponent; ++n) {
      std::string text = "1e" + std::to_string(n);
      std::from_chars(text.data(), text.data() + text.size(), t[n - MinExponent]);
    }
    return t;
  }();
  return table;
}

}  // namespace

double Pow10(int n) {
  if (n < MinExponent) return 0.0;
  if (n > MaxExponent) return std::numeric_limits<double>::infinity();
  return Powers()[n - MinExponent];
}
