/*
 * Checks serial ports from the description text up to the script built-ins. Descriptions are
 * parsed into settings, and settings are turned into termios flags. A handler is then driven over
 * a pty: the environment variable for the port number leads it to the slave side, while the test
 * reads and writes the master as the device. The last group runs whole script programs against the
 * same kind of pty. There the device has to wait for a byte from the program before it answers,
 * because opening a port discards earlier input.
 */
#include "devices/Commhandler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devices/Commparser.h"
#include "tests/devices/Loopback.h"
#include "tests/devices/NetRunner.h"

namespace TolvoParser {
namespace {

using kxtest::MillisecondsSince;
using kxtest::TFd;
using Clock = std::chrono::steady_clock;

TEST(SerialDescriptionTest, TextsAndTheirSettings) {
  struct Case {
    const char* text;
    bool readable;
    // In order: speed, parity letter in lower case, data bits, stop bits in tenths (15 is 1.5),
    // XON/XOFF, CTS/RTS handshake. The first case shows that {} stands for 9600, 'n', 8, 10 with
    // both handshakes off.
    TSerialSettings settings;
  };
  // Both forms are covered, key=value and the comma list. The comma form takes short speeds (11 is
  // 110, 96 is 9600, 19 is 19200) and a last x or p for the handshake. Limits depend on each
  // other: 1.5 stop bits pass with 5 data bits but not with 8.
  const Case cases[] = {
      {"baud=9600 parity=N stop=1 data=8", true, {}},
      {"", true, {}},
      {"BAUD=19200 PARITY=E DATA=7 STOP=2", true, {19200, 'e', 7, 20}},
      {"com3: baud=115200 parity=o", true, {115200, 'o', 8, 10}},
      {"baud=1200 parity=m data=5 stop=1.5", true, {1200, 'm', 5, 15}},
      {"baud=250000 parity=s", true, {250000, 's', 8, 10}},
      {"xon=on octs=on", true, {9600, 'n', 8, 10, true, true}},
      {"odsr=on idsr=off dtr=hs rts=tg to=on", true, {}},
      {"9600,n,8,1", true, {}},
      {"96,e,7,2", true, {9600, 'e', 7, 20}},
      {"11", true, {110, 'n', 8, 10}},
      {"19,o", true, {19200, 'o', 8, 10}},
      {"COM1: 2400 , N , 8 , 1", true, {2400, 'n', 8, 10}},
      {"9600,n,8,1,x", true, {9600, 'n', 8, 10, true, false}},
      {"9600,n,8,1,p", true, {9600, 'n', 8, 10, false, true}},
      {"baud=9600 parity=q", false, {}},
      {"baud=fast", false, {}},
      {"baud=0", false, {}},
      {"data=9", false, {}},
      {"data=8 stop=1.5", false, {}},
      {"stop=3", false, {}},
      {"xon=yes", false, {}},
      {"speed=9600", false, {}},
      {"baud 9600", false, {}},
      {"9600,n,8,1,p,x", false, {}},
      {"9600,n,4", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<TSerialSettings> s = ParseSerialDescription(c.text);
    ASSERT_EQ(s.has_value(), c.readable);
    // The assertion above has matched has_value() with readable, so only the unreadable texts skip
    // the comparison.
    if (s) {
      EXPECT_TRUE(*s == c.settings);
    }
  }
}

TEST(SerialDescriptionTest, SettingsAsTermiosFlags) {
  // Starts with translation, echo, line editing and hardware handshake switched on, so the checks
  // show that applying settings clears old flags as well as setting new ones.
  termios t{};
  t.c_iflag = ICRNL | IXANY;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ECHO | ICANON;
  t.c_cflag = CRTSCTS | HUPCL;
  // Mark parity needs PARENB, PARODD and CMSPAR together, and 20 tenths of a stop bit become
  // CSTOPB.
  ApplySerialSettings({9600, 'm', 7, 20, true, false}, t);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS7});
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t{PARENB | PARODD | CMSPAR});
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & (CLOCAL | CREAD));
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t{IXON | IXOFF});
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));
  // Applied to the same termios: space parity must drop the PARODD left by mark parity, one stop
  // bit must drop CSTOPB, and the handshake changes from XON/XOFF to CRTSCTS.
  ApplySerialSettings({9600, 's', 8, 10, false, true}, t);
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t{PARENB | CMSPAR});
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
}

