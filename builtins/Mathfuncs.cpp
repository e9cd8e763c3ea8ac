/*
 * Computes the numeric built-ins, nearly all as a Calc that reads its operands through Arg or
 * IntArg and returns a double. TSqrt overrides Evaluate instead, since reporting an error takes
 * the TCalcInfo that Calc is not passed. The one state kept here between calls is the generator in
 * NextRandom.
 */
#include "builtins/Mathfuncs.h"

#include <cmath>
#include <numbers>

namespace TolvoParser {

namespace {

// Bit operations work on the 32-bit pattern and give it back as a signed integer.
uint32_t Pattern(int32_t v) { return static_cast<uint32_t>(v); }
double Signed(uint32_t bits) { return static_cast<int32_t>(bits); }

// Magnitudes below 2^-1026 count as zero for mod.
bool NegligibleOrZero(double x) { return std::fabs(x) < std::ldexp(1.0, -1026); }

}  // namespace

// The mask keeps the count in 0 to 31, as shifting 32 bits by more is undefined: a count of 33
// shifts by 1.
double TLogShl::Calc() { return Signed(Pattern(IntArg(0)) << (IntArg(1) & 31)); }
// Zeros enter from the left even for negative values: -1 shifted by 1 gives 2147483647.
double TLogShr::Calc() { return Signed(Pattern(IntArg(0)) >> (IntArg(1) & 31)); }
double TLogAnd::Calc() { return Signed(Pattern(IntArg(0)) & Pattern(IntArg(1))); }
double TLogOr::Calc() { return Signed(Pattern(IntArg(0)) | Pattern(IntArg(1))); }
double TLogXor::Calc() { return Signed(Pattern(IntArg(0)) ^ Pattern(IntArg(1))); }

double TPi::Calc() { return std::numbers::pi; }

double TSin::Calc() { return std::sin(Arg(0)); }
double TCos::Calc() { return std::cos(Arg(0)); }
double TTan::Calc() { return std::tan(Arg(0)); }
double TSinh::Calc() { return std::sinh(Arg(0)); }
double TCosh::Calc() { return std::cosh(Arg(0)); }
double TTanh::Calc() { return std::tanh(Arg(0)); }
double TAsin::Calc() { return std::asin(Arg(0)); }
double TAcos::Calc() { return std::acos(Arg(0)); }
double TAtan::Calc() { return std::atan(Arg(0)); }
double TAtan2::Calc() { return std::atan2(Arg(0), Arg(1)); }
double TExpFunc::Calc() { return std::exp(Arg(0)); }
double TLogFunc::Calc() { return std::log(Arg(0)); }
double TAbsFunc::Calc() { return std::fabs(Arg(0)); }
double TFloor::Calc() { return std::floor(Arg(0)); }
double TCeil::Calc() { return std::ceil(Arg(0)); }

// NaN fails both comparisons and gives 0.
double TSigFunc::Calc() {
  const double a = Arg(0);
  if (a > 0) return 1;
  if (a < 0) return -1;
  return 0;
}

double ModRemainder(double a, double b) {
  if (b == 0 || NegligibleOrZero(b)) return 0;
  if (!std::isfinite(b)) return a;
  if (a == 0 || NegligibleOrZero(a) || !std::isfinite(a)) return 0;
  // The result takes the sign of a: -7 and 3 give -1.
  return std::fmod(a, b);
}

double TModFunc::Calc() { return ModRemainder(Arg(0), Arg(1)); }

void TSqrt::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  // The argument is read even after it failed: the stale value decides, as for Calc.
  const double x = Arg(0);
  if (x >= 0) {
    result->SetNumber(std::sqrt(x));
  } else {
    info->SetError("Sqrt: negative argument not allowed");
  }
}

uint32_t NextRandom() {
  thread_local uint32_t state = 1;
  // Unsigned arithmetic wraps modulo 2^32; the first call makes the state 22695478 and returns
  // 346.
  state = state * 22695477u + 1u;
  return (state >> 16) & 32767u;
}

// Both ends, 0 and 1, can occur.
double TRandom::Calc() { return NextRandom() / 32767.0; }

}  // namespace TolvoParser
