#include "devices/Udpsock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "devices/Commparser.h"
#include "tests/devices/Loopback.h"
#include "tests/devices/NetRunner.h"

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
  // The peer has to be bound before the socket is opened, because its port becomes the socket's
  // PortText. A failed open throws, so no test goes on with a half-made pair.
  UdpPair() : peer(BoundSocket(AF_INET, SOCK_DGRAM)) {
    socket.AddressText = "127.0.0.1";
    socket.PortText = std::to_string(PortOf(peer.Get()));
    if (!socket.OpenSocket()) throw std::runtime_error("OpenSocket");
  }
  // Cuts the buffer to the count that ReceiveDatagram returns, so zero bytes inside a datagram
  // survive and a wait that ends with nothing (count 0) gives an empty string.
  std::string Receive(int timeoutMs, int size = 2047) {
    std::string buffer(static_cast<size_t>(size), '\0');
    const int n = socket.ReceiveDatagram(buffer.data(), size, timeoutMs, 0);
    return buffer.substr(0, static_cast<size_t>(n));
  }

  TFd peer;
  TUdpSocket socket;
};

// Finds the port the socket sends from by letting the peer receive one byte and note its source.
// The read also takes the "x" out of the peer's queue, so later reads there see only what the test
// itself sends.
int SenderPort(UdpPair& pair) {
  int port = -1;
  EXPECT_EQ(pair.socket.SendDatagram("x", 1, 0), 1);
  ReceiveFrom(pair.peer.Get(), 1000, &port);
  return port;
}

// The socket starts out aimed at peer. After it receives "answer" from other, its next send must
// reach other, and the short 50 ms read shows that the old peer gets no copy.
TEST(UdpSocketTest, PeerFollowsTheSenderOfEachDatagram) {
  UdpPair pair;
  EXPECT_EQ(pair.socket.SendDatagram("hello", 5, 0), 5);
  int from = -1;
  EXPECT_EQ(ReceiveFrom(pair.peer.Get(), 1000, &from), "hello");
  TFd other = BoundSocket(AF_INET, SOCK_DGRAM);
  SendTo(other.Get(), "answer", from);
  EXPECT_EQ(pair.Receive(1000), "answer");
  // sin_port is in network byte order, so it is converted before it is compared with PortOf.
  EXPECT_EQ(ntohs(pair.socket.Peer().sin_port), PortOf(other.Get()));
  EXPECT_EQ(pair.socket.SendDatagram("again", 5, 0), 5);
  EXPECT_EQ(ReceiveFrom(other.Get(), 1000), "again");
  EXPECT_EQ(ReceiveFrom(pair.peer.Get(), 50), "");
}

// The limit is 2047 bytes: that length arrives whole, while 2048 is discarded without ending the
// wait or being delivered cut short.
TEST(UdpSocketTest, LongestDatagramWholeLongerDroppedAndTheWaitGoesOn) {
  UdpPair pair;
  const int port = SenderPort(pair);
  const std::string longest(2047, 'a');
  SendTo(pair.peer.Get(), longest, port);
  EXPECT_EQ(pair.Receive(1000), longest);

  // The oversized datagram comes from a socket of its own, so that the port check at the end can
  // tell whether a discarded datagram changed the peer.
  TFd stranger = BoundSocket(AF_INET, SOCK_DGRAM);
  SendTo(stranger.Get(), std::string(2048, 'b'), port);
  // The good datagram follows about 50 ms later, when Receive is normally already waiting. A wait
  // that ended at the discarded datagram would return an empty string here.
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
  // The sleep of 20 ms lets the datagram queue up before the call. With a timeout of 0 there is no
  // time to wait at all, so it is found only if the socket is looked at once before the time is
  // checked.
  for (int timeout : {5, 0}) {
    SCOPED_TRACE(timeout);
    SendTo(pair.peer.Get(), "waiting", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pair.Receive(timeout), "waiting");
  }
}

// A timeout of -1 sets no limit and nobody sends, so only the flag set by the other thread can end
// the call. It then returns 0, the same as a wait that ran out.
TEST(UdpSocketTest, BreakEndsAWaitWithoutLimit) {
  UdpPair pair;
  std::atomic<bool> breakFlag{false};
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    breakFlag = true;
  });
  char buffer[16];
  const auto start = Clock::now();
  EXPECT_EQ(pair.socket.ReceiveDatagram(buffer, sizeof buffer, -1, 0, &breakFlag), 0);
  breaker.join();
  EXPECT_LT(MillisecondsSince(start), 1000);
}

// Opening succeeds even with an unusable address or port; the refusal shows only as -1 from the
// send. A host name such as "localhost" is not resolved but refused like a bad port.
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
    EXPECT_TRUE(socket.OpenSocket());
    EXPECT_EQ(socket.SendDatagram("x", 1, 0), -1);
  }
}