TEST(SerialDescriptionTest, DevicePaths) {
  ::unsetenv("TESSIVANE_COM7");
  // System ports count from 1 and ttyS devices from 0, so port 50 is ttyS49. The environment
  // variable, when set, replaces this path.
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(50), "/dev/ttyS49");
  ::setenv("TESSIVANE_COM7", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialDevicePath(7), "/dev/ttyUSB0");
  ::unsetenv("TESSIVANE_COM7");
}

// A pty whose slave is named in TESSIVANE_COM<port>; the test plays the device on the master.
class TPtyDevice {
 public:
  explicit TPtyDevice(uint32_t port) : port_(port) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    master_.Reset(master);
    // Holding the slave open keeps the pty alive between opens. On Linux the master would
    // otherwise report a hang-up as soon as a handler closed the only slave descriptor.
    slave_.Reset(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Raw mode turns off echo, line editing and newline translation, so the line discipline does
    // not alter the bytes or send them back to the master.
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    ::setenv(Variable().c_str(), ::ttyname(slave), 1);
  }
  // Without this a later lookup of the same port number would find the path of a pty that is gone.
  ~TPtyDevice() { ::unsetenv(Variable().c_str()); }
  void Send(const std::string& bytes) {
    // A short write counts as a failure. The assertion returns from Send only, so the calling test
    // goes on.
    ASSERT_EQ(::write(master_.Get(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // What the port wrote, within timeoutMs after the last byte.
  std::string Received(size_t count, int timeoutMs = 1000) {
    std::string bytes;
    pollfd p{master_.Get(), POLLIN, 0};
    // The time-out starts again with each block. The result is shorter than count when the device
    // side stays quiet for that long.
    while (bytes.size() < count && ::poll(&p, 1, timeoutMs) == 1) {
      char block[4096];
      // Reads no more than is still wanted, so bytes beyond count stay in the pty for the next
      // call.
      const ssize_t n = ::read(master_.Get(), block, std::min(sizeof block, count - bytes.size()));
      // After a hang-up poll still returns 1, and the failing read is what ends the loop.
      if (n <= 0) break;
      bytes.append(block, static_cast<size_t>(n));
    }
    return bytes;
  }
  void CloseMaster() { master_.Reset(); }
  uint32_t Port() const { return port_; }

 private:
  std::string Variable() const { return "TESSIVANE_COM" + std::to_string(port_); }
  uint32_t port_;
  TFd master_;
  TFd slave_;
};

constexpr const char* kDescription = "baud=9600 parity=N stop=1 data=8";

// A handler as commopen makes it for a time-out of t ms.
std::unique_ptr<TCommHandler> OpenPort(const TPtyDevice& device, int32_t t,
                                       const char* description = kDescription) {
  // The time-outs are t/10 for a gap between bytes and t for the whole read: 1000 gives 100 and
  // 1000. With t = 0 reads have no limit. The result of Open is dropped because some callers
  // expect a failure; they ask IsOpen.
  auto handler = std::make_unique<TCommHandler>(device.Port(), description, t / 10, 0, t, true);
  handler->Open();
  return handler;
}

std::string AllBytes() {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  return all;
}

TEST(CommHandlerTest, LinesEndAtTheTerminatorAndATimeOutStartsAfresh) {
  TPtyDevice device(41);
  auto port = OpenPort(device, 200);
  ASSERT_TRUE(port->IsOpen());
  // Three lines arrive in one piece, so ReadLine has to keep what follows the first terminator for
  // the next calls.
  device.Send("abc\rone\rtwo\r");
  for (const char* line : {"abc", "one", "two"}) {
    ASSERT_TRUE(port->ReadLine());
    EXPECT_EQ(port->ReceiveBuffer, line);
  }
  device.Send("ab");
  const auto start = Clock::now();
  EXPECT_FALSE(port->ReadLine());
  EXPECT_GE(MillisecondsSince(start), 200);
  // The "ab" of the timed-out read is gone: the next line is "xy", not "abxy".
  device.Send("xy\r");
  ASSERT_TRUE(port->ReadLine());
  EXPECT_EQ(port->ReceiveBuffer, "xy");

  // With a terminator of two bytes, a lone carriage return or line feed is data, so the lines are
  // "a\rb" and "c\n".
  port->SetTerminator("\r\n");
  device.Send("a\rb\r\nc\n\r\n");
  ASSERT_TRUE(port->ReadLine());
  EXPECT_EQ(port->ReceiveBuffer, "a\rb");
  ASSERT_TRUE(port->ReadLine());
  EXPECT_EQ(port->ReceiveBuffer, "c\n");

  port->SetTerminator("");
  device.Send("z\r\n");
  EXPECT_FALSE(port->ReadLine());
  // Here the failed ReadLine took nothing: all three bytes are still there, unlike the "ab" above.
  EXPECT_EQ(port->ReadText(3), "z\r\n");
}

TEST(CommHandlerTest, EveryByteValuePassesUnchangedBothWays) {
  TPtyDevice device(42);
  auto port = OpenPort(device, 1000);
  ASSERT_TRUE(port->IsOpen());
  const std::string all = AllBytes();
  EXPECT_TRUE(port->Write(all.data(), all.size()));
  EXPECT_EQ(device.Received(all.size()), all);
  device.Send(all);
  EXPECT_EQ(port->ReadText(256), all);
  EXPECT_TRUE(port->Write("", 0));
  // WriteString stops at the first zero byte, while Write above sent zero bytes like the others.
  // Asking for 7 bytes would show it if "off" followed.
  EXPECT_TRUE(port->WriteString(std::string("cut\0off", 7)));
  EXPECT_EQ(device.Received(7, 100), "cut");
}

TEST(CommHandlerTest, CountedReadsEndAtTheCountTheGapOrTheTotal) {
  TPtyDevice device(43);
  auto port = OpenPort(device, 1000);
  ASSERT_TRUE(port->IsOpen());
  EXPECT_EQ(port->ReadText(0), "");
  device.Send("0123456789");
  // The six bytes beyond the count must stay for the next read.
  EXPECT_EQ(port->ReadText(4), "0123");
  // Once bytes have come, a gap of t/10 ends the read.
  auto start = Clock::now();
  EXPECT_EQ(port->ReadText(100), "456789");
  const double gap = MillisecondsSince(start);
  // The gap limit is 1000/10 = 100 ms, so the read ends after that and well before the total of
  // 1000 ms.
  EXPECT_GE(gap, 100);
  EXPECT_LT(gap, 900);
  start = Clock::now();
  // With no byte received the gap does not count, and the read lasts the full 1000 ms.
  EXPECT_EQ(port->ReadText(5), "");
  EXPECT_GE(MillisecondsSince(start), 1000);
}

TEST(CommHandlerTest, PurgeDropsWhatWaits) {
  TPtyDevice device(44);
  auto port = OpenPort(device, 100);
  ASSERT_TRUE(port->IsOpen());
  device.Send("first\rsecond\r");
  ASSERT_TRUE(port->ReadLine());
  // Reading "first" leaves "second\r" waiting. After the purge the next ReadLine finds no line and
  // times out.
  port->Purge();
  EXPECT_FALSE(port->ReadLine());
}

TEST(CommHandlerTest, OpensThatFail) {
  TPtyDevice device(45);
  auto first = OpenPort(device, 100);
  ASSERT_TRUE(first->IsOpen());
  EXPECT_TRUE(first->Open());  // open already: unchanged
  // Another port number naming the same device.
  ::setenv("TESSIVANE_COM46", ::getenv("TESSIVANE_COM45"), 1);
  // Port 46 leads to the pty that the first handler holds, so the second open must be refused.
  TCommHandler second(46, kDescription, 10, 0, 100, true);
  EXPECT_FALSE(second.Open());
  ::unsetenv("TESSIVANE_COM46");
  first.reset();
  // The temporary handler closes at the end of this statement, so the next open fails because of
  // its description and not because the device is taken.
  EXPECT_TRUE(OpenPort(device, 100)->IsOpen());  // free again once closed
  EXPECT_FALSE(OpenPort(device, 100, "baud=9600 parity=x")->IsOpen());
  ::setenv("TESSIVANE_COM47", "/nonexistent/tty", 1);
  TCommHandler missing(47, kDescription, 10, 0, 100, true);
  EXPECT_FALSE(missing.Open());
  ::unsetenv("TESSIVANE_COM47");
}

TEST(CommHandlerTest, SpeedsWithoutATermiosConstant) {
  TPtyDevice device(48);
  EXPECT_TRUE(OpenPort(device, 100, "baud=250000")->IsOpen());
  EXPECT_TRUE(OpenPort(device, 100, "115200,e,7,2")->IsOpen());
}

TEST(CommHandlerTest, BreakEndsReadsWithoutLimitAndWritesNobodyTakes) {
  TPtyDevice device(49);
  // No time limit, so only the break flag can end the read below.
  auto port = OpenPort(device, 0);
  ASSERT_TRUE(port->IsOpen());
  std::atomic<bool> breakFlag{false};
  // Sets the flag from another thread after 50 ms, when the call under test is already waiting.
  // Each thread is joined before the flag is used again.
  auto breakSoon = [&] {
    return std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      breakFlag = true;
    });
  };
  std::thread breaker = breakSoon();
  auto start = Clock::now();
  EXPECT_FALSE(port->ReadLine(&breakFlag));
  EXPECT_LT(MillisecondsSince(start), 1000);
  breaker.join();

  // A flag still set would end the write before it had to wait.
  breakFlag = false;
  // 1 << 20 is 1,048,576 bytes, more than the pty buffers hold. As nobody reads the master, the
  // write blocks until the break.
  const std::string big(1 << 20, 'w');
  breaker = breakSoon();
  start = Clock::now();
  EXPECT_FALSE(port->Write(big.data(), big.size(), &breakFlag));
  EXPECT_LT(MillisecondsSince(start), 1000);
  breaker.join();
}

TEST(CommHandlerTest, ADeviceThatHangsUpEndsTheReadAtOnce) {
  TPtyDevice device(50);
  // The time-out of 10 s is far above the 2 s bound below, so only the hang-up can explain a quick
  // return.
  auto port = OpenPort(device, 10000);
  ASSERT_TRUE(port->IsOpen());
  std::thread hangUp([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device.CloseMaster();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(port->ReadLine());
  EXPECT_LT(MillisecondsSince(start), 2000);
  hangUp.join();
  EXPECT_FALSE(port->Write("x", 1));
}

// ---- The built-ins ----

using kxtest::ByteValues;
using kxtest::TNetRunner;

// Script port 0 is system port 1: TESSIVANE_COM1 names the pty.
class SerialBuiltinsTest : public ::testing::Test {
 protected:
  static std::string Open(int port, int timeout) {
    return "commopen(" + std::to_string(port) + ";'" + kDescription + "';" +
           std::to_string(timeout) + ")";
  }

  void TearDown() override {
    // The senders use the device and this fixture, so they must end before either is destroyed;
    // destroying a joinable std::thread would also terminate the program. The wait is bounded,
    // since a sender gives up after 10 s without a request.
    for (std::thread& sender : senders_) sender.join();
  }
  // The device sends the bytes once the program has written one byte to it: an open drops what
  // came before it, so the program asks (commwrite(0;'?')) after its commopen.
  void AnswerWhenAsked(std::string bytes) {
    // The bytes are copied because the thread outlives this call. Call this before run.Go, which
    // returns only when the program has ended.
    senders_.emplace_back([this, bytes] {
      // Takes exactly the one requesting byte, so whatever the program writes later is left for
      // the test to read.
      if (device.Received(1, 10000).size() == 1) device.Send(bytes);
    });
  }

  // Declared before run, so the variable naming the pty is set before the runner exists and is
  // removed after the runner is gone.
  TPtyDevice device{1};
  TNetRunner run;

 private:
  std::vector<std::thread> senders_;
};

TEST_F(SerialBuiltinsTest, LinesTextsAndTheirTimeOuts) {
  const std::string ask = ", commwrite(0;'?')";
  AnswerWhenAsked("abc\rab");
  const auto start = Clock::now();
  // The result of the program is its last expression: the second commreadln finds "ab" without a
  // terminator, times out after 400 ms and gives 0.
  EXPECT_EQ(run.Go("k=" + Open(0, 400) + ask + ", a=commreadln(0), b=commreadln(0)"), "0");
  EXPECT_GE(MillisecondsSince(start), 400);
  EXPECT_EQ(run.Number("k"), 1);
  EXPECT_EQ(run.Text("a"), "abc");
  AnswerWhenAsked("xy\r");
  EXPECT_EQ(run.Go(Open(0, 1000) + ask + ", commreadln(0)"), "xy");

  AnswerWhenAsked("one\rtwo\r\nthree");
  // Bytes already waiting survive the change of terminator. "one" ends at the carriage return,
  // "two" at the pair, commread takes "thr", and the last read asks for 5 but gets the remaining
  // "ee" when the gap runs out.
  EXPECT_EQ(run.Go(Open(0, 1000) + ask +
                   ", a=commreadln(0), t=commlineterm(0;chr(13)+chr(10)),"
                   " b=commreadln(0), c=commread(0;3), d=commread(0;0), commread(0;5)"),
            "ee");
  EXPECT_EQ(run.Text("a"), "one");
  EXPECT_EQ(run.Number("t"), 1);
  EXPECT_EQ(run.Text("b"), "two");
  EXPECT_EQ(run.Text("c"), "thr");
  EXPECT_EQ(run.Text("d"), "");
  // A new open has a carriage return as its terminator again.
  AnswerWhenAsked("p\r\n");
  EXPECT_EQ(
      run.Go(Open(0, 1000) + ", commlineterm(0;'x'), " + Open(0, 1000) + ask + ", commreadln(0)"),
      "p");
  AnswerWhenAsked("q\r");
  // commreadln gives 0 with this terminator and leaves the bytes, so commread still gets "q\r".
  EXPECT_EQ(run.Go(Open(0, 1000) + ask + ", commlineterm(0;''), a=commreadln(0), commread(0;2)"),
            "q\r");
  EXPECT_EQ(run.Number("a"), 0);
}

TEST_F(SerialBuiltinsTest, BytesPassUnchangedBothWays) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
  AnswerWhenAsked(all);
  EXPECT_EQ(
      run.Go(Open(0, 1000) + ", commwrite(0;'?'), n=commreadbin(0;a[];1000),"
                             " for(i=0;i<256;i+=1; w[i]=i), w[256]=256, w[257]=-1, w[258]=65.9,"
                             " commwritebin(0;w[]), n"),
      "1");
  // Array values lose their fraction and keep the low eight bits: 256 is sent as 00, -1 as FF and
  // 65.9 as 41. With w[0] to w[255] that makes 259 bytes.
  EXPECT_EQ(device.Received(259), all + std::string("\x00\xFF\x41", 3));
  EXPECT_EQ(run.Values("a"), ByteValues(all));
  const auto start = Clock::now();
  // A negative count gives 0 without waiting for the 1000 ms time-out, and still empties the
  // array, so the old a[0] is gone.
  EXPECT_EQ(run.Go("a[0]=1, " + Open(0, 1000) + ", commreadbin(0;a[];-5)"), "0");
  EXPECT_LT(MillisecondsSince(start), 900);
  EXPECT_TRUE(run.Values("a").empty());
  // commwrite cuts the port number towards zero, so -0.5 is port 0 and "e" follows "ab".
  EXPECT_EQ(run.Go(Open(0, 100) + ", commwrite(0;'ab'), commwrite(-0.5;'e')"), "0");
  EXPECT_EQ(device.Received(3, 100), "abe");
}

TEST_F(SerialBuiltinsTest, PortChecksAndTheirMessages) {
  struct Case {
    const char* program;
    const char* result;
  };
  // The byte-array calls first test the uncut number against 0 to 255, so -0.5 and 255.5 fail
  // there, while 100 and 255 pass and fail the narrower check with the OpenComm message. 0/0
  // passes both range checks. In commread an unopened port is reported before a bad count.
  const Case cases[] = {
      {"commopen(50;'';100)", "Error: Illegal port number"},
      {"commclose(-1)", "Error: Illegal port number"},
      {"commclose(3)", "0"},
      {"commwrite(50;'x')", "Error: OpenComm: Illegal port number"},
      {"commwrite(3;'x')", "Error: Port has not been opened"},
      {"commreadln(3)", "Error: Port has not been opened"},
      {"commread(3;-1)", "Error: Port has not been opened"},
      {"commlineterm(-1;'x')", "Error: OpenComm: Illegal port number"},
      {"commwritebin(300;a[])", "Error: CommWriteBin: Illegal comm port number"},
      {"commwritebin(-0.5;a[])", "Error: CommWriteBin: Illegal comm port number"},
      {"commwritebin(100;a[])", "Error: OpenComm: Illegal port number"},
      {"commwritebin(0/0;a[])", "Error: Port has not been opened"},
      {"commreadbin(255.5;a[];1)", "Error: CommReadBin: Illegal port number"},
      {"commreadbin(255;a[];1)", "Error: OpenComm: Illegal port number"},
      {"commread(0;-1)", "Error: Port has not been opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(run.Go(c.program), c.result);
  }
  EXPECT_EQ(run.Go(Open(0, 100) + ", commread(0;-1)"), "Error: CommRead: Illegal char count");
  // A number or a plain variable in place of the array is refused as an argument, so the message
  // is not the one for an unopened port.
  for (const char* program : {"commwritebin(0;5)", "commreadbin(0;a;1)"}) {
    SCOPED_TRACE(program);
    EXPECT_NE(run.Go(program).find("Illegal argument"), std::string::npos);
  }
}

TEST_F(SerialBuiltinsTest, PortsCloseWithTheRunThatOpenedThem) {
  // The second argument runs first, as the Global program. Its port is closed when it ends, so the
  // page finds port 0 unopened.
  EXPECT_EQ(run.Go("commwrite(0;'x')", Open(0, 100)), "Error: Port has not been opened");
  EXPECT_EQ(run.Go(Open(0, 100)), "1");
  EXPECT_EQ(run.Go("commwrite(0;'x')"), "Error: Port has not been opened");
}

TEST_F(SerialBuiltinsTest, OpensThatFailGiveZero) {
  ::setenv("TESSIVANE_COM2", ::getenv("TESSIVANE_COM1"), 1);
  ::setenv("TESSIVANE_COM3", "/nonexistent/tty", 1);
  // Script ports 0, 1 and 2 use the variables of system ports 1, 2 and 3. Port 1 names the pty
  // that port 0 already holds, port 2 names no device, and the last call opens port 0 again with
  // an unreadable speed.
  EXPECT_EQ(run.Go("a=" + Open(0, 100) + ", b=" + Open(1, 100) + ", c=" + Open(2, 100) +
                   ", d=commopen(0;'baud=fast';100)"),
            "0");
  EXPECT_EQ(run.Number("a"), 1);
  EXPECT_EQ(run.Number("b"), 0);
  EXPECT_EQ(run.Number("c"), 0);
  ::unsetenv("TESSIVANE_COM2");
  ::unsetenv("TESSIVANE_COM3");
  // The port whose description could not be read is not left open.
  EXPECT_EQ(run.Go("commwrite(0;'x')"), "Error: Port has not been opened");
}

TEST_F(SerialBuiltinsTest, BreakEndsAReadWithoutLimitAndAWriteNobodyTakes) {
  for (const std::string& program :
       {Open(0, 0) + ", commreadln(0)",
        Open(0, 100) + ", s='x', for(i=0;i<20;i+=1; s=s+s), commwrite(0;s)"}) {
    SCOPED_TRACE(program);
    const auto start = Clock::now();
    const std::string result = run.GoBreakingAfter(200, program);
    // With position 0, rfind matches only at the very start of the result.
    EXPECT_EQ(result.rfind("Error: ", 0), 0u) << result;
    EXPECT_LT(MillisecondsSince(start), 2000);
  }
}

TEST_F(SerialBuiltinsTest, ADeviceThatHangsUpEndsTheReadAtOnce) {
  std::thread hangUp([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device.CloseMaster();
  });
  const auto start = Clock::now();
  // For the script a hang-up is a failed read with result 0, not an error that stops the program.
  EXPECT_EQ(run.Go(Open(0, 10000) + ", commreadln(0)"), "0");
  EXPECT_LT(MillisecondsSince(start), 2000);
  hangUp.join();
}

TEST_F(SerialBuiltinsTest, AFailedArgumentWritesNothing) {
  EXPECT_EQ(run.Go(Open(0, 100) + ", commwrite(0;execute('no-such-command-kx';''))"),
            "Error: Execute failed (maybe unknown command)");
  // Waits 100 ms for a byte that must not come: the failing argument ends the call before it
  // writes.
  EXPECT_EQ(device.Received(1, 100), "");
}

TEST_F(SerialBuiltinsTest, RowsAsRegisteredAndTheExampleParses) {
  using kxtest::Is;
  // The third column has one letter for each parameter, with a where the array stands: "nan" for
  // portno;arr[];c.
  const kxtest::TNetRow rows[] = {
      {"commopen", "portno;desc;timeout", nullptr, 3, Is<TOpenComm>},
      {"commclose", "portno", nullptr, 1, Is<TCloseComm>},
      {"commwrite", "portno;s", nullptr, 2, Is<TWriteComm>},
      {"commreadln", "portno", nullptr, 1, Is<TReadComm>},
      {"commread", "portno;count", nullptr, 2, Is<TReadCommCnt>},
      {"commlineterm", "portno;s", nullptr, 2, Is<TLineTerm>},
      {"commreadbin", "portno;arr[];c", "nan", 3, Is<TReadCommBin>},
      {"commwritebin", "portno;arr[]", "na", 2, Is<TWriteCommBin>},
  };
  kxtest::ExpectRows(rows, CategorySerialIO);
  // Prepare only parses the example and gives an empty text on success; no port is opened.
  EXPECT_EQ(run.Prepare(SerialFamily.Rows[0].Example), "");
}

}  // namespace
}  // namespace TolvoParser
