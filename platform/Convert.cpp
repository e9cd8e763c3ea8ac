/*
 * Converts between numbers, bit patterns and text, and between Windows-1252 bytes and UTF-8,
 * without consulting the locale. Number reading scans the text by hand to find where the number
 * ends, then has from_chars work out the value; OutOfRange steps in when from_chars reports that
 * the result is out of range. The strict reader and the 17-digit writer both build on that one
 * scan. The two code page directions share the kHighControls table, indexed one way and searched
 * the other. Nothing here keeps state between calls.
 */
#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// The value of a scanned decimal number that from_chars found out of range: the C conversion
// gives an infinity on overflow and zero on underflow, so decide which by the decimal magnitude.
double OutOfRange(std::string_view mantissa, long exponent) {
  long position = 0;  // decimal exponent of the first nonzero digit, before the written one
  long zerosAfterPoint = 0;
  bool seenPoint = false;
  bool found = false;
  for (char c : mantissa) {
    if (c == '.') {
      seenPoint = true;
      if (found) break;
    } else if (found) {
      ++position;  // one more integer digit after the first nonzero one
    } else if (c != '0') {
      found = true;
      // Below one, the zeros after the point decide: 0.001 has two before its 1, so position is
      // -3, as in 1e-3.
      if (seenPoint) {
        position = -(zerosAfterPoint + 1);
        break;
      }
    } else if (seenPoint) {
      ++zerosAfterPoint;
    }
  }
  // The written exponent alone can mislead, so the position corrects it: 0.001e400 gives 400 - 3 =
  // 397 and infinity, 123.4e-400 gives -400 + 2 = -398 and zero.
  return exponent + position > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

std::string Format(double v, int precision) {
  // The sign bit is read directly because comparing a NaN with 0 is false whatever its sign.
  if (std::isnan(v)) return std::signbit(v) ? "-NAN" : "+NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "+INF";
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, precision);
  return std::string(buffer, r.ptr);
}

// Characters of the bytes 0x80 to 0x9F. The five bytes without a character keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // The euro sign 0x20AC splits into 2, 0x02 and 0x2C, giving the bytes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

int32_t ReadHex(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hexadecimal digit follows; in "0xG" the 0 is the number and
  // the x ends it.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      IsHexDigit(text[i + 2])) {
    i += 2;
  }
  uint32_t value = 0;
  for (; i < text.size() && IsHexDigit(text[i]); ++i) {
    // The shift pushes older digits out at the top, so "123456789" ends as 0x23456789.
    value = (value << 4) | static_cast<uint32_t>(HexDigitValue(text[i]));
  }
  // Negated while unsigned, where wrapping is defined: "-1" becomes 0xFFFFFFFF, returned as -1.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

double TextToNumber(std::string_view s, size_t* used) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // from_chars accepts no plus sign, so its range begins after the sign, which is applied at the
  // end.
  const size_t mantissaStart = i;
  size_t digits = 0;
  while (i < n && IsDigit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    size_t j = i + 1;
    while (j < n && IsDigit(s[j])) ++j, ++digits;
    // The point needs a digit on at least one side: "5." and ".5" are consumed whole, a lone "."
    // is no number.
    if (digits > 0) i = j;
  }
  if (digits == 0) {
    if (used) *used = 0;
    return 0.0;
  }
  const size_t mantissaEnd = i;
  long exponent = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < n && (s[j] == '+' || s[j] == '-')) negativeExponent = s[j++] == '-';
    const size_t exponentDigits = j;
    while (j < n && IsDigit(s[j])) {
      if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');  // far beyond any double
      ++j;
    }
    // An e without digits after it is left unread: "1e+" gives 1 and *used is 1.
    if (j > exponentDigits) {
      i = j;
      if (negativeExponent) exponent = -exponent;
    }
  }
  if (used) *used = i;

  double value = 0.0;
  const auto r =
      std::from_chars(s.data() + mantissaStart, s.data() + i, value, std::chars_format::general);
  // from_chars leaves value unchanged in this case, so without the replacement the result would be
  // 0 even on overflow.
  if (r.ec == std::errc::result_out_of_range) {
    value = OutOfRange(s.substr(mantissaStart, mantissaEnd - mantissaStart), exponent);
  }
  // Negating at the end keeps the sign of zero and infinity: "-0" gives negative zero.
  return negative ? -value : value;
}

