#include "platform/qt/Ansitext.h"

#include <QList>

#include "platform/Convert.h"

QString FromAnsi(std::string_view bytes) {
  // Written by index into a text of its final length: a result text may hold millions of bytes.
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* to = out.data();
  for (unsigned char c : bytes) {
    *to++ = QChar(static_cast<char16_t>(c < 0x80 ? c : platform::Cp1252ToUnicode(c)));
  }
  return out;
}

std::string ToAnsiPositional(const QString& text) {
  // Written by index into a text of its final length: the main window converts the whole page on
  // every key stroke.
  std::string out(static_cast<size_t>(text.size()), '\0');
  const QChar* in = text.constData();
  for (size_t i = 0; i < out.size(); ++i) {
    const char16_t u = in[i].unicode();
    if (u < 0x80) {
      out[i] = static_cast<char>(u);
      continue;
    }
    int b = QChar::isSurrogate(u) ? -1 : platform::UnicodeToCp1252(u);
    out[i] = b < 0 ? '?' : static_cast<char>(b);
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
      if (!lost->contains(ch)) *lost += ch;
    }
  }
  return out;
}
