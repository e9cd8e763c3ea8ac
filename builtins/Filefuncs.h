// The file built-ins: whole texts written, appended and read as bytes, a test whether a file
// exists, and arrays kept as text matrices (columns separated by TAB, one row per CR LF line, the
// array running down the first column, then the second, ...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/Builtin.h"

namespace TolvoParser {

// One number of a text matrix as it is read, before the matrix's size is known.
struct TMatrixEntry {
  double value;
  int32_t column;  // position within its line, from 0
};

// The numbers of a text matrix in file order. Lines holds the number of lines (1 when there is no
// number) and Columns the most numbers on one line.
struct TTextMatrix {
  std::vector<TMatrixEntry> Entries;
  int64_t Lines = 1;
  int64_t Columns = 0;
  bool TooLarge = false;  // more numbers than an array can hold; Entries is then incomplete
};

// Reads the numbers of a text matrix. A number is a maximal run of the characters 0-9 + - . e E
// read as its longest numeric prefix; everything else separates. A CR between two numbers starts
// a new line (once, however many lie between); a LF alone never does.
TTextMatrix ParseTextMatrix(std::string_view text);

// A value as writematrix writes it: 10 significant digits in the shortest of the fixed and the
// exponent form, trailing zeros dropped.
std::string FormatMatrixValue(double value);

// readmatrix(arr[];fname): the file's text matrix into arr[], column after column; the number
// of lines.
class TMatrixReader : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// writematrix(file;data[];cols): data[] as a text matrix of cols columns; always 0.
class TMatrixWriter : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// fileappend(fname;s): the bytes of s at the end of the file, created when missing.
class TFileAppend : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// filewrite(fname;s): the file created or emptied, then the bytes of s.
class TFileWrite : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// fileexists(fname): 1 when fname names an existing file that is not a folder, else 0.
class TFileExists : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// fileread(fname): the whole file as a text, byte for byte.
class TFileRead : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

}  // namespace TolvoParser
