// Numeric built-ins: 32-bit bit operations, pi, trigonometry, exp/log, sign, mod, sqrt, random,
// floor and ceil.
#pragma once

#include <cstdint>

#include "builtins/Builtin.h"

namespace TolvoParser {

class TLogShl : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TLogShr : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TLogAnd : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TLogOr : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TLogXor : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TPi : public TBuiltin<0> {
 public:
  double Calc() override;
};
class TSin : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TCos : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TTan : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TSinh : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TCosh : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TTanh : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TAsin : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TAcos : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TAtan : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TAtan2 : public TBuiltin<2> {
 public:
  double Calc() override;
};
class TExpFunc : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TLogFunc : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TAbsFunc : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TSigFunc : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TModFunc : public TBuiltin<2> {
 public:
  double Calc() override;
};
// Evaluates like the others, then reports a negative (or NaN) argument as an error.
class TSqrt : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};
class TRandom : public TBuiltin<0> {
 public:
  double Calc() override;
};
class TFloor : public TBuiltin<1> {
 public:
  double Calc() override;
};
class TCeil : public TBuiltin<1> {
 public:
  double Calc() override;
};

// The remainder rule of mod, with its cases for zero, tiny, infinite and NaN operands.
double ModRemainder(double a, double b);

// The next value of the calling thread's generator of random(), from 0 to 32767. Every thread
// starts with the same never-seeded state; it is never reset while the thread lives.
uint32_t NextRandom();

}  // namespace TolvoParser
