// The Fourier transform built-ins: fft gives the half spectrum of real data (with optional
// window, padding and frequency axis) split into amplitude, real and imaginary arrays; invfft
// turns such a split half spectrum back into real data.
#pragma once

#include "builtins/Builtin.h"

namespace TolvoParser {

// fft(xdata[];ydata[];apo;resincr;pad;normout[];realout[];imgout[];scaleout[]): the transform
// length N, or 0 for fewer than 2 values. An output given as anything but an array is not wanted.
class TFFT : public TBuiltin<9> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

// invfft(real[];img[];out[]): 2m real values into out[] from m spectrum pairs; 0 when m < 2.
class TInvFFT : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

}  // namespace TolvoParser