// 0 stands for a refused text as well as for the text "0". A leading plus is accepted, but blanks,
// fractions and numbers above 65535 are not, and a long run of digits must give 0 instead of
// wrapping round to some valid port.
TEST(UdpSocketTest, PortTexts) {
  struct Case {
    const char* text;
    int port;
  };
  const Case cases[] = {{"5025", 5025}, {"+80", 80},  {"0", 0},  {"65535", 65535},
                        {"65536", 0},   {"70000", 0}, {"-1", 0}, {"5025.5", 0},
                        {" 80", 0},     {"80 ", 0},   {"", 0},   {"99999999999999", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UdpPortOf(c.text), c.port);
  }
}

// The timeout of 500 ms is far above the 100 ms allowed, so a closed socket that still waited
// would be noticed.
TEST(UdpSocketTest, ClosedSocketNeitherSendsNorWaits) {
  UdpPair pair;
  pair.socket.CloseSocket();
  EXPECT_FALSE(pair.socket.Active());
  EXPECT_EQ(pair.socket.SendDatagram("x", 1, 0), -1);
  const auto start = Clock::now();
  EXPECT_EQ(pair.Receive(500), "");
  EXPECT_LT(MillisecondsSince(start), 100);
}

// select() cannot wait on a descriptor above 1023; the wait must not care.
TEST(UdpSocketTest, WaitWorksAboveDescriptor1023) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // Raises only the soft limit, and no further than the hard one. With a hard limit of 1024, for
  // example, rlim_cur ends at 1024 and the test is skipped.
  if (limit.rlim_cur < 1200) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1200);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit below 1200";
  std::vector<TFd> filler;
  // New descriptors take the lowest free number, so with 1100 files held open the sockets made
  // next get numbers of at least 1100. The pair must therefore be created after the filler, and
  // the filler must stay alive until the end.
  for (int i = 0; i < 1100; ++i) filler.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  UdpPair pair;
  const int port = SenderPort(pair);
  SendTo(pair.peer.Get(), "high", port);
  EXPECT_EQ(pair.Receive(1000), "high");
}

// ---- The built-ins ----

using kxtest::ByteValues;
using kxtest::TNetRunner;

// The device built-ins are started once for this whole test program (Commparser_test.cpp).

class UdpBuiltinsTest : public ::testing::Test {
 protected:
  // Sockets outlive runs: each test starts with none.
  void TearDown() override {
    // Each slot is emptied under its own lock, and the pointer is reset so that the next test
    // finds the handle as not created.
    for (int i = 0; i < kCommSlots; ++i) {
      std::lock_guard lock(CommLocks[i]);
      delete UdpSockets[i];
      UdpSockets[i] = nullptr;
    }
  }
  // udpcreate of handle aimed at the peer.
  std::string Create(int handle, int timeout) const {
    return "udpcreate(" + std::to_string(handle) + ";'127.0.0.1';" +
           std::to_string(PortOf(peer.Get())) + ";" + std::to_string(timeout) + ")";
  }

  TNetRunner run;
  TFd peer = BoundSocket(AF_INET, SOCK_DGRAM);
};

TEST_F(UdpBuiltinsTest, AnswersGoToWhoeverSentTheLastDatagram) {
  TFd other = BoundSocket(AF_INET, SOCK_DGRAM);
  std::string first, second;
  // Go blocks inside udpreceivestring, so the remote end needs its own thread. It writes first and
  // second, which may be read only after the join.
  std::thread script([&] {
    int client = -1;
    first = ReceiveFrom(peer.Get(), 5000, &client);
    SendTo(other.Get(), "answer", client);
    second = ReceiveFrom(other.Get(), 5000);
  });
  EXPECT_EQ(run.Go("k=" + Create(0, 5000) +
                   ", c=udpsendstring(0;'hello'), r=udpreceivestring(0),"
                   " s=udpsendstring(0;'again')"),
            "5");
  script.join();
  // udpcreate returns -1 when it has made the socket, whereas -1 from a send means failure.
  EXPECT_EQ(run.Number("k"), -1);
  EXPECT_EQ(run.Number("c"), 5);
  EXPECT_EQ(first, "hello");
  EXPECT_EQ(run.Text("r"), "answer");
  EXPECT_EQ(second, "again");
  EXPECT_EQ(ReceiveFrom(peer.Get(), 50), "");
}

