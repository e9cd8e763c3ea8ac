// Conversions between the windows' QString and the language's Windows-1252 bytes: every text that
// passes between a program and a widget, and the editors' text as the parser reads it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Bytes to text; every byte is one QChar, so byte offsets and QString indexes agree.
QString FromAnsi(std::string_view bytes);

// Text to bytes, one byte per UTF-16 unit (a character Windows-1252 cannot hold becomes '?'),
// so that QString indexes and byte offsets agree: used for parsing.
std::string ToAnsiPositional(const QString& text);

// Text to bytes, one byte per character ('?' for those Windows-1252 cannot hold): used for
// files. lost receives each character that could not be kept, once.
std::string ToAnsi(const QString& text, QString* lost = nullptr);
