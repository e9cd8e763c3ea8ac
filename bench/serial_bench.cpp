// Cost of the serial port handler on a pty pair against plain C loops: line reads of 64-byte
// lines against 4 KiB reads split into lines, and a 1 MiB write against plain write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "devices/Commhandler.h"

using TolvoParser::TCommHandler;

namespace {

// A pty pair in raw mode whose slave is system port 1 of the handler.
struct TPty {
  TPty() {
    ::openpty(&master, &slave, nullptr, nullptr, nullptr);
    for (int fd : {master, slave}) {
      termios t{};
      ::tcgetattr(fd, &t);
      ::cfmakeraw(&t);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    // The device side never blocks: a source or sink blocked in a full or empty pty could not
    // be stopped.
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::setenv("TESSIVANE_COM1", ::ttyname(slave), 1);
  }
  ~TPty() {
    ::close(master);
    ::close(slave);
  }
  int master = -1;
  int slave = -1;
};

const std::string kLine = std::string(63, 'L') + "\r";

// The handler of system port 1; the plain loops open one too, so that both run on a line set up
// alike (speed and flags change how fast a pty passes bytes).
struct TPort {
  TPort() : handler(1, "baud=115200", 100, 0, 1000, true) { handler.Open(); }
  TCommHandler handler;
};

// Writes lines into the master until stopped.
class TLineSource {
 public:
  explicit TLineSource(int fd) : thread_([this, fd] { Run(fd); }) {}
  ~TLineSource() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run(int fd) {
    std::string block;
    while (block.size() < 4096) block += kLine;
    pollfd p{fd, POLLOUT, 0};
    while (!stop_) {
      if (::poll(&p, 1, 10) == 1) (void)::write(fd, block.data(), block.size());
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads the master empty until stopped.
class TSink {
 public:
  explicit TSink(int fd) : thread_([this, fd] { Run(fd); }) {}
  ~TSink() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run(int fd) {
    char block[65536];
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 10) == 1) (void)::read(fd, block, sizeof block);
    }
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_SerialReadLineHandler(benchmark::State& state) {
  TPty pty;
  TPort port;
  TLineSource source(pty.master);
  for (auto _ : state) {
    if (!port.handler.ReadLine()) state.SkipWithError("no line");
    benchmark::DoNotOptimize(port.handler.ReceiveBuffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}
BENCHMARK(BM_SerialReadLineHandler);

void BM_SerialReadLinePlain(benchmark::State& state) {
  TPty pty;
  TPort setUp;
  TLineSource source(pty.master);
  char block[4096];
  size_t start = 0, end = 0;
  std::string line;
  for (auto _ : state) {
    line.clear();
    for (;;) {
      if (start == end) {
        const ssize_t n = ::read(pty.slave, block, sizeof block);
        if (n <= 0) continue;
        start = 0;
        end = static_cast<size_t>(n);
      }
      const void* hit = std::memchr(block + start, '\r', end - start);
      const size_t taken =
          hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - (block + start)) + 1
                         : end - start;
      line.append(block + start, taken);
      start += taken;
      if (hit != nullptr) break;
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}
BENCHMARK(BM_SerialReadLinePlain);

const std::string kMiB(1 << 20, 'W');

void BM_SerialWriteHandler(benchmark::State& state) {
  TPty pty;
  TPort port;
  TSink sink(pty.master);
  for (auto _ : state) {
    if (!port.handler.Write(kMiB.data(), kMiB.size())) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB.size()));
}
BENCHMARK(BM_SerialWriteHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerialWritePlain(benchmark::State& state) {
  TPty pty;
  TPort setUp;
  TSink sink(pty.master);
  for (auto _ : state) {
    const char* data = kMiB.data();
    size_t left = kMiB.size();
    while (left > 0) {
      const ssize_t n = ::write(pty.slave, data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<size_t>(n);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMiB.size()));
}
BENCHMARK(BM_SerialWritePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
