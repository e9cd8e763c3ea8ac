/*
 * Connects the script's argument nodes to the numerical transforms. Both Evaluate methods resolve
 * the arguments to bound arrays, let the transform write into local vectors, and copy those into
 * the script's arrays only once the status is Ok. A failure up to that point therefore leaves the
 * output arrays as they were.
 */
#include "builtins/Fftfuncs.h"

#include <optional>
#include <vector>

#include "builtins/Argnodes.h"
#include "builtins/Fftcalcu.h"

namespace TolvoParser {

namespace {

// Evaluates one argument as a count: truncated, low 32 bits. Nothing when the run stopped.
std::optional<int32_t> IntegerArgument(TParserAtom* atom, TCalcInfo* info) {
  TReturnValue value;
  EvaluateAtom(atom, info, &value);
  if (RunStopped(info)) return std::nullopt;
  return platform::DoubleToInt32(NumberOf(value));
}

// One range-checked integer argument; nothing after a failed evaluation or the message.
std::optional<int32_t> RangeArgument(TParserAtom* atom, TCalcInfo* info, int32_t low, int32_t high,
                                     const char* message) {
  const std::optional<int32_t> value = IntegerArgument(atom, info);
  // An empty value makes the condition false, so a stopped run does not get the range message on
  // top.
  if (info->FailIf(value && (*value < low || *value > high), message)) return std::nullopt;
  return value;
}

}  // namespace

// Only ydata has to be an array; Evaluate skips an output, or the frequency axis, whose array is
// missing.
bool TFFT::CheckArgs() { return IsArrayNode(Args[1]); }

void TFFT::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // Used twice, because a resincr within 0..10 can still be too much: 2^20 values with resincr 8
  // would need 2^28 points, above the limit of 2^27.
  const char* const resincrMessage = "FFT: Illegal value for resincr (resolution increase)";
  const auto apo = RangeArgument(Args[2], info, 0, 3, "FFT: Illegal value for apodisation");
  if (!apo) return;
  const auto resincr = RangeArgument(Args[3], info, 0, 10, resincrMessage);
  if (!resincr) return;
  const auto pad = RangeArgument(Args[4], info, 0, 2, "FFT: Illegal pad value");
  if (!pad) return;
  const TArrayEntry* ydata = BoundArray(Args[1]);
  if (info->FailIf(ydata == nullptr, "FFT: ydata array missing.")) return;
  // Set before the length check, so too few values give 0 without a message.
  result->SetNumber(0);
  const int64_t n = ydata->Length;
  if (n < 2) return;

  TArrayEntry* outputs[3] = {BoundArray(Args[5]), BoundArray(Args[6]), BoundArray(Args[7])};
  std::vector<double> spectrum[3];
  FftOutputs wanted;
  if (outputs[0] != nullptr) wanted.norm = &spectrum[0];
  if (outputs[1] != nullptr) wanted.real = &spectrum[1];
  if (outputs[2] != nullptr) wanted.imag = &spectrum[2];
  int64_t length = 0;
  // For example, 1000 values with resincr 1 are padded to 1024 and doubled, so length becomes 2048
  // and each wanted vector gets 1024 values.
  const FftStatus status = SpectrumOfRealData(ydata->Data, n, *apo, *resincr, *pad, wanted, length);
  // Only the resolution increase can take the length beyond what an array holds.
  if (info->FailIf(status == FftStatus::TooLong, resincrMessage)) return;
  if (status != FftStatus::Ok) return;
  // Stored only now: an output may be ydata itself, which the transform had to read first.
  for (int i = 0; i < 3; ++i) {
    if (outputs[i] != nullptr) StoreArray(outputs[i], spectrum[i]);
  }

  const TArrayEntry* xdata = BoundArray(Args[0]);
  TArrayEntry* scaleout = BoundArray(Args[8]);
  // n was read before the stores above, which may have replaced ydata. A length mismatch only
  // omits the axis; the result is still the transform length.
  if (xdata != nullptr && scaleout != nullptr && xdata->Length == n) {
    std::vector<double> scale;
    FrequencyScale(xdata->Data, n, length / 2, scale);
    StoreArray(scaleout, scale);
  }
  result->SetNumber(static_cast<double>(length));
}

bool TInvFFT::CheckArgs() {
  return IsArrayNode(Args[0]) && IsArrayNode(Args[1]) && IsArrayNode(Args[2]);
}

void TInvFFT::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  const TArrayEntry* img = BoundArray(Args[1]);
  if (info->FailIf(img == nullptr, "InvFFT: Illegal imaginary parameter")) return;
  const TArrayEntry* real = BoundArray(Args[0]);
  if (info->FailIf(real == nullptr, "InvFFT: Illegal real parameter")) return;
  TArrayEntry* out = BoundArray(Args[2]);
  if (info->FailIf(out == nullptr, "InvFFT: Illegal output parameter")) return;
  std::vector<double> values;
  // The shorter input decides: 512 real and 600 imaginary values make 512 pairs and give 1024
  // values.
  switch (InverseOfHalfSpectrum(real->Data, real->Length, img->Data, img->Length, values)) {
    case FftStatus::TooFewValues:
      return;
    case FftStatus::NotPowerOfTwo:
    case FftStatus::TooLong:
      info->SetError("InvFFT: Illegal input length");
      return;
    case FftStatus::Ok:
      break;
  }
  // Stored after the transform has read its inputs, so out may be the same array as real or img.
  StoreArray(out, values);
  result->SetNumber(static_cast<double>(values.size()));
}

}  // namespace TolvoParser