std::string NumberToText(double v) { return Format(v, 15); }

std::string NumberToText17(double v) {
  std::string text = Format(v, 15);
  // 0.1 reads back from 15 digits and stays "0.1"; 0.1 + 0.2 would read back as 0.3, so it becomes
  // "0.30000000000000004".
  if (!std::isfinite(v) || TextToNumber(text) == v) return text;
  return Format(v, 17);
}

std::string DefaultFloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Negative zero also compares equal to 0, so its sign is dropped here.
  if (v == 0) return "0";
  // Fifteen significant digits: "d.dddddddddddddde+XX".
  char buffer[64];
  // Rounding comes before the choice of layout: 999999999999999.9 becomes 1.00000000000000e+15 and
  // so is written "1E15".
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
  std::string_view text(buffer, r.ptr - buffer);
  std::string sign = text[0] == '-' ? "-" : "";
  if (!sign.empty()) text.remove_prefix(1);
  const size_t e = text.find('e');
  int exponent = 0;
  // A plus is stepped over because from_chars would refuse it; a minus is left for it to read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  if (exponent < -4 || exponent > 14) {
    std::string out = sign + digits[0];
    if (count > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exponent);
  }
  // 0.0001 has exponent -4, which puts three zeros between the point and its digit.
  if (exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;
  // 1200 has the digits "12" and exponent 3, so two zeros fill it up to four places.
  if (count <= exponent + 1) return sign + digits + std::string(exponent + 1 - count, '0');
  // 123.5 has the digits "1235" and exponent 2, so the point goes after the third digit.
  return sign + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
}

bool ReadFloatStrict(std::string_view text, double& value) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  size_t used = 0;
  const double x = TextToNumber(text, &used);
  // Empty text needs its own test, since there used and the size are both 0. "1e400" fails as
  // infinite, while a number too small for a double is accepted as 0.
  if (text.empty() || used != text.size() || !std::isfinite(x)) return false;
  value = x;
  return true;
}

std::string HexText(uint64_t bits, TLetterCase letters) {
  // Sixteen digits hold any 64-bit value; to_chars adds no terminator, so the length comes from
  // r.ptr.
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
  std::string text(buffer, r.ptr);
  if (letters == TLetterCase::Upper) {
    for (char& c : text) {
      // Decimal digits sort below 'a', so only letters change.
      if (c >= 'a') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

std::string BinaryText(uint64_t bits) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, bits, 2);
  return std::string(buffer, r.ptr);
}

char32_t Cp1252ToUnicode(unsigned char c) {
  if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
  return c;
}

int UnicodeToCp1252(char32_t u) {
  // Code points 0x80 to 0x9F are left to the table: 0x81 finds itself there, but 0x80 gives -1,
  // because byte 0x80 is the euro sign.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == u) return 0x80 + i;
  }
  return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound only: byte 0x80 alone grows to three bytes.
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8, bool* lossy) {
  std::string out;
  out.reserve(utf8.size());
  bool lost = false;
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, smallest = 0x10000;
    }
    // A malformed sequence becomes one '?' for the lead byte and the continuation bytes after it.
    size_t k = 1;
    while (length > 0 && k < length && i + k < n &&
           (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      ++k;
    }
    // The comparison with smallest rejects overlong forms: C0 80 decodes to 0, which is below
    // 0x80. A stray continuation byte has length 0 and fails at once.
    const bool valid = length > 0 && k == length && cp >= smallest && cp <= 0x10FFFF &&
                       !(cp >= 0xD800 && cp <= 0xDFFF);
    const int byte = valid ? UnicodeToCp1252(cp) : -1;
    if (byte < 0) {
      out += '?';
      lost = true;
    } else {
      out += static_cast<char>(byte);
    }
    // Only the bytes taken are skipped, so E2 41 gives "?A". k is at least 1, which keeps the loop
    // moving.
    i += k;
  }
  if (lossy) *lossy = lost;
  return out;
}

}  // namespace platform
