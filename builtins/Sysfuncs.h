// The system built-ins: external commands, the time since start-up and the temporary folder.
#pragma once

#include "builtins/Builtin.h"

namespace TolvoParser {

// execute(cmd;input): runs cmd without a shell with input on its standard input; the text it
// wrote to standard output and standard error.
class TExecute : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// gettime(): milliseconds since the built-ins were registered, wrapping after 2^32.
class TCurTime : public TBuiltin<0> {
 public:
  double Calc() override;
};

// gettemppath(): the folder for temporary files, ending with '/'.
class TGetTempPath : public TBuiltin<0> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  double Calc() override { return 0.0; }
};

}  // namespace TolvoParser
