/*
 * Gives scripts datagram sockets by handle number. Each built-in evaluates its arguments, stops
 * there if the run has stopped, checks the handle, takes that handle's lock and only then touches
 * the socket. The socket table, the time-outs and the locks are all indexed by the same handle, so
 * the range check has to come first. udpcreate fills the slot that sending and receiving need, and
 * udpclose empties it. Receiving also changes state: the sender of an accepted datagram becomes
 * the target of the next send.
 */
#include "devices/Udpsock.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"
#include "devices/Handletable.h"
#include "platform/Fdwait.h"
#include "platform/System.h"

namespace TolvoParser {

// Reads the digits by hand so that blanks, letters or a trailing sign make the whole text invalid
// rather than giving a partial number. "+80" gives 80, "80a" gives 0, and a lone "-" or an empty
// text gives 0.
uint16_t UdpPortOf(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    // Checked after every digit, so value stays below 655360 and cannot overflow however long the
    // text is. "65536" fails at its last digit: 6553 * 10 + 6 is over the limit. Leading zeros do
    // no harm.
    if (value > 65535) return 0;
  }
  // A negative number is out of range, and "-0" gives the same 0.
  return negative ? 0 : static_cast<uint16_t>(value);
}

bool TUdpSocket::OpenSocket() {
  // Opening again first releases the old descriptor, which would otherwise leak. It also leaves
  // active_ false, so a failure below needs no clean-up.
  CloseSocket();
  peer_ = {};
  peer_.sin_family = AF_INET;
  peer_.sin_port = htons(UdpPortOf(PortText));
  // inet_addr already returns network byte order, so unlike the port this value must not be
  // converted again.
  peer_.sin_addr.s_addr = ::inet_addr(AddressText.c_str());
  local_ = {};
  local_.sin_family = AF_INET;
  // Port 0 asks the system to pick one. The chosen port is not read back, so Local() keeps showing
  // 0.
  local_.sin_port = 0;
  local_.sin_addr.s_addr = htonl(INADDR_ANY);
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket_ < 0) {
    platform::Beep();
    return false;
  }
  // A failed bind leaves the socket usable: the first send binds it anyway.
  (void)::bind(socket_, reinterpret_cast<const sockaddr*>(&local_), sizeof local_);
  active_ = true;
  return true;
}

