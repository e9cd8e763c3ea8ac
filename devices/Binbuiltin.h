// What the device built-ins that move a byte array share (commreadbin and commwritebin,
// gpibreadbin and gpibwritebin, tcpreadbin and tcpsendbin, udpreceivebin and udpsendbin):
// argument 1 is an array named as a variable (a[]) whose elements are the bytes, and every call
// starts with the same prologue.
#pragma once

#include "builtins/Argnodes.h"

namespace TolvoParser {

// Which way the bytes go: a received array is written by the call.
enum class TBytesWay { Sent, Received };

// When a call tests its array argument: before its arguments run, or (TCP) after them.
enum class TArrayCheck { First, AfterArguments };

template <class Base, TBytesWay Way>
class TBinBuiltin : public Base {
 public:
  // The parser refuses any other form of the array argument.
  bool CheckArgs() override {
    if (!IsArrayVariable(this->Args[1])) return false;
    if constexpr (Way == TBytesWay::Received) MarkTarget(this->Args[1]);
    return true;
  }

 protected:
  // The prologue: the arguments run with the result 0, and a tree built without the parser may
  // still hold another form of the array, which fails with notArray. False when the call must
  // stop there.
  bool EvaluateBinArgs(TCalcInfo* info, TReturnValue* result, const char* notArray,
                       TArrayCheck when = TArrayCheck::First) {
    const bool isArray = IsArrayVariable(this->Args[1]);
    if (!isArray && when == TArrayCheck::First) return Refuse(info, notArray);
    this->EvaluateArgs(info);
    result->SetNumber(0);
    if (RunStopped(info)) return false;
    return isArray || Refuse(info, notArray);
  }

 private:
  static bool Refuse(TCalcInfo* info, const char* message) {
    info->SetError(message);
    return false;
  }
};

}  // namespace TolvoParser
