/*
 * Tests TUdpSocket and UdpPortOf alone, without the script built-ins, using real datagrams on
 * 127.0.0.1. Most tests start from a UdpPair, whose socket is already open and aimed at the peer.
 * To send something back, a test first has the socket send a datagram and reads the source port
 * from it at the peer. Timing bounds are kept wide, so they tell a wait that ended from one that
 * hung rather than measure speed.
 */
#include "devices/Udpsock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/devices/Loopback.h"

namespace TolvoParser {
namespace {

using kxtest::BoundSocket;
using kxtest::MillisecondsSince;
using kxtest::PortOf;
using kxtest::ReceiveFrom;
using kxtest::SendTo;
using kxtest::TFd;
using Clock = std::chrono::steady_clock;

// A socket aimed at a peer socket of the test on 127.0.0.1.
struct UdpPair {
  // PortText needs the peer's port, hence the peer is bound in the initializer, before the body
  // runs.
  UdpPair() : peer(BoundSocket(AF_INET, SOCK_DGRAM)) {
    socket.AddressText = "127.0.0.1";
    socket.PortText = std::to_string(PortOf(peer.Get()));
    if (!socket.OpenSocket()) throw std::runtime_error("OpenSocket");
  }
  // The default size of 2047 is also the longest datagram that the tests expect to be delivered.
  std::string Receive(int timeoutMs, int size = 2047) {
    std::string buffer(static_cast<size_t>(size), '\0');
    const int n = socket.ReceiveDatagram(buffer.data(), size, timeoutMs, 0);
    return buffer.substr(0, static_cast<size_t>(n));
  }

  TFd peer;
  TUdpSocket socket;
};

// The socket's own port is seen from outside, as the source of a one-byte datagram that is
// consumed here.
int SenderPort(UdpPair& pair) {
  int port = -1;
  EXPECT_EQ(pair.socket.SendDatagram("x", 1, 0), 1);
  ReceiveFrom(pair.peer.Get(), 1000, &port);
  return port;
}

// Receiving redirects the socket: "hello" goes to the first peer, but "again" goes to other, whose
// answer came last.
TEST(UdpSocketTest, PeerFollowsTheSenderOfEachDatagram) {
  UdpPair pair;
  EXPECT_EQ(pair.socket.SendDatagram("hello", 5, 0), 5);
  int from = -1;
  EXPECT_EQ(ReceiveFrom(pair.peer.Get(), 1000, &from), "hello");
  TFd other = BoundSocket(AF_INET, SOCK_DGRAM);
  SendTo(other.Get(), "answer", from);
  EXPECT_EQ(pair.Receive(1000), "answer");
  EXPECT_EQ(ntohs(pair.socket.Peer().sin_port), PortOf(other.Get()));
  EXPECT_EQ(pair.socket.SendDatagram("again", 5, 0), 5);
  EXPECT_EQ(ReceiveFrom(other.Get(), 1000), "again");
  EXPECT_EQ(ReceiveFrom(pair.peer.Get(), 50), "");
}

TEST(UdpSocketTest, LongestDatagramWholeLongerDroppedAndTheWaitGoesOn) {
  UdpPair pair;
  const int port = SenderPort(pair);
  const std::string longest(2047, 'a');
  SendTo(pair.peer.Get(), longest, port);
  EXPECT_EQ(pair.Receive(1000), longest);

  TFd stranger = BoundSocket(AF_INET, SOCK_DGRAM);
  // One byte over the limit and from a different sender, so both its contents and its address must
  // leave no trace.
  SendTo(stranger.Get(), std::string(2048, 'b'), port);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SendTo(pair.peer.Get(), "0123456789", port);
  });
  EXPECT_EQ(pair.Receive(2000), "0123456789");
  late.join();
  // The dropped datagram's sender never became the peer.
  EXPECT_EQ(ntohs(pair.socket.Peer().sin_port), PortOf(pair.peer.Get()));
}

TEST(UdpSocketTest, WaitLastsTheTimeOutAndLooksAtLeastOnce) {
  UdpPair pair;
  const auto start = Clock::now();
  EXPECT_EQ(pair.Receive(100), "");
  const double waited = MillisecondsSince(start);
  EXPECT_GE(waited, 100);
  EXPECT_LT(waited, 1000);

  const int port = SenderPort(pair);
  // Timeout 0 is the edge case: a datagram already queued must be returned although no waiting is
  // allowed.
  for (int timeout : {5, 0}) {
    SCOPED_TRACE(timeout);
    SendTo(pair.peer.Get(), "waiting", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pair.Receive(timeout), "waiting");
  }
}

TEST(UdpSocketTest, BreakEndsAWaitWithoutLimit) {
  UdpPair pair;
  std::atomic<bool> breakFlag{false};
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    breakFlag = true;
  });
  char buffer[16];
  const auto start = Clock::now();
  // Without a time limit, a flag that went unnoticed would leave this call hanging.
  EXPECT_EQ(pair.socket.ReceiveDatagram(buffer, sizeof buffer, -1, 0, &breakFlag), 0);
  breaker.join();
  EXPECT_LT(MillisecondsSince(start), 1000);
}

TEST(UdpSocketTest, AddressesAndPortsThatSendsRefuse) {
  struct Case {
    const char* address;
    const char* port;
  };
  for (const Case c : {Case{"localhost", "5025"}, Case{"127.0.0.1", "70000"},
                       Case{"127.0.0.1", "50x"}, Case{"127.0.0.1", ""}}) {
    SCOPED_TRACE(std::string(c.address) + " " + c.port);
    TUdpSocket socket;
    socket.AddressText = c.address;
    socket.PortText = c.port;
    // A successful open says nothing about the address; the send is what reports it.
    EXPECT_TRUE(socket.OpenSocket());
    EXPECT_EQ(socket.SendDatagram("x", 1, 0), -1);
  }
}

TEST(UdpSocketTest, PortTexts) {
  struct Case {
    const char* text;
    int port;
  };
  // 65535 is the last port accepted and 65536 already gives 0, the same result as for text that is
  // no number.
  const Case cases[] = {{"5025", 5025}, {"+80", 80},  {"0", 0},  {"65535", 65535},
                        {"65536", 0},   {"70000", 0}, {"-1", 0}, {"5025.5", 0},
                        {" 80", 0},     {"80 ", 0},   {"", 0},   {"99999999999999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UdpPortOf(c.text), c.port);
  }
}

TEST(UdpSocketTest, ClosedSocketNeitherSendsNorWaits) {
  UdpPair pair;
  pair.socket.CloseSocket();
  EXPECT_FALSE(pair.socket.Active());
  EXPECT_EQ(pair.socket.SendDatagram("x", 1, 0), -1);
  const auto start = Clock::now();
  // An empty result alone could also come from a wait that ran out, so the elapsed time is checked
  // too.
  EXPECT_EQ(pair.Receive(500), "");
  EXPECT_LT(MillisecondsSince(start), 100);
}

// select() cannot wait on a descriptor above 1023; the wait must not care.
TEST(UdpSocketTest, WaitWorksAboveDescriptor1023) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < 1200) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1200);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // 1200 leaves room for the 1100 filler files plus the sockets and whatever the process already
  // has open.
  if (limit.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit below 1200";
  std::vector<TFd> filler;
  // These fill the low numbers, so the pair opened afterwards lies above 1023.
  for (int i = 0; i < 1100; ++i) filler.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  UdpPair pair;
  const int port = SenderPort(pair);
  SendTo(pair.peer.Get(), "high", port);
  EXPECT_EQ(pair.Receive(1000), "high");
}

}  // namespace
}  // namespace TolvoParser
