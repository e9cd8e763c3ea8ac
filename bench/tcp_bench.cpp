// Cost of the TCP client against plain C clients on loopback: draining 256 MiB through
// WaitForData and PopPackage against recv of 2048-byte chunks, and 32-byte round trips.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/devices/Loopback.h"
#include "devices/Tcpio.h"

using namespace kxtest;
using TolvoParser::TRecPackage;
using TolvoParser::TTCPClient;

namespace {

constexpr size_t kDrainBytes = size_t{256} << 20;

// A C server that sends kDrainBytes and closes.
TServer::Script Sends256MiB() {
  // The unnamed flag is not looked at: the script ends when all bytes are handed over or when
  // SendAll returns false.
  return [](int fd, const std::atomic<bool>&) {
    const std::string chunk(1 << 20, 'z');
    // 256 MiB is 256 chunks of 1 MiB, so the sum lands exactly on kDrainBytes. A total that is not
    // a multiple of the chunk would send more than the readers expect.
    for (size_t sent = 0; sent < kDrainBytes; sent += chunk.size()) {
      if (!SendAll(fd, chunk.data(), chunk.size())) return;
    }
  };
}

// A C server that sends back whatever it receives.
TServer::Script Echoes() {
  return [](int fd, const std::atomic<bool>&) {
    char buffer[4096];
    ssize_t n;
    // recv gives 0 once the peer has closed its side and -1 on an error; both end the script.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      if (!SendAll(fd, buffer, static_cast<size_t>(n))) return;
    }
  };
}

void BM_TcpDrainClient(benchmark::State& state) {
  std::atomic<bool> breakFlag{false};
  for (auto _ : state) {
    // A new server and connection for every iteration, because the script sends its bytes only
    // once. Setting them up is therefore part of the measured time.
    TServer server(AF_INET, Sends256MiB());
    TTCPClient client("127.0.0.1", server.Port(), 2048);
    size_t received = 0;
    // The count is tested first, so no wait starts after the last byte has arrived. A false from
    // WaitForData leaves the loop early, and the shortfall shows in the comparison below.
    while (received < kDrainBytes && client.WaitForData(&breakFlag)) {
      const TRecPackage package = client.PopPackage();
      benchmark::DoNotOptimize(package.Data());
      received += static_cast<size_t>(package.Length());
    }
    if (received != kDrainBytes) state.SkipWithError("bytes lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDrainBytes));
}
// Real time, because this thread may sleep while it waits for the server, and its own processor
// time would leave that out.
BENCHMARK(BM_TcpDrainClient)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller owns the returned descriptor; both callers hand it to a TFd at once.
int ConnectPlain(const std::string& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = Loopback4(std::stoi(port));
  ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return fd;
}

void BM_TcpDrainPlain(benchmark::State& state) {
  for (auto _ : state) {
    TServer server(AF_INET, Sends256MiB());
    TFd fd(ConnectPlain(server.Port()));
    char buffer[2048];
    size_t received = 0;
    ssize_t n;
    // n is assigned only while bytes are still due. A close (0) or an error (-1) ends the loop
    // with received too small.
    while (received < kDrainBytes && (n = ::recv(fd.Get(), buffer, sizeof buffer, 0)) > 0) {
      benchmark::DoNotOptimize(buffer);
      received += static_cast<size_t>(n);
    }
    if (received != kDrainBytes) state.SkipWithError("bytes lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDrainBytes));
}
BENCHMARK(BM_TcpDrainPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// One connection serves all iterations, so connecting stays outside the timed loop.
void BM_TcpRoundTripClient(benchmark::State& state) {
  TServer server(AF_INET, Echoes());
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  std::atomic<bool> breakFlag{false};
  const std::string message(32, 'm');
  for (auto _ : state) {
    client.SendBytes(message.data(), static_cast<int>(message.size()), &breakFlag);
    int received = 0;
    // TCP keeps no message boundaries: the 32 echoed bytes may come as 20 and then 12, so the
    // lengths are added up until they are complete.
    while (received < 32 && client.WaitForData(&breakFlag)) {
      received += client.PopPackage().Length();
    }
  }
}
BENCHMARK(BM_TcpRoundTripClient)->UseRealTime();

void BM_TcpRoundTripPlain(benchmark::State& state) {
  TServer server(AF_INET, Echoes());
  // Declared after the server and so destroyed before it.
  TFd fd(ConnectPlain(server.Port()));
  const std::string message(32, 'm');
  char buffer[2048];
  for (auto _ : state) {
    SendAll(fd.Get(), message.data(), message.size());
    ssize_t received = 0;
    while (received < 32) received += ::recv(fd.Get(), buffer, sizeof buffer, 0);
  }
}
BENCHMARK(BM_TcpRoundTripPlain)->UseRealTime();

}  // namespace
