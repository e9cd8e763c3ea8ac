// Cost of the UDP socket against plain sendto/recvfrom on loopback: a 32-byte round trip through
// SendDatagram and the built-ins' wait (which looks at a break flag), and 2047-byte sends.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

#include "../tests/devices/Loopback.h"
#include "devices/Udpsock.h"

using namespace kxtest;
using TolvoParser::TUdpSocket;

namespace {

// A C echo peer on 127.0.0.1: every datagram goes back to its sender.
class TEchoPeer {
 public:
  TEchoPeer() : socket_(BoundSocket(AF_INET, SOCK_DGRAM)), thread_([this] { Run(); }) {}
  // The flag must be set before the join, or Run would never leave its loop.
  ~TEchoPeer() {
    stop_ = true;
    thread_.join();
  }
  int Port() const { return PortOf(socket_.Get()); }

 private:
  void Run() {
    char buffer[4096];
    pollfd p{socket_.Get(), POLLIN, 0};
    while (!stop_) {
      // The wait is limited to 10 ms so that stop_ is looked at again even when no datagram comes.
      if (::poll(&p, 1, 10) != 1) continue;
      sockaddr_in from{};
      // Set anew for each datagram, since recvfrom overwrites it with the size of the sender's
      // address.
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(socket_.Get(), buffer, sizeof buffer, 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
      // The reply goes to the address that recvfrom has just filled in, so the peer needs no
      // knowledge of its clients. Empty datagrams and errors get no answer.
      if (n > 0) {
        ::sendto(socket_.Get(), buffer, n, 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }

  TFd socket_;
  std::atomic<bool> stop_{false};
  // Declared last: members are initialised in this order, so socket_ and stop_ are ready before
  // Run starts to use them.
  std::thread thread_;
};

// Fills in the peer's address and port as text, then opens the socket. The returned pointer is the
// caller's own object, not a new one.
TUdpSocket* OpenTo(TUdpSocket& socket, int port) {
  socket.AddressText = "127.0.0.1";
  socket.PortText = std::to_string(port);
  socket.OpenSocket();
  return &socket;
}

void BM_UdpRoundTripSocket(benchmark::State& state) {
  TEchoPeer peer;
  TUdpSocket socket;
  OpenTo(socket, peer.Port());
  std::atomic<bool> breakFlag{false};
  const std::string message(32, 'm');
  char buffer[2048];
  for (auto _ : state) {
    socket.SendDatagram(message.data(), static_cast<int>(message.size()), 0);
    // A datagram arrives whole or not at all, so a single receive must give all 32 bytes; unlike
    // with TCP there is nothing to add up.
    if (socket.ReceiveDatagram(buffer, 2047, 1000, 0, &breakFlag) != 32) {
      state.SkipWithError("lost datagram");
    }
  }
}
// Without UseRealTime the processor time of this thread decides the number of iterations; the work
// of the echo thread is not in it.
BENCHMARK(BM_UdpRoundTripSocket);

void BM_UdpRoundTripPlain(benchmark::State& state) {
  TEchoPeer peer;
  // Bound to a port of its own, to which the peer sends the echo.
  TFd fd = BoundSocket(AF_INET, SOCK_DGRAM);
  const sockaddr_in to = Loopback4(peer.Port());
  const std::string message(32, 'm');
  char buffer[2048];
  for (auto _ : state) {
    ::sendto(fd.Get(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    if (::recvfrom(fd.Get(), buffer, sizeof buffer, 0, nullptr, nullptr) != 32) {
      state.SkipWithError("lost datagram");
    }
  }
}
BENCHMARK(BM_UdpRoundTripPlain);

// Sends to a socket that nobody reads: the kernel drops what does not fit, the send succeeds.
void BM_UdpSend2047Socket(benchmark::State& state) {
  // Kept open until the function ends. With no socket at that port, the sends could be answered by
  // ICMP port-unreachable errors.
  TFd sink = BoundSocket(AF_INET, SOCK_DGRAM);
  TUdpSocket socket;
  OpenTo(socket, PortOf(sink.Get()));
  const std::string message(2047, 'd');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        socket.SendDatagram(message.data(), static_cast<int>(message.size()), 0));
  }
  // Counts the bytes handed to the socket, not those delivered: 1000 sends make 2,047,000 bytes,
  // even if the kernel drops some.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2047);
}
BENCHMARK(BM_UdpSend2047Socket);

void BM_UdpSend2047Plain(benchmark::State& state) {
  TFd sink = BoundSocket(AF_INET, SOCK_DGRAM);
  // Needs no bind: the kernel assigns a local port at the first sendto, and no reply is expected.
  TFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in to = Loopback4(PortOf(sink.Get()));
  const std::string message(2047, 'd');
  for (auto _ : state) {
    benchmark::DoNotOptimize(::sendto(fd.Get(), message.data(), message.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2047);
}
BENCHMARK(BM_UdpSend2047Plain);

}  // namespace
