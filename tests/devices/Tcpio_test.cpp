/*
 * Tests the TCP client against peers on the loopback addresses, first as a class and then through
 * the tcp built-ins that programs call by handle number. A server's script runs on the server's
 * own thread, so bytes it collects are compared after the server's destructor has joined that
 * thread. Declaration order matters for this: a client or runner declared after its server goes
 * first and closes the connection, which lets a collecting script return. In the other order the
 * server would wait for a script that waits for the client.
 */
#include "devices/Tcpio.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <memory>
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
using kxtest::Collects;
using kxtest::MillisecondsSince;
using kxtest::PortOf;
using kxtest::SendAll;
using kxtest::TFd;
using kxtest::TServer;
using kxtest::WaitUntil;
using Clock = std::chrono::steady_clock;

// A server script that sends bytes and then holds the connection until the server ends.
TServer::Script SendsAndHolds(std::string bytes = "") {
  // The bytes are captured by value because the script runs after this function has returned.
  // Waiting for done keeps the connection open: the server closes it as soon as the script
  // returns.
  return [bytes](int fd, const std::atomic<bool>& done) {
    SendAll(fd, bytes.data(), bytes.size());
    WaitUntil(done);
  };
}

// A server script that resets the connection (closes it with a linger of 0) once a byte has come:
// a reset before the client has seen its connection would fail the connect instead.
TServer::Script ResetsAfterOneByte() {
  return [](int fd, const std::atomic<bool>&) {
    char byte;
    ::recv(fd, &byte, 1, 0);
    // The fields are on and 0 seconds. The server closes the socket after the script returns, and
    // that close then sends a reset instead of an orderly end.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  };
}

// Every package until the bytes are complete (or a wait of 2 s finds nothing).
std::string Drain(TTCPClient& client, size_t total, std::vector<int>* lengths = nullptr) {
  // The client keeps this time-out afterwards; a test that needs another one sets it again.
  client.Timeout = 2000;
  std::string received;
  // A stream that stops early ends the loop with a short text, so the caller's comparison fails
  // instead of the test hanging.
  while (received.size() < total && client.WaitForData()) {
    const TRecPackage package = client.PopPackage();
    if (lengths != nullptr) lengths->push_back(package.Length());
    received += package.Text();
  }
  return received;
}

TEST(TcpClientTest, StreamArrivesAsPackagesOfAtMostTheBufferSizeInOrder) {
  std::string bytes(5000, '\0');
  // Values 1 to 253, with a period that does not divide 2048, so lost or swapped packages change
  // the text. The single zero byte at 3000 shows that a package is not cut there.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253 + 1);
  bytes[3000] = '\0';
  for (int family : {AF_INET, AF_INET6}) {
    SCOPED_TRACE(family == AF_INET ? "127.0.0.1" : "::1");
    TServer server(family, SendsAndHolds(bytes));
    TTCPClient client(family == AF_INET ? "127.0.0.1" : "::1", server.Port(), 2048);
    ASSERT_TRUE(client.Connected());
    std::vector<int> lengths;
    EXPECT_EQ(Drain(client, bytes.size(), &lengths), bytes);
    for (int length : lengths) {
      EXPECT_GE(length, 1);
      EXPECT_LE(length, 2048);
    }
    // The stream is complete, so a package still queued would hold bytes that were never sent.
    EXPECT_FALSE(client.HasData());
  }
}

TEST(TcpClientTest, WaitWithoutDataLastsTheTimeOut) {
  TServer server(AF_INET, SendsAndHolds());
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(client.Timeout, 4000);
  client.Timeout = 200;
  auto start = Clock::now();
  EXPECT_FALSE(client.WaitForData());
  EXPECT_GE(MillisecondsSince(start), 200);
  // With 0 the wait looks once and returns instead of waiting without limit.
  client.Timeout = 0;
  start = Clock::now();
  EXPECT_FALSE(client.WaitForData());
  EXPECT_LT(MillisecondsSince(start), 100);
  // Popping from an empty queue is allowed and gives a package whose data pointer is null.
  EXPECT_TRUE(client.PopPackage().Data() == nullptr);
}

TEST(TcpClientTest, FailedConnectionsLeaveNoConnection) {
  std::string closedPort;
  {
    // The port belonged to a listener that closes at the end of this block, so a connection to it
    // is refused.
    TFd listener = BoundSocket(AF_INET, SOCK_STREAM);
    closedPort = std::to_string(PortOf(listener.Get()));
  }
  struct Case {
    const char* host;
    std::string port;
  };
  // A refused port, a host that cannot resolve (the .invalid domain is reserved for that), an
  // unknown service name and empty texts. Each leaves a client that can still be used: sending
  // gives 0, not the -1 of a broken connection.
  for (const Case& c : {Case{"127.0.0.1", closedPort}, Case{"no-such-host.invalid", "80"},
                        Case{"127.0.0.1", "no-such-service"}, Case{"", ""}}) {
    SCOPED_TRACE(std::string(c.host) + " " + c.port);
    TTCPClient client(c.host, c.port, 2048);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.SendBytes("x", 1), 0);
    EXPECT_FALSE(client.HasData());
  }
}

