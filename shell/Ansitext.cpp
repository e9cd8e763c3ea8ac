/*
 * Converts between QString and one-byte text through the platform's code page functions, writing
 * '?' for what has no byte; the two ways back count per UTF-16 unit or per code point.
 */
#include "shell/Ansitext.h"

#include <QList>

#include "platform/Convert.h"

QString FromAnsi(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char c : bytes) out += QChar(static_cast<char16_t>(platform::Cp1252ToUnicode(c)));
  return out;
}

std::string ToAnsiPositional(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      out += static_cast<char>(ch.unicode());
      continue;
    }
    int b = ch.isSurrogate() ? -1 : platform::UnicodeToCp1252(ch.unicode());
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string ToAnsi(const QString& text, QString* lost) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (char32_t u : text.toUcs4()) {
    int b = u < 0x80 ? static_cast<int>(u) : platform::UnicodeToCp1252(u);
    if (b >= 0) {
      out += static_cast<char>(b);
      continue;
    }
    out += '?';
    if (lost != nullptr) {
      QString ch = QString::fromUcs4(&u, 1);
      // Ω used twice is listed once.
      if (!lost->contains(ch)) *lost += ch;
    }
  }
  return out;
}