TEST_F(UdpBuiltinsTest, BytesArriveUnchangedInArraysAndUpToTheFirstZeroInTexts) {
  const std::string withZero("ab\0cd", 5);
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  const std::string longest(2047, '\xE9');
  std::string sent;
  std::thread script([&] {
    int client = -1;
    // The "go" datagram is read only for its source port, which the four answers need as their
    // destination.
    ReceiveFrom(peer.Get(), 5000, &client);
    for (const std::string& d : {withZero, withZero, all, longest}) SendTo(peer.Get(), d, client);
    sent = ReceiveFrom(peer.Get(), 5000);
  });
  // The answers are read in the order sent: the text stops at the zero byte and gives "ab", while
  // the array keeps all five bytes. On sending, an element loses its fraction and keeps its low
  // byte: 256 becomes 0x00, -1 becomes 0xFF and 128.7 becomes 0x80.
  EXPECT_EQ(run.Go(Create(0, 5000) +
                   ", udpsendstring(0;'go'), s=udpreceivestring(0), n=udpreceivebin(0;a[]),"
                   " m=udpreceivebin(0;b[]), l=udpreceivebin(0;c[]),"
                   " x[0]=65, x[1]=256, x[2]=-1, x[3]=128.7, udpsendbin(0;x[])"),
            "4");
  script.join();
  EXPECT_EQ(run.Text("s"), "ab");
  EXPECT_EQ(run.Number("n"), 5);
  EXPECT_EQ(run.Values("a"), (std::vector<double>{97, 98, 0, 99, 100}));
  EXPECT_EQ(run.Number("m"), 256);
  EXPECT_EQ(run.Values("b"), ByteValues(all));
  EXPECT_EQ(run.Number("l"), 2047);
  EXPECT_EQ(run.Values("c"), ByteValues(longest));
  EXPECT_EQ(sent, std::string("\x41\x00\xFF\x80", 4));
}

// The handle runs before the array is read: the datagram is the array as the handle left it.
TEST_F(UdpBuiltinsTest, SendsTheArrayAsTheHandleLeftIt) {
  struct Case {
    const char* program;
    const char* result;
    std::string sent;
  } cases[] = {
      {"a[0]=65, udpsendbin((a[2]=67, 0); a[])", "3", std::string("A\0C", 3)},
      {"a[0]=65, a[1]=66, a[2]=67, udpsendbin((arraycopy(a[];a[];1;1), 0); a[])", "1", "B"},
      {"a[0]=65, udpsendbin((a[1999]=90, 0); a[]) - 1990", "10", "A" + std::string(1998, '\0') + "Z"},
  };
  EXPECT_EQ(run.Go(Create(0, 1000)), "-1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(run.Go(c.program), c.result);
    EXPECT_EQ(ReceiveFrom(peer.Get(), 5000), c.sent);
  }
}

TEST_F(UdpBuiltinsTest, TimeOutGivesNothingAndEmptiesTheArray) {
  const auto start = Clock::now();
  EXPECT_EQ(run.Go("a[0]=1, a[1]=2, " + Create(0, 100) +
                   ", s=udpreceivestring(0), n=udpreceivebin(0;a[])"),
            "0");
  // Both receives wait their full 100 ms, one after the other.
  EXPECT_GE(MillisecondsSince(start), 200);
  EXPECT_EQ(run.Text("s"), "");
  EXPECT_TRUE(run.Values("a").empty());
}