TEST(TcpClientTest, AddressesAreTriedInTurnUntilOneConnects) {
  std::atomic<bool> accepted{false};
  TServer server(AF_INET, [&](int, auto&) { accepted = true; });
  // Declared outside the block below, because the address list points to it until the connect is
  // done.
  sockaddr_in6 refusing{};
  {
    TFd closed = BoundSocket(AF_INET6, SOCK_STREAM);
    refusing.sin6_family = AF_INET6;
    refusing.sin6_addr = in6addr_loopback;
    refusing.sin6_port = htons(static_cast<uint16_t>(PortOf(closed.Get())));
  }
  sockaddr_in listening = kxtest::Loopback4(std::stoi(server.Port()));
  // The list is built by hand to fix its order: the refusing IPv6 address first, then the
  // listening IPv4 one. A resolver could give either first.
  addrinfo second{};
  second.ai_family = AF_INET;
  second.ai_socktype = SOCK_STREAM;
  second.ai_addr = reinterpret_cast<sockaddr*>(&listening);
  second.ai_addrlen = sizeof listening;
  // Copied before ai_next is set, so second keeps its null link and ends the list.
  addrinfo first = second;
  first.ai_family = AF_INET6;
  first.ai_addr = reinterpret_cast<sockaddr*>(&refusing);
  first.ai_addrlen = sizeof refusing;
  first.ai_next = &second;
  TFd connected(ConnectToAny(&first, nullptr));
  EXPECT_GE(connected.Get(), 0);
  // The system completes a connection in the backlog before the server's thread accepts it, so the
  // flag may come later than the connect.
  WaitUntil(accepted);
  EXPECT_TRUE(accepted);
}

