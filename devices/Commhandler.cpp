/*
 * Turns a textual port description into termios settings, drives one serial device through a
 * non-blocking descriptor, and offers this to scripts as built-ins. A description is parsed once,
 * when a handler is built, and opening the handler locks, configures and purges the device. Reads
 * take from a read-ahead buffer first and wait on the descriptor only when it is used up, so line
 * reads and counted reads can be mixed without losing order. The built-ins evaluate their
 * arguments, check the port number, and work on the handler in that slot under the slot's lock. A
 * handler stays in its slot until it is closed, replaced or the run ends.
 */
#include "devices/Commhandler.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"
#include "devices/Handletable.h"
#include "platform/Convert.h"
#include "platform/Fdwait.h"
#include "platform/Serialspeed.h"

namespace TolvoParser {

namespace {

// The result is a view into the caller's text, so that text must outlive it. Text of spaces alone
// gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && platform::IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && platform::IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool ReadNumber(std::string_view s, uint32_t& value) {
  // Nine digits at most keep the sum below 2^32: 999999999 still fits, so the loop needs no
  // overflow test.
  if (s.empty() || s.size() > 9) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

// A zero speed is refused here, so a parsed description holds a positive baud rate.
bool ReadBaud(std::string_view s, uint32_t& baud) { return ReadNumber(s, baud) && baud > 0; }

bool ReadParity(std::string_view s, char& parity) {
  // Expects lower-case text, which ParseSerialDescription provides. The length test comes first
  // because s[0] needs a character.
  if (s.size() != 1 || std::string_view("neoms").find(s[0]) == std::string_view::npos) {
    return false;
  }
  parity = s[0];
  return true;
}

bool ReadDataBits(std::string_view s, int& bits) {
  // The 5 to 8 range is relied on later, when the value indexes the table of character sizes.
  if (s.size() != 1 || s[0] < '5' || s[0] > '8') return false;
  bits = s[0] - '0';
  return true;
}

// Tenths keep one and a half stop bits an integer: "1.5" becomes 15.
bool ReadStopBits(std::string_view s, int& tenths) {
  if (s == "1")
    tenths = 10;
  else if (s == "1.5")
    tenths = 15;
  else if (s == "2")
    tenths = 20;
  else
    return false;
  return true;
}

bool ReadSwitch(std::string_view s, bool& on) {
  // Any word but these two fails, so a misspelt value is not taken for off.
  if (s != "on" && s != "off") return false;
  on = s == "on";
  return true;
}

// One key=value of the long form; keys of lines this system leaves asserted are read only.
bool ReadKey(std::string_view key, std::string_view value, TSerialSettings& s) {
  // Receives the value of switches that are checked for form and then dropped.
  bool ignored = false;
  if (key == "baud") return ReadBaud(value, s.Baud);
  if (key == "parity") return ReadParity(value, s.Parity);
  if (key == "data") return ReadDataBits(value, s.DataBits);
  if (key == "stop") return ReadStopBits(value, s.StopTenths);
  if (key == "xon") return ReadSwitch(value, s.Xon);
  if (key == "octs") return ReadSwitch(value, s.Octs);
  if (key == "odsr" || key == "idsr" || key == "to") return ReadSwitch(value, ignored);
  if (key == "dtr") return value == "hs" || ReadSwitch(value, ignored);
  if (key == "rts") return value == "hs" || value == "tg" || ReadSwitch(value, ignored);
  // An unknown key makes the whole description unreadable instead of being skipped.
  return false;
}

// Splits the text at white space and hands each item to ReadKey. A key given twice keeps its last
// value: "baud=9600 baud=1200" gives 1200.
bool ReadKeys(std::string_view text, TSerialSettings& s) {
  while (!(text = Trim(text)).empty()) {
    size_t end = 0;
    while (end < text.size() && !platform::IsSpace(text[end])) ++end;
    const std::string_view item = text.substr(0, end);
    text.remove_prefix(end);
    const size_t equals = item.find('=');
    // Spaces around the equals sign are refused, since "baud = 9600" splits into three items and
    // the first has no '='.
    if (equals == std::string_view::npos) return false;
    if (!ReadKey(item.substr(0, equals), item.substr(equals + 1), s)) return false;
  }
  return true;
}

// The short form: baud[,parity[,data[,stop[,x|p]]]]; an empty field keeps its default.
bool ReadShortForm(std::string_view text, TSerialSettings& s) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    // After the last comma, comma is npos and the length is far too large, which substr cuts to
    // the end of the text. So "9600,n" gives "9600" and "n", and a trailing comma adds an empty
    // field.
    fields.push_back(Trim(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() > 5) return false;
  // Two digits stand for the usual speeds.
  static constexpr struct {
    // No full speed in the table equals a short one, so the loop below cannot convert a value
    // twice: 19 becomes 19200 and matches nothing further.
    uint32_t shortBaud, baud;
  } kShortBauds[] = {{11, 110},  {15, 150},  {30, 300},  {60, 600},  {12, 1200},
                     {24, 2400}, {48, 4800}, {96, 9600}, {19, 19200}};
  if (!fields[0].empty()) {
    // Parsed as an ordinary number first, so a speed outside the table, such as 115200, passes
    // through unchanged.
    if (!ReadBaud(fields[0], s.Baud)) return false;
    for (const auto& b : kShortBauds) {
      if (s.Baud == b.shortBaud) s.Baud = b.baud;
    }
  }
  // A field past the end reads as empty, so "9600" and "9600,,," both keep the other defaults.
  auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
  if (!field(1).empty() && !ReadParity(field(1), s.Parity)) return false;
  if (!field(2).empty() && !ReadDataBits(field(2), s.DataBits)) return false;
  if (!field(3).empty() && !ReadStopBits(field(3), s.StopTenths)) return false;
  // One field holds either letter, so the short form can ask for software or hardware flow control
  // but not both; the key form can set both.
  if (field(4) == "x")
    s.Xon = true;
  else if (field(4) == "p")
    s.Octs = true;
  else if (!field(4).empty())
    return false;
  return true;
}

}  // namespace

// Lowers the case, strips a port prefix, then picks the form by looking for an equals sign. Text
// that is empty after the prefix is valid and gives the defaults.
std::optional<TSerialSettings> ParseSerialDescription(std::string_view text) {
  std::string lower(Trim(text));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(platform::ToLower(c)); });
  // The view points into the lowered copy, which lives to the end of the function; the settings
  // keep values and no views.
  std::string_view rest = lower;
  if (rest.starts_with("com")) {
    size_t i = 3;
    while (i < rest.size() && platform::IsDigit(rest[i])) ++i;
    // The prefix goes only when it has at least one digit and a colon: "COM1:9600,n,8,1" leaves
    // "9600,n,8,1". A bare "com1" stays whole and then fails as a baud rate.
    if (i > 3 && i < rest.size() && rest[i] == ':') rest = Trim(rest.substr(i + 1));
  }
  TSerialSettings s;
  const bool read = rest.find('=') != std::string_view::npos ? ReadKeys(rest, s)
                    : rest.empty()                           ? true
                                                             : ReadShortForm(rest, s);
  // Tested after the whole text is read, because keys may come in any order. "9600,n,5,1.5" passes
  // and "9600,n,8,1.5" does not.
  if (!read || (s.StopTenths == 15 && s.DataBits != 5)) return std::nullopt;
  return s;
}