int TUdpSocket::SendDatagram(const void* data, int length, int flags) {
  // A length of 0 passes: it sends an empty datagram and returns 0, which is not a failure.
  if (!active_ || length < 0) return -1;
  const ssize_t sent = ::sendto(socket_, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int TUdpSocket::ReceiveDatagram(void* buffer, int size, int timeoutMs, int flags,
                                const std::atomic<bool>* breakFlag) {
  if (!active_ || size <= 0) return 0;
  // One deadline covers all passes of the loop. With 100 ms, an oversized datagram dropped after
  // 60 ms leaves 40 ms for the next one, not a fresh 100.
  const platform::Deadline deadline(timeoutMs);
  for (;;) {
    // Time-out, break and a failed wait all end here with 0; a caller that must tell a break apart
    // has to look at the flag itself.
    if (platform::WaitForDescriptor(socket_, POLLIN, deadline, breakFlag) !=
        platform::WaitOutcome::Ready) {
      return 0;
    }
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC gives the datagram's real length: Linux would cut a longer one silently.
    // MSG_DONTWAIT: a datagram that poll saw may still be dropped (a bad checksum).
    const ssize_t length =
        ::recvfrom(socket_, buffer, static_cast<size_t>(size), flags | MSG_TRUNC | MSG_DONTWAIT,
                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    // An empty datagram changes the peer too, although it does not end the wait. If the peer was
    // port 123 and the answer comes from port 5000, the next send goes to port 5000.
    if (length >= 0 && length <= size && fromLength == sizeof from) peer_ = from;
    // With size 2047, a datagram of 3000 bytes reports 3000 and is passed over here, as are an
    // empty one and a failed receive with -1.
    if (length > 0 && length <= size) return static_cast<int>(length);
    // A flood of dropped datagrams must not hold the wait past its time.
    if (deadline.Passed()) return 0;
  }
}

void TUdpSocket::CloseSocket() {
  // Makes a second call harmless, such as the destructor's after an explicit close: the descriptor
  // number may by then belong to something else in the process.
  if (!active_) return;
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
  socket_ = -1;
  active_ = false;
}

namespace {

// A datagram's bytes and the zero byte that ends its text.
constexpr int kReceiveBuffer = 2048;

// The errors of one built-in: its handle out of range, and no socket on the handle.
struct TUdpErrors {
  const char* IllegalHandle;
  const char* NotCreated;
};
constexpr TUdpErrors kStringErrors = {"udpsendstring: Illegal handle value",
                                      "udpsendstring: UDP socket has not been created"};
constexpr TUdpErrors kSendBinErrors = {"udpsendbin: Illegal handle value",
                                       "udpsendbin: UDP socket has not been created"};
constexpr TUdpErrors kReceiveBinErrors = {"udpreceivebin: Illegal handle value",
                                          "udpreceivebin: UDP socket has not been created"};

// The sockets by handle number (their time-outs stand beside them in UdpTimeouts).
constexpr THandleTable Sockets(UdpSockets);

// Runs work on the handle's socket under the handle's lock, or gives the built-in's error.
template <class Work>
void WithSocket(int32_t handle, const TUdpErrors& errors, TCalcInfo* info, Work work) {
  // Must precede the next line, because the handle indexes the lock array.
  if (!Sockets.Holds(handle)) return info->SetError(errors.IllegalHandle);
  std::lock_guard lock(CommLocks[handle]);
  // Looked up under the lock, so no other call on this handle can close the socket while work uses
  // it. On either error work does not run and the result is left as it was.
  TUdpSocket* socket = Sockets[handle];
  if (socket == nullptr) return info->SetError(errors.NotCreated);
  work(*socket);
}

// One datagram within the handle's time-out, or none; a break ends the wait with "Stopped".
std::string WaitForDatagram(TUdpSocket& socket, int32_t handle, TCalcInfo* info) {
  char buffer[kReceiveBuffer];
  // One byte less than the buffer, so 2047 bytes is the longest datagram a script can receive; one
  // of 2048 is dropped.
  const int length = socket.ReceiveDatagram(buffer, kReceiveBuffer - 1, UdpTimeouts[handle], 0,
                                            &info->BreakRequested);
  // A length of 0 also means a plain time-out, so the flag decides. A datagram that arrived before
  // the break was seen is still returned.
  if (length == 0 && info->BreakRequested.load()) info->ReportBreak("Stopped");
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

void TUdpCreate::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int32_t handle = IntArg(0);
  if (!Sockets.Holds(handle)) return info->SetError("udpcreate: Illegal handle value");
  std::lock_guard lock(CommLocks[handle]);
  // A handle in use is replaced. The old socket is gone even if opening the new one fails.
  Sockets.Close(handle);
  auto* socket = new TUdpSocket();
  Sockets[handle] = socket;
  // Both texts must be set before OpenSocket, which builds the peer from them.
  socket->AddressText = ArgValues[1].GetString();
  socket->PortText = ArgValues[2].GetString();
  socket->OpenSocket();
  UdpTimeouts[handle] = IntArg(3);
  if (socket->Active()) {
    result->SetNumber(-1);
  } else {
    // A socket that did not open is not kept in the table, and the result is not set to -1.
    Sockets.Close(handle);
  }
}

void TUdpSendString::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  WithSocket(IntArg(0), kStringErrors, info, [&](TUdpSocket& socket) {
    const std::string text = ArgValues[1].GetString();
    // The length comes from the string's size, so zero bytes inside the text are sent too.
    result->SetNumber(socket.SendDatagram(text.data(), static_cast<int>(text.size()), 0));
  });
}

void TUdpReceiveString::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int32_t handle = IntArg(0);
  WithSocket(handle, kStringErrors, info, [&](TUdpSocket& socket) {
    const std::string datagram = WaitForDatagram(socket, handle, info);
    // "ab", a zero byte and "cd" give "ab". Without a zero byte find returns npos and substr keeps
    // the whole text.
    result->SetString(datagram.substr(0, datagram.find('\0')));
  });
}

void TUdpSendBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "udpsendbin: Second parameter is not an array")) return;
  WithSocket(IntArg(0), kSendBinErrors, info, [&](TUdpSocket& socket) {
    const TArrayEntry* array = BoundArray(Args[1]);
    // Without a bound array nothing is sent and the result stays unset.
    if (array == nullptr) return;
    // An element of 300 goes out as 44, since 300 - 256 = 44.
    const std::vector<uint8_t> bytes = ArrayBytes(array);
    result->SetNumber(socket.SendDatagram(bytes.data(), static_cast<int>(bytes.size()), 0));
  });
}

void TUdpReceiveBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "udpreceivebin: Second parameter is not an array")) return;
  const int32_t handle = IntArg(0);
  WithSocket(handle, kReceiveBinErrors, info, [&](TUdpSocket& socket) {
    const std::string datagram = WaitForDatagram(socket, handle, info);
    TArrayEntry* array = BoundArray(Args[1]);
    if (array == nullptr) return;
    // Emptied also when nothing came.
    StoreBytes(array, datagram.data(), datagram.size());
    // Zero bytes count here, unlike in the string variant, which cuts at the first one.
    result->SetNumber(static_cast<double>(datagram.size()));
  });
}

void TUdpClose::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int32_t handle = IntArg(0);
  if (!Sockets.Holds(handle)) return info->SetError(kStringErrors.IllegalHandle);
  // Waits for a receive still running on this handle, so the socket is not deleted under it. It
  // does not go through WithSocket, so closing a handle without a socket raises no error.
  std::lock_guard lock(CommLocks[handle]);
  Sockets.Close(handle);
}

namespace {

// clang-format off
constexpr TCommRow kUdpRows[] = {
    {.Name = "udpcreate", .Make = MakeComm<TUdpCreate>, .Category = CategoryNetIO, .Prototype = "handle;address;port;timeout",
     .Description = "Create an UDP socket connected with the specified address and port. The function returns -1 when the UDP socket has been created. <handle> is a value from 0 to 9 and allows up to 10 parallel sockets to be created. <timeout> is the timeout value given in ms.",
     .Example = "udpcreate(0;'10.0.0.1';123;100)",
     .ExampleText = "This creates an udp socket to send datagrams to address 10.0.0.1 port 123.",
     .SeeAlso = "udpsendstring()"},
    {.Name = "udpsendstring", .Make = MakeComm<TUdpSendString>, .Category = CategoryNetIO, .Prototype = "handle;string",
     .Description = "Sends an UDP datagram containing <string> to the socket identified by <handle>.The socket must have been created with udpcreate().",
     .Example = "udpsendstring(0;'hello')",
     .ExampleText = "This sends the UDP string 'hello' via socket with handle 0.",
     .SeeAlso = "udpcreate()"},
    // "periode" and "socked" stay: users know the text as it is.
    {.Name = "udpreceivestring", .Make = MakeComm<TUdpReceiveString>, .Category = CategoryNetIO, .Prototype = "handle",
     .Description = "Receives a string from UDP connection with handle <handle>.The socket must have been created with udpcreate(). If the timeout periode elapses which has been specified when creating the socked, the function returns an empty string.",
     .Example = "println(udpreceivestring(0))",
     .ExampleText = "This receives an UDP string via socket with handle 0 and prints it.",
     .SeeAlso = "udpsendstring()"},
    {.Name = "udpsendbin", .Make = MakeComm<TUdpSendBin>, .Category = CategoryNetIO, .Prototype = "handle;arr[]", .ArgKinds = "na",
     .Description = "Sends an UDP datagram containing the bytes of <arr[]> to the socket identified by <handle>.The socket must have been created with udpcreate().",
     .Example = "a[0] = 42,\na[1] = 66,\nudpsendbin(0;a[])",
     .ExampleText = "This sends two bytes via socket with handle 0.",
     .SeeAlso = "udpcreate()"},
    {.Name = "udpreceivebin", .Make = MakeComm<TUdpReceiveBin>, .Category = CategoryNetIO, .Prototype = "handle;arr[]", .ArgKinds = "na",
     .Description = "Recieves an UDP datagram from the socket identified by <handle> and stores it bytewise into arr[].The socket must have been created with udpcreate(). The return value is the number of bytes received and equal to the length of arr[].",
     .Example = "udpreceivebin(0;a[]),\nforeach(i; a[]; println(a[i]))",
     .ExampleText = "This receives a binary datagram from the socket 0 and prints it.",
     .SeeAlso = "udpcreate()"},
    {.Name = "udpclose", .Make = MakeComm<TUdpClose>, .Category = CategoryNetIO, .Prototype = "handle",
     .Description = "Closes the socket identified by <handle>.",
     .Example = "udpclose(0)",
     .ExampleText = "This closes socket with handle 0.",
     .SeeAlso = "udpcreate()"},
};
// clang-format on

}  // namespace

// Sockets outlive runs; only the process end closes what scripts left open.
const TCommFamily UdpFamily = {.Rows = kUdpRows, .ShutDown = [] { Sockets.CloseAll(); }};

}  // namespace TolvoParser