TEST_F(UdpBuiltinsTest, HandlesZeroToFortyNineAndTheirMessages) {
  const std::string port = std::to_string(PortOf(peer.Get()));
  struct Case {
    std::string program;
    std::string result;
  };
  // The order matters, since handle 49 is created, used and closed by successive cases. Fractions
  // are dropped before the range check, so 49.9 means 49 and -0.5 means 0. Closing a handle that
  // has no socket gives 0, not an error.
  const Case cases[] = {
      {"udpcreate(-1;'127.0.0.1';5025;10)", "Error: udpcreate: Illegal handle value"},
      {"udpcreate(50;'127.0.0.1';5025;10)", "Error: udpcreate: Illegal handle value"},
      {"udpclose(-1)", "Error: udpsendstring: Illegal handle value"},
      {"udpsendstring(50;'x')", "Error: udpsendstring: Illegal handle value"},
      {"udpreceivestring(-1)", "Error: udpsendstring: Illegal handle value"},
      {"udpsendbin(50;a[])", "Error: udpsendbin: Illegal handle value"},
      {"udpreceivebin(-1;a[])", "Error: udpreceivebin: Illegal handle value"},
      {"udpsendstring(3;'x')", "Error: udpsendstring: UDP socket has not been created"},
      {"udpreceivestring(3)", "Error: udpsendstring: UDP socket has not been created"},
      {"udpsendbin(3;a[])", "Error: udpsendbin: UDP socket has not been created"},
      {"udpreceivebin(3;a[])", "Error: udpreceivebin: UDP socket has not been created"},
      {"udpclose(3)", "0"},
      {"udpclose(-0.5)", "0"},
      // A high handle is usable and closable by every built-in.
      {"udpcreate(49.9;'127.0.0.1';" + port + ";100), udpsendstring(49;'x49')", "3"},
      {"a[0]=1, udpsendbin(49;a[])", "1"},
      {"udpreceivebin(49;a[])", "0"},
      {"udpclose(49), udpsendstring(49;'y')",
       "Error: udpsendstring: UDP socket has not been created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(run.Go(c.program), c.result);
  }
  // The two datagrams sent through handle 49 have been queued at the peer since the loop and come
  // out in the order sent.
  EXPECT_EQ(ReceiveFrom(peer.Get(), 1000), "x49");
  EXPECT_EQ(ReceiveFrom(peer.Get(), 1000), std::string(1, '\1'));
  for (const char* program : {"udpsendbin(0;5)", "udpreceivebin(0;a)", "udpreceivebin(0;a[0]+1)"}) {
    SCOPED_TRACE(program);
    EXPECT_NE(run.Go(program).find("Illegal argument"), std::string::npos);
  }
}

// Here k holds the -1 of a successful udpcreate, while the -1 returned by the run is the failed
// send.
TEST_F(UdpBuiltinsTest, HostNamesAndPortsOutOfRangeGiveSocketsThatCannotSend) {
  EXPECT_EQ(run.Go("k=udpcreate(0;'localhost';5025;10), udpsendstring(0;'x')"), "-1");
  EXPECT_EQ(run.Number("k"), -1);
  EXPECT_EQ(run.Go("k=udpcreate(1;'127.0.0.1';70000;10), udpsendstring(1;'x')"), "-1");
  EXPECT_EQ(run.Number("k"), -1);
}

TEST_F(UdpBuiltinsTest, BreakEndsAWaitWithoutLimit) {
  const auto start = Clock::now();
  EXPECT_EQ(run.GoBreakingAfter(100, Create(0, -1) + ", udpreceivestring(0)"), "Error: Stopped");
  EXPECT_LT(MillisecondsSince(start), 2000);
}

TEST_F(UdpBuiltinsTest, SocketsLastFromRunToRunUntilClosed) {
  EXPECT_EQ(run.Go(Create(0, 1000)), "-1");
  EXPECT_EQ(run.Go("udpsendstring(0;'second')"), "6");
  EXPECT_EQ(ReceiveFrom(peer.Get(), 1000), "second");
  EXPECT_EQ(run.Go("udpclose(0), udpsendstring(0;'x')"),
            "Error: udpsendstring: UDP socket has not been created");
}

// Arguments are evaluated before the socket is touched. A failing or interrupted one must send
// nothing, and in udpcreate it must not replace the socket already in slot 0.
TEST_F(UdpBuiltinsTest, AFailedOrBrokenArgumentLeavesTheSocketAlone) {
  EXPECT_EQ(run.Go(Create(0, 1000)), "-1");
  EXPECT_EQ(run.Go("udpsendstring(0;execute('no-such-command-kx';''))"),
            "Error: Execute failed (maybe unknown command)");
  EXPECT_EQ(run.Go("udpcreate(0;execute('no-such-command-kx';'');1;1)"),
            "Error: Execute failed (maybe unknown command)");
  // rfind with position 0 tests for the prefix only, so the wording after "Error: " is left open.
  EXPECT_EQ(run.GoBreakingAfter(50, "udpsendstring(0;string(sleep(300)))").rfind("Error: ", 0), 0u);
  EXPECT_EQ(ReceiveFrom(peer.Get(), 100), "");
  // The socket made first is still there, aimed at the peer.
  EXPECT_EQ(run.Go("udpsendstring(0;'still')"), "5");
  EXPECT_EQ(ReceiveFrom(peer.Get(), 1000), "still");
}

TEST_F(UdpBuiltinsTest, RowsAsRegistered) {
  using kxtest::Is;
  const kxtest::TNetRow rows[] = {
      {"udpcreate", "handle;address;port;timeout", nullptr, 4, Is<TUdpCreate>},
      {"udpsendstring", "handle;string", nullptr, 2, Is<TUdpSendString>},
      {"udpreceivestring", "handle", nullptr, 1, Is<TUdpReceiveString>},
      {"udpsendbin", "handle;arr[]", "na", 2, Is<TUdpSendBin>},
      {"udpreceivebin", "handle;arr[]", "na", 2, Is<TUdpReceiveBin>},
      {"udpclose", "handle", nullptr, 1, Is<TUdpClose>},
  };
  kxtest::ExpectRows(rows, CategoryNetIO);
}

TEST_F(UdpBuiltinsTest, EveryHelpExampleParses) {
  for (const TCommRow& row : UdpFamily.Rows) {
    SCOPED_TRACE(row.Name);
    // A missing example must end the test here, before the null pointer reaches Prepare.
    ASSERT_NE(row.Example, nullptr);
    EXPECT_NE(row.ExampleText, nullptr);
    EXPECT_EQ(run.Prepare(row.Example), "");
  }
}

}  // namespace
}  // namespace TolvoParser