// Changes only flags and leaves the speed alone. The settings must come from a successful parse,
// as the data bits are used as an index unchecked.
void ApplySerialSettings(const TSerialSettings& s, termios& t) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.Xon) t.c_iflag |= IXON | IXOFF;
  // Clears every bit set below, so nothing from the port's earlier use survives, such as a second
  // stop bit or sticky parity.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem status lines, so a cable without carrier detect works; CREAD turns
  // the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // 5 data bits pick entry 0, CS5, and 8 pick entry 3, CS8.
  t.c_cflag |= kSizes[s.DataBits - 5];
  switch (s.Parity) {
    case 'e':
      t.c_cflag |= PARENB;
      break;
    case 'o':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'm':
      // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), and without PARODD it is
      // 0 (space).
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 's':
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  // termios has a single flag for more than one stop bit, so 15 and 20 tenths both set it.
  if (s.StopTenths != 10) t.c_cflag |= CSTOPB;
  if (s.Octs) t.c_cflag |= CRTSCTS;
  // One byte is enough for a read to return and the driver runs no timer; time limits are kept by
  // Fill and its callers.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// portNumber counts from 1, so port 1 without an override is /dev/ttyS0.
std::string SerialDevicePath(uint32_t portNumber) {
  const std::string name = "TESSIVANE_COM" + std::to_string(portNumber);
  const char* path = std::getenv(name.c_str());
  // A variable set to an empty string counts as unset.
  if (path != nullptr && *path != '\0') return path;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

// settings_ is parsed from the member description_, not from the parameter, which has been moved
// from by then. This depends on description_ being declared before settings_.
TCommHandler::TCommHandler(uint32_t portNumber, std::string description, int32_t readInterval,
                           int32_t readMultiplier, int32_t readConstant, bool handshake)
    : portNumber_(portNumber),
      description_(std::move(description)),
      settings_(ParseSerialDescription(description_)),
      readInterval_(readInterval),
      readMultiplier_(readMultiplier),
      readConstant_(readConstant),
      handshake_(handshake) {}

bool TCommHandler::Open() {
  // An open port keeps its buffered bytes and configuration; the caller must close it to change
  // anything.
  if (IsOpen()) return true;
  // A description that cannot be read opens nothing: no half-configured port.
  if (!settings_) return false;
  // O_NONBLOCK keeps the open from waiting for a carrier and makes reads and writes return at
  // once, which the waiting loops need. O_NOCTTY keeps the port from becoming the controlling
  // terminal.
  fd_ = ::open(SerialDevicePath(portNumber_).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (!Configure()) {
    // Releases the lock and the descriptor, so that IsOpen reports false after a failed
    // configuration.
    Close();
    return false;
  }
  // Bytes that arrived before the settings took effect would otherwise show up in the first read.
  Purge();
  return true;
}

// Needs an open descriptor and parsed settings, both ensured by Open. On false the descriptor is
// still open and Open closes it.
bool TCommHandler::Configure() {
  // The lock keeps a second handle out even for root, whom TIOCEXCL does not stop.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
  ::ioctl(fd_, TIOCEXCL);
  termios t{};
  // Starts from the device's current flags, so bits that are not managed here keep their values.
  if (::tcgetattr(fd_, &t) != 0) return false;
  ApplySerialSettings(*settings_, t);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  // Only the speed is read back: ptys keep 8 data bits without parity whatever they are told.
  if (!platform::SetSerialSpeed(fd_, settings_->Baud) ||
      platform::ReadSerialSpeed(fd_) != settings_->Baud) {
    return false;
  }
  if (handshake_) {
    // Both lines asserted stand in for the DTR/RTS handshake; ptys have no lines and refuse.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
  }
  return true;
}

void TCommHandler::Purge() {
  if (!IsOpen()) return;
  ::tcflush(fd_, TCIOFLUSH);
  // The buffer and its start index are reset together, since readers subtract one from the other
  // and the index must not exceed the size.
  ahead_.clear();
  aheadStart_ = 0;
}

void TCommHandler::Close() {
  // Makes a repeated call harmless, as when the destructor follows an explicit Close.
  if (!IsOpen()) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  // Marks the handler closed, so the reads and writes give up early instead of using a descriptor
  // number that may since belong to another file.
  fd_ = -1;
  ahead_.clear();
  aheadStart_ = 0;
}

int64_t TCommHandler::TotalTimeout(int64_t count) const {
  // Computed in 64 bits, as multiplier times count can exceed 32. Multiplier 2, count 100 and
  // constant 500 give 700 ms.
  const int64_t total = int64_t{readMultiplier_} * count + readConstant_;
  // -1 means no limit, so a total of zero waits for ever rather than not at all.
  return total > 0 ? total : -1;
}

// Returns true only after adding at least one byte, so callers that loop on it always make
// progress.
bool TCommHandler::Fill(int64_t timeoutMs, const std::atomic<bool>* breakFlag) {
  // Set once outside the loop, so retries after an interrupted or empty read do not extend the
  // wait.
  const platform::Deadline deadline(timeoutMs);
  for (;;) {
    short revents = 0;
    if (platform::WaitForDescriptor(fd_, POLLIN, deadline, breakFlag, &revents) !=
        platform::WaitOutcome::Ready) {
      return false;
    }
    // Reading ahead in large blocks: a byte per system call is hundreds of times slower.
    char block[4096];
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
      // When everything has been handed out, the storage is reused from the front instead of
      // growing with each block.
      if (aheadStart_ == ahead_.size()) {
        ahead_.clear();
        aheadStart_ = 0;
      }
      ahead_.insert(ahead_.end(), block, block + n);
      return true;
    }
    // End of file, a hang-up or a vanished device (EIO) ends the read at once.
    if (n == 0 || (errno != EAGAIN && errno != EINTR) || (revents & (POLLHUP | POLLERR))) {
      return false;
    }
  }
}

// Moves bytes from the read-ahead into ReceiveBuffer up to each possible terminator end, and calls
// Fill only when the read-ahead is used up.
bool TCommHandler::ReadLine(const std::atomic<bool>* breakFlag) {
  if (!IsOpen() || terminator_.empty()) return false;
  // Each call starts a new line, so what a timed-out call had gathered is not joined to this one.
  ReceiveBuffer.clear();
  const char last = terminator_.back();
  for (;;) {
    // The terminator can only be completed by its last character: look at the line's end there.
    while (aheadStart_ < ahead_.size()) {
      const char* begin = ahead_.data() + aheadStart_;
      const size_t available = ahead_.size() - aheadStart_;
      const auto* hit = static_cast<const char*>(std::memchr(begin, last, available));
      // Takes everything up to and including the hit, or the whole rest when there is none.
      const size_t taken = hit != nullptr ? static_cast<size_t>(hit - begin) + 1 : available;
      ReceiveBuffer.append(begin, taken);
      aheadStart_ += taken;
      // Tests the gathered line rather than the block, so a terminator split between two reads is
      // found. With CR LF, "ab" CR and then LF "c" gives "ab", and "c" stays in the read-ahead.
      if (hit != nullptr && ReceiveBuffer.ends_with(terminator_)) {
        ReceiveBuffer.resize(ReceiveBuffer.size() - terminator_.size());
        return true;
      }
    }
    // Each wait gets a new limit: at 3000 ms, a device sending a byte every 2 seconds does not
    // time out.
    if (!Fill(TotalTimeout(1), breakFlag)) return false;
  }
}

// Alternates between draining the read-ahead and waiting for more, until the count, a time limit,
// a break or a hang-up ends it. The text gathered so far is returned in each case.
std::string TCommHandler::ReadText(int64_t count, const std::atomic<bool>* breakFlag) {
  std::string text;
  if (!IsOpen() || count <= 0) return text;
  // One deadline covers the whole read, unlike the line read.
  const platform::Deadline total(TotalTimeout(count));
  for (;;) {
    const size_t wanted = static_cast<size_t>(count) - text.size();
    const size_t taken = std::min(wanted, ahead_.size() - aheadStart_);
    text.append(ahead_.data() + aheadStart_, taken);
    aheadStart_ += taken;
    // Checked after taking from the read-ahead, so bytes already here are returned even when the
    // time is up.
    if (text.size() == static_cast<size_t>(count) || total.Passed()) return text;
    int64_t wait = total.RemainingMs();
    // Before the first byte only the total applies. Afterwards the shorter limit wins: with 2000
    // ms left and an interval of 300, the wait is 300. A negative wait means no total limit, so
    // the interval applies then too.
    if (!text.empty() && readInterval_ > 0 && (wait < 0 || wait > readInterval_)) {
      wait = readInterval_;
    }
    if (!Fill(wait, breakFlag)) return text;
  }
}

// Repeats until everything is handed to the driver, as a non-blocking write may take only part. A
// count of zero succeeds without a system call.
bool TCommHandler::Write(const void* data, size_t count, const std::atomic<bool>* breakFlag) {
  if (!IsOpen()) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      short revents = 0;
      // Waits for room without a time limit, so a device held off by flow control blocks the
      // script until a break or a hang-up.
      if (platform::WaitForDescriptor(fd_, POLLOUT, platform::Deadline(-1), breakFlag, &revents) !=
              platform::WaitOutcome::Ready ||
          (revents & (POLLHUP | POLLERR))) {
        return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

bool TCommHandler::WriteString(const std::string& text, const std::atomic<bool>* breakFlag) {
  // find gives npos when there is no zero byte, and the minimum then picks the full size.
  return Write(text.data(), std::min(text.size(), text.find('\0')), breakFlag);
}

namespace {

// A text argument as the handler takes it: up to its first zero byte.
std::string CText(const TReturnValue& value) {
  std::string text = value.GetString();
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

// The open ports by port number.
constexpr THandleTable Ports(CommHandlers);

// The port checks of commopen and commclose.
bool CheckPortNumber(int32_t port, TCalcInfo* info) {
  // Tests the slot number only, so a port that is not open passes.
  if (Ports.Holds(port)) return true;
  info->SetError("Illegal port number");
  return false;
}

// The port checks of the others: the handler of an open port, or null with the error.
TCommHandler* CheckPortOpen(int32_t port, TCalcInfo* info) {
  if (!Ports.Holds(port)) {
    info->SetError("OpenComm: Illegal port number");
    return nullptr;
  }
  if (Ports[port] == nullptr) info->SetError("Port has not been opened");
  // Null for a slot in range without a handler, with the error already set.
  return Ports[port];
}

// Runs work on the handler of an open port under the port's lock, or gives the port's error.
template <class Work>
void WithOpenPort(int32_t port, TCalcInfo* info, Work work) {
  TCommHandler* handler = CheckPortOpen(port, info);
  // The error is set by now, so work is simply not run.
  if (handler == nullptr) return;
  std::lock_guard lock(CommLocks[port]);
  work(*handler);
}

// The binary built-ins test the number before truncation: 0 to 255 (a NaN passes).
bool InByteRange(double port) { return !(port < 0 || port > 255); }

}  // namespace

void TOpenComm::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int32_t port = IntArg(0);
  const int32_t timeout = IntArg(2);
  if (!CheckPortNumber(port, info)) return;
  std::lock_guard lock(CommLocks[port]);
  // Must come before the new open: the old handler's exclusive lock would otherwise refuse the
  // same device. If the new open fails, the port stays closed.
  Ports.Close(port);
  // A timeout of 3000 gives a total of 3000 ms and a gap of 300 ms between bytes. Below 10 the
  // division gives 0, which means no gap limit.
  auto handler = std::make_unique<TCommHandler>(
      static_cast<uint32_t>(port) + 1, CText(ArgValues[1]), timeout / 10, 0, timeout, true);
  // The unique_ptr frees the handler on failure, and the slot stays empty.
  if (!handler->Open()) return;
  // Ownership passes to the table only once the port is open, so a handler found there has been
  // configured.
  Ports[port] = handler.release();
  result->SetNumber(1);
}

void TCloseComm::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int32_t port = IntArg(0);
  // Only the range is checked, so closing a port that was not opened raises no error.
  if (!CheckPortNumber(port, info)) return;
  std::lock_guard lock(CommLocks[port]);
  Ports.Close(port);
}

void TWriteComm::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    // Whether all bytes went out is not reported to the script.
    handler.WriteString(ArgValues[1].GetString(), &info->BreakRequested);
  });
}

