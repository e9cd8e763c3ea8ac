// The GPIB built-ins: text and bytes written to and read from instruments addressed by their
// primary address on the active board, time-outs, the board, and the driver's status and error.
// Descriptors are opened on first use and kept in GpibDevices until the board changes.
#pragma once

#include <cstdint>

#include "builtins/Builtin.h"
#include "devices/Binbuiltin.h"
#include "devices/Commfamily.h"

namespace TolvoParser {

// Forgets every descriptor and switches automatic serial polling off on the active board.
void ResetGpibDevices();
// The same at start-up, the process's first driver call, which every machine makes: a missing
// library is told by the first call of a program instead.
void StartGpibDevices();
// Takes every open device off line and forgets it.
void CloseGpibDevices();
// Opens the device at primary address pad (0..255) on the active board unless it is open; a
// failed open stays -1 and is tried again at the next call.
void OpenGpibDevice(int pad);

// What the GPIB built-ins share: their arguments, the id check and the device.
template <int N>
class TGpibBuiltin : public TBuiltin<N> {
 protected:
  // Evaluates the arguments with the result 0; false when one failed or a break came, and then
  // nothing may reach the bus: the values may be left from an earlier call.
  bool EvaluateAll(TCalcInfo* info, TReturnValue* result);
  // The id (argument 0) checked as a number 0..255 before truncation; false after the message.
  bool CheckId(TCalcInfo* info, const char* message, int& pad);
};

class TGPIBWriteBin : public TBinBuiltin<TGpibBuiltin<2>, TBytesWay::Sent> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGPIBReadBin : public TBinBuiltin<TGpibBuiltin<3>, TBytesWay::Received> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// gpibprintln and gpibprint write the whole text alike; gpibprint's count is evaluated only.
template <int N>
class TGpibPrintOf : public TGpibBuiltin<N> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;

 protected:
  virtual const char* IdMessage() const = 0;
};

class TGPIBWriteLn : public TGpibPrintOf<2> {
 protected:
  const char* IdMessage() const override { return "GPIBPrintLn: Illegal GPIB id"; }
};

class TGPIBWrite : public TGpibPrintOf<3> {
 protected:
  const char* IdMessage() const override { return "GPIBPrint: Illegal GPIB id"; }
};

class TGPIBReadLn : public TGpibBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGPIBRead : public TGpibBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGPIBTimeout : public TGpibBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGPIBBoard : public TGpibBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TGPIBSta : public TBuiltin<0> {
 public:
  double Calc() override;
};

class TGPIBErr : public TBuiltin<0> {
 public:
  double Calc() override;
};

extern const TCommFamily GpibFamily;

}  // namespace TolvoParser
