// Built-ins that steer evaluation: loops, the conditional, definitions and their tests, number, not
// and sleep.
#pragma once

#include "builtins/Builtin.h"

namespace TolvoParser {

// for(init;cond;incr;expr)
class TFor : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  // The body's last value is the loop's value; start and step give none.
  bool DropsArgValue(int i) override { return i == 0 || i == 2 || (i == 3 && ValueUnused); }
};

// foreach(x;arr[];expr): x takes each index of arr in turn.
class TForEach : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool DropsArgValue(int i) override { return i == 2 && ValueUnused; }
  bool CheckArgs() override;
};

class TNumber : public TBuiltin<1> {
 public:
  double Calc() override;
};

// if(cond;then;else): exactly one branch is evaluated.
class TIf : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool DropsArgValue(int i) override { return i > 0 && ValueUnused; }
};

// while(cond;expr)
class TWhile : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool DropsArgValue(int i) override { return i == 1 && ValueUnused; }
};

// The parser takes a lower-case define itself; any other spelling reaches this node, which only
// evaluates its arguments and yields 0.
class TDefine : public TBuiltin<2> {};

// defined(var): whether a variable has a value, without evaluating it.
class TDefined : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TNot : public TBuiltin<1> {
 public:
  double Calc() override;
};

// sleep(ms): blocks the calculating thread; a break takes effect after the wait.
class TSleep : public TBuiltin<1> {
 public:
  double Calc() override;
};

}  // namespace TolvoParser