void TReadComm::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    // Without a complete line the result is not set to text, so a script can tell this from an
    // empty line.
    if (!handler.ReadLine(&info->BreakRequested)) return;
    const std::string& line = handler.ReceiveBuffer;
    // Text results end at the first zero byte; the binary read keeps such bytes.
    result->SetString(line.substr(0, line.find('\0')));
  });
}

void TReadCommCnt::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    const int32_t count = IntArg(1);
    // A count of 0 is allowed and gives an empty text, whereas a negative one is an error.
    if (count < 0) return info->SetError("CommRead: Illegal char count");
    const std::string text = handler.ReadText(count, &info->BreakRequested);
    result->SetString(text.substr(0, text.find('\0')));
  });
}

void TLineTerm::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    // An empty string is accepted, but line reads then return at once without reading.
    handler.SetTerminator(CText(ArgValues[1]));
    result->SetNumber(1);
  });
}

void TReadCommBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "CommReadBin: Second parameter is not an array")) return;
  // Tested on the untruncated number, and only after the arguments have run, since Arg reads their
  // values.
  if (!InByteRange(Arg(0))) return info->SetError("CommReadBin: Illegal port number");
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    TArrayEntry* array = BoundArray(Args[1]);
    // Without a bound array the port is not read, so waiting bytes stay for a later call.
    if (array == nullptr) return;
    // The count only bounds the read; the buffer grows with what comes.
    const int64_t count = std::clamp<int64_t>(IntArg(2), 0, kMaxArrayLength);
    const std::string bytes = handler.ReadText(count, &info->BreakRequested);
    // Emptied also when nothing came.
    StoreBytes(array, bytes.data(), bytes.size());
    result->SetNumber(bytes.empty() ? 0 : 1);
  });
}

void TWriteCommBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "CommWriteBin: Second parameter is not an array")) return;
  if (!InByteRange(Arg(0))) return info->SetError("CommWriteBin: Illegal comm port number");
  WithOpenPort(IntArg(0), info, [&](TCommHandler& handler) {
    const TArrayEntry* array = BoundArray(Args[1]);
    if (array == nullptr) return;
    // The elements are converted before anything is sent, each modulo 256: 321 goes out as 65.
    const std::vector<uint8_t> bytes = ArrayBytes(array);
    handler.Write(bytes.data(), bytes.size(), &info->BreakRequested);
  });
}

namespace {

// Shared by the rows that refer to commopen alone. In the table below, the named fields must keep
// the order in which TCommRow declares them, and an omitted field stays null.
constexpr const char* kSeeOpen = "commopen(portno;descr;timeout)";

// clang-format off
constexpr TCommRow kSerialRows[] = {
    {.Name = "commopen", .Make = MakeComm<TOpenComm>, .Category = CategorySerialIO, .Prototype = "portno;desc;timeout",
     .Description = "Opens serial port number <portno> using communication parameters <desc> and a read timeout of <timeout> milliseconds. <desc> is a string in the format:\n'baud=xxxx parity=x stop=x data=x'\nThe first serial port has the port number 0. The port is automatically closed when the execution in the calculator terminates. It also can be reopened without closing it to change for example the baud rate etc.",
     .Example = "commopen(0;'baud=9600 parity=N stop=1 data=8';3000),\ncommwrite(0;'hello')",
     .ExampleText = "This opens serial port 1 and writes 'hello' to it.",
     .SeeAlso = "commclose(portno)"},
    {.Name = "commclose", .Make = MakeComm<TCloseComm>, .Category = CategorySerialIO, .Prototype = "portno",
     .Description = "This closes serial port number <portno> if it has been opened before. ",
     .SeeAlso = kSeeOpen},
    {.Name = "commwrite", .Make = MakeComm<TWriteComm>, .Category = CategorySerialIO, .Prototype = "portno;s",
     .Description = "This writes the string <s> to serial port number <portno>. The port must have been opened before using the commopen() function.",
     .SeeAlso = "commopen(portno;descr;timeout),commread(portno;count),commreadln(portno)"},
    {.Name = "commreadln", .Make = MakeComm<TReadComm>, .Category = CategorySerialIO, .Prototype = "portno",
     .Description = "This reads a line from serial port number <portno> and returns it as a text string. The port must have been opened before using the commopen() function. Per default the line is ended when a carriage return character is read. This can be changed by using the commlineterm() function.",
     .SeeAlso = "commopen(portno;descr;timeout),commread(portno;count),commlineterm(portno;s)"},
    {.Name = "commread", .Make = MakeComm<TReadCommCnt>, .Category = CategorySerialIO, .Prototype = "portno;count",
     .Description = "This reads <count> bytes from serial port number <portno> and returns it as a text string. ",
     .SeeAlso = "commopen(portno;descr;timeout),commreadln(portno)"},
    {.Name = "commlineterm", .Make = MakeComm<TLineTerm>, .Category = CategorySerialIO, .Prototype = "portno;s",
     .Description = "This sets the line termination string for serial port number <portno>. The default line termination string consists of the character chr(13) (carriage return). The port must have been opened before using the commopen() function.",
     .SeeAlso = "commopen(portno;descr;timeout),commreadln(portno)"},
    {.Name = "commreadbin", .Make = MakeComm<TReadCommBin>, .Category = CategorySerialIO, .Prototype = "portno;arr[];c", .ArgKinds = "nan",
     .Description = "This reads maximum of <c> count bytes from device with id <id> and puts the ASCII values into array <arr[]>.This function is used to recieve binary data also containing zeros etc.. The function returns true (-1) if the read was successful.",
     .SeeAlso = kSeeOpen},
    {.Name = "commwritebin", .Make = MakeComm<TWriteCommBin>, .Category = CategorySerialIO, .Prototype = "portno;arr[]", .ArgKinds = "na",
     .Description = "This writes the array <arr> as binary data to serial port number <portno>.Each element of <arr> is converted into its ASCII value and transmitted as one byte. Using this function it is possible totransmit binary data also containing zeros etc.. The port must have been opened before using this function.",
     .SeeAlso = kSeeOpen},
};
// clang-format on

}  // namespace

// A port lives at most until the end of the run that opened it.
const TCommFamily SerialFamily = {.Rows = kSerialRows,
                                  .EndOfRun = [](int slot) { Ports.Close(slot); },
                                  .ShutDown = [] { Ports.CloseAll(); }};

}  // namespace TolvoParser