TEST(TcpClientTest, SendAfterThePeerResetGivesMinusOneWithoutSignal) {
  TServer server(AF_INET, ResetsAfterOneByte());
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client.Connected());
  // This byte is what the server's script waits for before it resets the connection.
  EXPECT_EQ(client.SendBytes("g", 1), 1);
  int result = 0;
  // Sends can still succeed until the reset has reached the client, so it tries for about 2 s (200
  // times 10 ms). A SIGPIPE raised here would end the whole test program.
  for (int i = 0; i < 200 && result != -1; ++i) {
    result = client.SendBytes("ping", 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(result, -1);
}

TEST(TcpClientTest, PackagesSentBeforeThePeerClosedStayReadable) {
  // The script returns right after sending, so the connection closes while the bytes may still be
  // unread. The length of 5 is given because the text has a zero byte inside.
  TServer server(AF_INET, [](int fd, auto&) { SendAll(fd, "abc\0d", 5); });
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(Drain(client, 5), std::string("abc\0d", 5));
  client.Timeout = 100;
  const auto start = Clock::now();
  // With the queue empty, a closed connection does not cut the wait short: it still lasts the
  // whole time-out.
  EXPECT_FALSE(client.WaitForData());
  EXPECT_GE(MillisecondsSince(start), 100);
}

TEST(TcpClientTest, SendsEveryByteAndCountsThem) {
  // 4 MiB are more than a socket normally takes at once, so the client has to carry on after
  // partial sends. The pattern below runs through all 256 byte values, as 7 is odd.
  std::string bytes(4 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  std::string received;
  {
    TServer server(AF_INET, Collects(received));
    TTCPClient client("127.0.0.1", server.Port(), 2048);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.SendBytes(bytes.data(), static_cast<int>(bytes.size())),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(client.SendBytes("", 0), 0);
  }  // the client closes, so the server's script ends
  // Compared as a bool so that a failure does not print megabytes.
  EXPECT_TRUE(received == bytes);
}

TEST(TcpClientTest, DeletingAClientWhoseThreadWaitsIsPromptAndFreesTheNumberCleanly) {
  TServer server(AF_INET, SendsAndHolds());
  auto client = std::make_unique<TTCPClient>("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client->Connected());
  // Gives the client's thread time to settle into its wait, the state in which deleting could
  // hang.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto start = Clock::now();
  client.reset();
  EXPECT_LT(MillisecondsSince(start), 500);
  // The numbers come free now; whoever takes one keeps what it reads.
  int pipes[2];
  // A new pipe takes the lowest free descriptors, which are likely to include the one the client
  // gave up. A client thread still reading that number would swallow the four bytes; the pause
  // before the read gives it time to do so.
  ASSERT_EQ(::pipe(pipes), 0);
  TFd in(pipes[0]), out(pipes[1]);
  ASSERT_EQ(::write(out.Get(), "keep", 4), 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  char buffer[8] = {};
  EXPECT_EQ(::read(in.Get(), buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "keep");
}

TEST(TcpClientTest, QueueHoldsAtMostItsLimitAndLosesNothing) {
  constexpr size_t kTotal = size_t{256} << 20;
  constexpr size_t kChunk = 1 << 20;
  // The number of the 2048-byte block, i >> 11, is mixed in so that blocks differ from each other:
  // byteAt(0) is 0 and byteAt(2048) is (2048 ^ 1) % 251 = 41.
  auto byteAt = [](size_t i) { return static_cast<char>((i ^ (i >> 11)) % 251); };
  TServer server(AF_INET, [&](int fd, auto&) {
    std::string chunk(kChunk, '\0');
    for (size_t sent = 0; sent < kTotal; sent += kChunk) {
      for (size_t i = 0; i < kChunk; ++i) chunk[i] = byteAt(sent + i);
      // Blocks while the client has stopped reading, which is how the limit of the queue holds the
      // server back. It gives false when the client is gone, and the script ends.
      if (!SendAll(fd, chunk.data(), chunk.size())) return;
    }
  });
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client.Connected());
  // The queue fills up to within one read of its limit, and stays there.
  const auto start = Clock::now();
  while (client.QueuedBytes() + (1 << 20) < TTCPClient::kQueueLimit &&
         MillisecondsSince(start) < 30000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Time in which a queue that ignored its limit would grow past it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(client.QueuedBytes(), TTCPClient::kQueueLimit);
  EXPECT_GT(client.QueuedBytes() + (1 << 20), TTCPClient::kQueueLimit);
  client.Timeout = 5000;
  size_t received = 0;
  bool inOrder = true;
  while (received < kTotal && client.WaitForData()) {
    const TRecPackage package = client.PopPackage();
    const uint8_t* data = package.Data();
    for (int i = 0; i < package.Length(); ++i) {
      // Gathered in one flag, since an expectation for each of 256 Mi bytes would be far too slow.
      inOrder &= data[i] == static_cast<uint8_t>(byteAt(received + static_cast<size_t>(i)));
    }
    received += static_cast<size_t>(package.Length());
    // True when a package has just reached or passed a multiple of 64 MiB: packages have at most
    // 2048 bytes, so the remainder is then below 2048. The limit is thus checked a few times while
    // the server refills the queue.
    if (received % (kTotal / 4) < 2048) {
      EXPECT_LE(client.QueuedBytes(), TTCPClient::kQueueLimit);
    }
  }
  EXPECT_EQ(received, kTotal);
  EXPECT_TRUE(inOrder);
}

TEST(TcpClientTest, BreakEndsAWaitWithoutLimitAndASendNobodyTakes) {
  TServer server(AF_INET, SendsAndHolds());
  TTCPClient client("127.0.0.1", server.Port(), 2048);
  ASSERT_TRUE(client.Connected());
  // -1 waits without limit, so the flag alone can end the wait.
  client.Timeout = -1;
  std::atomic<bool> breakFlag{false};
  auto breakSoon = [&] {
    return std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      breakFlag = true;
    });
  };
  std::thread breaker = breakSoon();
  auto start = Clock::now();
  EXPECT_FALSE(client.WaitForData(&breakFlag));
  EXPECT_LT(MillisecondsSince(start), 1000);
  // Joined before breaker is assigned again: assigning to a thread that is still joinable ends the
  // program.
  breaker.join();

  breakFlag = false;
  // The server's script never receives, so the socket buffers fill up long before 64 MiB and the
  // send has to wait.
  const std::string big(64 << 20, 'x');
  breaker = breakSoon();
  start = Clock::now();
  const int sent = client.SendBytes(big.data(), static_cast<int>(big.size()), &breakFlag);
  EXPECT_LT(MillisecondsSince(start), 2000);
  // A send ended by the break gives the number of bytes taken so far, neither -1 nor the whole
  // length.
  EXPECT_GE(sent, 0);
  EXPECT_LT(sent, static_cast<int>(big.size()));
  breaker.join();
}

// ---- The built-ins ----

using kxtest::ByteValues;
using kxtest::TNetRunner;

// The device built-ins are started once for this whole test program (Commparser_test.cpp).

TEST(TcpBuiltinsTest, RowsAsRegistered) {
  using kxtest::Is;
  // In the order of the function table: ExpectRows finds the first name and compares the entries
  // that follow it one by one.
  const kxtest::TNetRow rows[] = {
      {"tcpopen", "host;port", nullptr, 2, Is<TTCPClientOpen>},
      {"tcpclose", "handle", nullptr, 1, Is<TTCPClientClose>},
      {"tcpread", "handle", nullptr, 1, Is<TTCPClientRead>},
      {"tcpreadbin", "handle;arr[]", nullptr, 2, Is<TTCPClientReadBin>},
      {"tcpsendbin", "handle;arr[]", nullptr, 2, Is<TTCPClientSendBin>},
      {"tcpsend", "handle;string", nullptr, 2, Is<TTCPClientSend>},
      {"tcphasdata", "handle", nullptr, 1, Is<TTCPClientHasData>},
      {"tcpsettimeout", "handle;timeout", nullptr, 2, Is<TTCPClientSetTimeout>},
  };
  kxtest::ExpectRows(rows, CategoryNetIO);
  auto record = [](const char* name) {
    // The name has to be in the table, as the position found is dereferenced directly.
    return *std::find_if(CommFunctionTable.begin(), CommFunctionTable.end(),
                         [&](auto* r) { return std::string(r->Name) == name; });
  };
  EXPECT_EQ(record("tcpopen")->Example, nullptr);
  // tcpclose has help of its own; tcpsendbin's says that it sends.
  EXPECT_STRNE(record("tcpclose")->Description, record("tcpsettimeout")->Description);
  // rfind from position 0 matches at the start or not at all, so this asks whether the text begins
  // with the word.
  EXPECT_EQ(std::string(record("tcpsendbin")->Description).rfind("Sends", 0), 0u);
}

std::string Open(const TServer& server) { return "tcpopen('127.0.0.1';'" + server.Port() + "')"; }

TEST(TcpBuiltinsTest, PackagesArriveWholeAsTextsAndArrays) {
  std::string bytes(5000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 % 256);
  bytes[4000] = '\0';
  TServer first(AF_INET, SendsAndHolds(bytes));
  TServer second(AF_INET6, SendsAndHolds(bytes));
  TNetRunner run;
  // Both loops read until 5000 bytes are there, however the stream was divided. b equals the bytes
  // only if each tcpreadbin leaves just its own package in a, replacing the one before. The last
  // value, r, is the 0 of a successful read.
  EXPECT_EQ(run.Go("h=" + Open(first) +
                   ", s='', while(length(s)<5000; s=s+tcpread(h)),"
                   " g=tcpopen('::1';" +
                   second.Port() +
                   "),"
                   " while(length(b[])<5000; r=tcpreadbin(g;a[]), append(b[];a[])), r"),
            "0");
  // The first free handle is given out, so the two opens get 0 and 1.
  EXPECT_EQ(run.Number("h"), 0);
  EXPECT_EQ(run.Number("g"), 1);
  EXPECT_TRUE(run.Text("s") == bytes);
  EXPECT_EQ(run.Values("b"), ByteValues(bytes));
}

TEST(TcpBuiltinsTest, ReadsWithoutDataWaitTheTimeOutOrNothingWithoutConnection) {
  TServer server(AF_INET, SendsAndHolds());
  TNetRunner run;
  auto start = Clock::now();
  EXPECT_EQ(run.Go("h=" + Open(server) +
                   ", t=tcpsettimeout(h;200), a[0]=7, tcpreadbin(h;a[]),"
                   " tcpread(h)"),
            "0");
  // Two reads, binary and text, wait 200 ms each.
  EXPECT_GE(MillisecondsSince(start), 400);
  EXPECT_EQ(run.Number("t"), 1);
  // A read that finds nothing leaves the array as it was instead of emptying it.
  EXPECT_EQ(run.Values("a"), std::vector<double>{7});
  start = Clock::now();
  // Handle 5 is not open in this run, so each call returns at once without waiting for a time-out.
  EXPECT_EQ(run.Go("a[0]=7, tcpreadbin(5;a[]), x=tcphasdata(5), y=tcpsend(5;'x'), tcpread(5)"),
            "0");
  EXPECT_LT(MillisecondsSince(start), 100);
  EXPECT_EQ(run.Values("a"), std::vector<double>{7});
}

TEST(TcpBuiltinsTest, HandlesAreNumbersFromZeroToBelowFiftyAndAreReused) {
  // Connections wait in the listener's backlog; nobody needs to accept them.
  TFd listener = BoundSocket(AF_INET, SOCK_STREAM);
  const std::string open = "tcpopen('127.0.0.1';" + std::to_string(PortOf(listener.Get())) + ")";
  TNetRunner run;
  // The 51st open finds no slot and gives -1. Handles are cut to whole numbers, 49.5 to 49 and 0.7
  // to 0, but -0.5 is refused although cutting would make it 0, and so are 50 and NaN. The second
  // close of 0 gives 0. The result of the whole program is k, the handle 0 given out again.
  EXPECT_EQ(run.Go("for(i=0;i<51;i+=1; h[i]=" + open +
                   "),"
                   " a=tcpsettimeout(49.5;10), b=tcpsettimeout(0.7;10), c=tcpsettimeout(50;10),"
                   " d=tcpsettimeout(-0.5;10), e=tcpsettimeout(0/0;10),"
                   " f=tcpclose(0), g=tcpclose(0), k=" +
                   open),
            "0");
  const std::vector<double> handles = run.Values("h");
  ASSERT_EQ(handles.size(), 51u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(handles[static_cast<size_t>(i)], i);
  EXPECT_EQ(handles[50], -1);
  for (const char* used : {"a", "b", "f"}) EXPECT_EQ(run.Number(used), 1) << used;
  for (const char* refused : {"c", "d", "e", "g"}) EXPECT_EQ(run.Number(refused), 0) << refused;
  // The end of the run has emptied all the slots, though the program closed just one handle.
  EXPECT_TRUE(std::all_of(TcpClients, TcpClients + kCommSlots, [](auto* c) { return !c; }));
}

TEST(TcpBuiltinsTest, OpensThatFailGiveMinusOne) {
  std::string closedPort;
  {
    TFd listener = BoundSocket(AF_INET, SOCK_STREAM);
    closedPort = std::to_string(PortOf(listener.Get()));
  }
  TNetRunner run;
  // A numeric host, a port that refuses and a name that does not resolve all give -1 as an
  // ordinary result, not as an error that stops the program.
  for (const std::string& program :
       {std::string("tcpopen(127;80)"), "tcpopen('127.0.0.1';" + closedPort + ")",
        std::string("tcpopen('no-such-host.invalid';80)")}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(run.Go(program), "-1");
  }
}

TEST(TcpBuiltinsTest, SendsTextsAndBytes) {
  std::string received;
  {
    TServer server(AF_INET, Collects(received));
    TNetRunner run;
    // Each element is sent as its low byte: 65 is 0x41, 256 is 0x00 and -1 is 0xFF. n counts these
    // 3 bytes, and the final 2 is the length of 'xy'.
    EXPECT_EQ(run.Go("h=" + Open(server) +
                     ", a[0]=65, a[1]=256, a[2]=-1, n=tcpsendbin(h;a[]),"
                     " tcpsend(h;'xy')"),
              "2");
    EXPECT_EQ(run.Number("n"), 3);
  }
  EXPECT_EQ(received, std::string("\x41\x00\xFFxy", 5));
  TNetRunner run;
  // A number or a scalar in place of the array is refused as an argument, so these two need no
  // open connection.
  EXPECT_NE(run.Go("tcpsendbin(0;5)").find("Illegal argument"), std::string::npos);
  EXPECT_NE(run.Go("tcpreadbin(0;a)").find("Illegal argument"), std::string::npos);
}

TEST(TcpBuiltinsTest, SendAfterAResetGivesMinusOne) {
  TServer server(AF_INET, ResetsAfterOneByte());
  TNetRunner run;
  // The first send sets off the reset. The loop then sends every 10 ms until one gives -1, for at
  // most 200 turns, because the reset takes a moment to arrive.
  EXPECT_EQ(run.Go("h=" + Open(server) +
                   ", tcpsend(h;'g'), r=0, i=0,"
                   " while((r!=-1) & (i<200); r=tcpsend(h;'ping'), sleep(10), i+=1), r"),
            "-1");
}

TEST(TcpBuiltinsTest, ConnectionsEndWithTheRunThatOpenedThem) {
  TFd listener = BoundSocket(AF_INET, SOCK_STREAM);
  const std::string open = "tcpopen('127.0.0.1';" + std::to_string(PortOf(listener.Get())) + ")";
  TNetRunner run;
  // The page program and the global program each open a connection in the same run.
  EXPECT_EQ(run.Go("h=" + open, "$g=" + open), "0");
  EXPECT_EQ(run.Number("h"), 0);
  // Had handle 0 outlived the run, tcpclose would give 1 and so would the sum.
  EXPECT_EQ(run.Go("tcphasdata(0) + tcpclose(0)"), "0");
}

TEST(TcpBuiltinsTest, BreakEndsAReadWithoutLimit) {
  TServer server(AF_INET, SendsAndHolds());
  TNetRunner run;
  const auto start = Clock::now();
  // The time-out of -1 makes the read endless, so the break after 100 ms is what ends it. The run
  // then reports an error rather than an empty text.
  const std::string result =
      run.GoBreakingAfter(100, "h=" + Open(server) + ", tcpsettimeout(h;-1), tcpread(h)");
  EXPECT_EQ(result.rfind("Error: ", 0), 0u) << result;
  EXPECT_LT(MillisecondsSince(start), 2000);
}

TEST(TcpBuiltinsTest, AFailedArgumentSendsNothing) {
  std::string received;
  {
    TServer server(AF_INET, Collects(received));
    TNetRunner run;
    // The text argument fails while it is evaluated, which must happen before anything goes out on
    // the open connection.
    EXPECT_EQ(run.Go("h=" + Open(server) + ", tcpsend(h;execute('no-such-command-kx';''))"),
              "Error: Execute failed (maybe unknown command)");
  }
  // Read after the block, when the server's thread has been joined and nothing more can be added.
  EXPECT_EQ(received, "");
}

}  // namespace
}  // namespace TolvoParser
