// The one conversion of each kind for the whole program: character classes and hexadecimal digits,
// numbers and text, doubles to integers, bit patterns as text, and Windows-1252 (the byte code of
// the language's texts) to and from Unicode.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---- Character classes ----
// They take a byte as int (0..255, or a signed char) or -1 for no character, and follow the C
// library's classes in the C locale: no byte of 128 or above, nor a negative value, is in any.

// ' ', '\t', '\n', '\v', '\f', '\r'.
constexpr bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr bool IsHexDigit(int c) { return HexDigitValue(c) >= 0; }
// 'A' to 'Z' as 'a' to 'z'; every other value as it is.
constexpr int ToLower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Hexadecimal text as sscanf's "%X" reads it: white space, a sign, an optional "0x" before a
// digit, then the digits. Digits beyond 32 bits keep the low 32 bits; no digits give 0.
int32_t ReadHex(std::string_view text);

// ---- Numbers and text ----

// Leading white space skipped, then the longest decimal prefix
// ([+-] digits [. digits] [e|E [+-] digits]); 0 when there is none. Only '.' is a decimal point;
// no hexadecimal, "inf" or "nan"; independent of the locale. Out of range gives +-infinity or 0
// as the C conversion does. *used = characters consumed (0 when no number).
double TextToNumber(std::string_view s, size_t* used = nullptr);
// 15 significant digits as "%.15g" writes them in the C locale; "+INF", "-INF", "+NAN", "-NAN";
// negative zero gives "-0".
std::string NumberToText(double v);
// The same form, with 17 significant digits when 15 would not read back as the same value.
std::string NumberToText17(double v);
// The windows' own number text (debugger values, array editor): up to 15 significant digits,
// plain for decimal exponents -4 to 14 ("0.0001", "123.5"), else mantissa and exponent ("1E20",
// "1.5E-7"); "NAN", "INF", "-INF".
std::string DefaultFloatText(double v);
// What a user types into those windows: the whole text (blanks around it allowed) must be one
// decimal number that fits a double; false otherwise, and value is left alone.
bool ReadFloatStrict(std::string_view text, double& value);
// Truncates toward zero; NaN and |v| >= 2^63 give 0.
// Inline: conditions and indexes convert on every pass.
inline int64_t DoubleToInt64(double v) {
  constexpr double kTwo63 = 9223372036854775808.0;
  if (!(std::fabs(v) < kTwo63)) return 0;  // NaN too
  return static_cast<int64_t>(v);
}
// The low 32 bits of DoubleToInt64, signed.
inline int32_t DoubleToInt32(double v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(DoubleToInt64(v))));
}

// ---- Bit patterns as text ----
// The digits from the highest non-zero one ("0" for zero): no sign, prefix or padding. The
// width is the argument's: a uint32_t gives the 32-bit forms (a signed value would widen with its
// sign).

enum class TLetterCase { Upper, Lower };
std::string HexText(uint64_t bits, TLetterCase letters = TLetterCase::Upper);
std::string BinaryText(uint64_t bits);

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252; they map to the
// control code points of the same value, so every byte survives a round trip.
char32_t Cp1252ToUnicode(unsigned char c);
int UnicodeToCp1252(char32_t u);  // -1 when not representable
std::string Cp1252ToUtf8(std::string_view bytes);
// '?' for each character (or malformed UTF-8 byte) Windows-1252 cannot hold; *lossy tells
// whether that happened.
std::string Utf8ToCp1252(std::string_view utf8, bool* lossy = nullptr);

}  // namespace platform
