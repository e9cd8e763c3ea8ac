// A stand-in for the GPIB driver library, loaded by the GPIB tests in its place. It plays a bus
// on boards 0 and 1: the instrument at address 5 answers "*IDN?" and "BIN?" (bytes holding a
// zero) and takes every other command; every other address up to 30 stays silent, so reads and
// writes there time out; above 30 no device opens. Every call is logged, one line each, to the
// file named by GPIB_STANDIN_LOG. GPIB_STANDIN_MODE=overreport makes every read report far more
// bytes than were asked for. Built with GPIB_STANDIN_WITHOUT_IBTMO it lacks the time-out routine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
__attribute__((visibility("default"))) volatile int ibsta = 0;
__attribute__((visibility("default"))) volatile int iberr = 0;
__attribute__((visibility("default"))) volatile int ibcnt = 0;
__attribute__((visibility("default"))) volatile long ibcntl = 0;
}

namespace {

constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;
constexpr int kEarg = 4;  // invalid argument
constexpr int kEabo = 6;  // time-out
constexpr int kEneb = 7;  // no such board

constexpr int kAnsweringAddress = 5;
constexpr int kHighestAddress = 30;
constexpr int kBoards = 2;

// Descriptors name their board and address: board * 100 + address + 1000.
int Descriptor(int board, int pad) { return 1000 + board * 100 + pad; }
int AddressOf(int ud) { return ud % 100; }

std::string Pending;  // what the answering instrument sends at the next read

void Log(const std::string& line) {
  const char* path = std::getenv("GPIB_STANDIN_LOG");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string Hex(const void* buffer, long count) {
  std::string text;
  char byte[4];
  for (long i = 0; i < count; ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", static_cast<const unsigned char*>(buffer)[i]);
    text += byte;
  }
  return text;
}

int Finish(int status, int error, long count) {
  ibsta = status;
  iberr = error;
  ibcnt = static_cast<int>(count);
  ibcntl = count;
  return status;
}

bool OverReporting() {
  const char* mode = std::getenv("GPIB_STANDIN_MODE");
  return mode != nullptr && std::strcmp(mode, "overreport") == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ibconfig(int board, int option, int value) {
  Log("ibconfig(" + std::to_string(board) + "," + std::to_string(option) + "," + std::to_string(value) + ")");
  if (board < 0 || board >= kBoards) return Finish(kErr | kCmpl, kEneb, 0);
  return Finish(kCmpl, 0, 0);
}

__attribute__((visibility("default"))) int ibdev(int board, int pad, int sad, int timeout, int eoi, int eos) {
  Log("ibdev(" + std::to_string(board) + "," + std::to_string(pad) + "," + std::to_string(sad) + "," +
      std::to_string(timeout) + "," + std::to_string(eoi) + "," + std::to_string(eos) + ")");
  if (board < 0 || board >= kBoards) {
    Finish(kErr, kEneb, 0);
    return -1;
  }
  if (pad < 0 || pad > kHighestAddress) {
    Finish(kErr, kEarg, 0);
    return -1;
  }
  Finish(kCmpl, 0, 0);
  return Descriptor(board, pad);
}

__attribute__((visibility("default"))) int ibonl(int ud, int online) {
  Log("ibonl(" + std::to_string(ud) + "," + std::to_string(online) + ")");
  return Finish(kCmpl, 0, 0);
}

__attribute__((visibility("default"))) int ibwrt(int ud, const void* buffer, long count) {
  Log("ibwrt(" + std::to_string(ud) + "," + Hex(buffer, count) + ")");
  if (AddressOf(ud) != kAnsweringAddress) return Finish(kErr | kTimo, kEabo, 0);
  const std::string command(static_cast<const char*>(buffer), count);
  if (command == "*IDN?") {
    Pending = "STANDIN,METER,5,1.0";
  } else if (command == "BIN?") {
    Pending = std::string("\x01\x00\xFF\x41", 4);
  } else {
    Pending.clear();
  }
  return Finish(kCmpl | kEnd, 0, count);
}

__attribute__((visibility("default"))) int ibrd(int ud, void* buffer, long count) {
  Log("ibrd(" + std::to_string(ud) + "," + std::to_string(count) + ")");
  if (AddressOf(ud) != kAnsweringAddress) return Finish(kErr | kTimo, kEabo, 0);
  const long n = std::min<long>(count, static_cast<long>(Pending.size()));
  std::memcpy(buffer, Pending.data(), n);
  Pending.erase(0, n);
  return Finish(kCmpl | kEnd, 0, OverReporting() ? count + 4096 : n);
}

#ifndef GPIB_STANDIN_WITHOUT_IBTMO
__attribute__((visibility("default"))) int ibtmo(int ud, int code) {
  Log("ibtmo(" + std::to_string(ud) + "," + std::to_string(code) + ")");
  return Finish(kCmpl, 0, 0);
}
#endif

}  // extern "C"
