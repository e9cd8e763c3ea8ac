// Serial ports for scripts: the handler of one open port (the settings read from its
// description, read time-outs as the scripts give them, a line terminator, and reads and writes
// that a run's break also ends) and the eight comm built-ins. Ports close at the end of the run
// that opened them.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/Builtin.h"
#include "devices/Binbuiltin.h"
#include "devices/Commfamily.h"

namespace TolvoParser {

// What a port description sets. Omitted keys give 9600 baud, 8 data bits, no parity, 1 stop bit.
struct TSerialSettings {
  uint32_t Baud = 9600;
  char Parity = 'n';    // n none, e even, o odd, m mark, s space
  int DataBits = 8;     // 5 to 8
  int StopTenths = 10;  // 10, 15 (5 data bits only) or 20
  bool Xon = false;     // software flow control both ways
  bool Octs = false;    // output waits for CTS (and RTS follows the input)
  bool operator==(const TSerialSettings&) const = default;
};

// Reads a description, without regard to case, with an optional "COMn:" in front: either keys
// ("baud=9600 parity=N data=8 stop=1", also xon and octs; odsr, idsr, dtr, rts and to are read
// and have no effect) or the short form "9600,n,8,1" (baud 11 to 19 standing for 110 to 19200).
// Nothing when the text cannot be read.
std::optional<TSerialSettings> ParseSerialDescription(std::string_view text);

// The settings as termios flags of a raw line (the speed is set apart).
void ApplySerialSettings(const TSerialSettings& settings, termios& t);

// The device of system port n (1 to 50): the path in TESSIVANE_COM<n> when set, else
// /dev/ttyS<n-1>.
std::string SerialDevicePath(uint32_t portNumber);

class TCommHandler {
 public:
  // Time-outs in ms as scripts give them: a read of count bytes ends after
  // multiplier * count + constant in total (no limit when that is 0 or below) and, once a byte
  // has come, when no further byte follows within interval (no limit when 0 or below). With
  // handshake, DTR and RTS are asserted while the port is open. Does not open the port.
  TCommHandler(uint32_t portNumber, std::string description, int32_t readInterval,
               int32_t readMultiplier, int32_t readConstant, bool handshake);
  ~TCommHandler() { Close(); }
  TCommHandler(const TCommHandler&) = delete;
  TCommHandler& operator=(const TCommHandler&) = delete;

  // Opens the device for this process alone and configures it; true when open and configured.
  // An open handler stays as it is.
  bool Open();
  // Drops what waits in both directions, read-ahead included.
  void Purge();
  void SetTerminator(std::string terminator) { terminator_ = std::move(terminator); }
  // One line into ReceiveBuffer (without its terminator); false on a time-out, a break, a hang-up
  // or an empty terminator (which reads nothing). Each byte may take the whole total time-out.
  // Bytes after the terminator wait for the next read.
  bool ReadLine(const std::atomic<bool>* breakFlag = nullptr);
  // Up to count bytes within the time-outs; fewer (possibly none) on a time-out, a break or a
  // hang-up. The buffer grows with the bytes that come.
  std::string ReadText(int64_t count, const std::atomic<bool>* breakFlag = nullptr);
  // True only when every byte was written.
  bool Write(const void* data, size_t count, const std::atomic<bool>* breakFlag = nullptr);
  // The text up to its first zero byte.
  bool WriteString(const std::string& text, const std::atomic<bool>* breakFlag = nullptr);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  uint32_t PortNumber() const { return portNumber_; }
  const std::optional<TSerialSettings>& Settings() const { return settings_; }
  const std::string& Terminator() const { return terminator_; }
  std::string ReceiveBuffer;

 private:
  bool Configure();
  // Waits until bytes come (at most until the deadline or a break) and adds them to the
  // read-ahead; false when none came or the device hung up.
  bool Fill(int64_t timeoutMs, const std::atomic<bool>* breakFlag);
  int64_t TotalTimeout(int64_t count) const;

  const uint32_t portNumber_;
  const std::string description_;
  const std::optional<TSerialSettings> settings_;
  const int32_t readInterval_;
  const int32_t readMultiplier_;
  const int32_t readConstant_;
  const bool handshake_;
  std::string terminator_ = "\r";
  int fd_ = -1;
  std::vector<char> ahead_;  // bytes read from the device and not yet handed out
  size_t aheadStart_ = 0;
};

// The built-ins hold the lock of their port number while they use its handler. Reads and writes
// end on a break with what they have; a failed argument or a break during the arguments leaves
// the port alone.

// commopen(portno;desc;timeout): 1 when port portno (system port portno + 1) was opened, else 0.
class TOpenComm : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commclose(portno): 0.
class TCloseComm : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commwrite(portno;s): 0.
class TWriteComm : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commreadln(portno): the line without its terminator, or the number 0.
class TReadComm : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commread(portno;count): up to count bytes as text (up to the first zero byte).
class TReadCommCnt : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commlineterm(portno;s): 1.
class TLineTerm : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commreadbin(portno;arr[];c): up to c bytes as the array's elements; 1 when any came, else 0.
class TReadCommBin : public TBinBuiltin<TBuiltin<3>, TBytesWay::Received> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// commwritebin(portno;arr[]): each element's integer modulo 256 as one byte; 0.
class TWriteCommBin : public TBinBuiltin<TBuiltin<2>, TBytesWay::Sent> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// The eight rows and the closing of every port after each run.
extern const TCommFamily SerialFamily;

}  // namespace TolvoParser
