/*
 * Gives programs TCP client connections under small handle numbers. Each connected client runs a
 * thread that receives into shared blocks, cuts them into packages and queues them; the built-ins
 * take packages from that queue, while sending goes straight to the socket from the calling
 * thread. One lock guards the queue, its byte count and the stop flag. Of the two conditions, one
 * wakes a reader when data came and the other the receive thread when there is room again. The
 * handle table owns the clients, and deleting one stops its thread before the socket is closed.
 */
#include "devices/Tcpio.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"
#include "devices/Handletable.h"
#include "platform/Fdwait.h"

namespace TolvoParser {

namespace {

// A read of this many packages at once costs one recv and one wake-up of the worker.
constexpr size_t kPackagesPerRead = 32;
// Connects one socket to one address, the break flag ending the wait; the socket or -1.
int ConnectTo(const addrinfo* address, const std::atomic<bool>* breakFlag, bool* broken) {
  // Non-blocking from the start, so that connect returns at once and the wait can watch the break
  // flag. SOCK_CLOEXEC keeps the descriptor from being inherited by a program started with exec.
  const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                          address->ai_protocol);
  if (fd < 0) return -1;
  bool connected = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0;
  if (!connected && errno == EINPROGRESS) {
    // A socket becomes writable when its connect has finished, well or badly. No time limit is set
    // here; the system's own connect time-out or a break ends the wait.
    const platform::WaitOutcome outcome =
        platform::WaitForDescriptor(fd, POLLOUT, platform::Deadline(-1), breakFlag);
    // Being writable does not mean being connected: SO_ERROR tells how the connect ended, and only
    // 0 is a success.
    int error = 0;
    socklen_t length = sizeof error;
    connected = outcome == platform::WaitOutcome::Ready &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    *broken = outcome == platform::WaitOutcome::Broken;
  }
  // The receive thread blocks in recv; sends ask for no waiting on their own.
  if (connected && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
  ::close(fd);
  // Every failure after the socket was made comes through here with the descriptor closed, so the
  // caller has nothing to clean up.
  return -1;
}

}  // namespace

// Tries the addresses in the order of the list and returns the first socket that connects. A
// failed address leads to the next one, but a break ends the whole search. An empty list gives -1.
// The list stays the caller's.
int ConnectToAny(const addrinfo* list, const std::atomic<bool>* breakFlag) {
  bool broken = false;
  for (const addrinfo* a = list; a != nullptr && !broken; a = a->ai_next) {
    const int fd = ConnectTo(a, breakFlag, &broken);
    if (fd >= 0) return fd;
  }
  return -1;
}

// A buffer size below 1 is raised to 1, as Queue advances by it and would never finish with 0.
// readSize_ is computed from bufferSize_, so bufferSize_ must be declared first in the class. With
// 2048 bytes per package one read takes up to 65536.
TTCPClient::TTCPClient(const std::string& host, const std::string& port, int bufferSize,
                       const std::atomic<bool>* breakFlag)
    : bufferSize_(static_cast<size_t>(std::max(bufferSize, 1))),
      readSize_(bufferSize_ * kPackagesPerRead) {
  connected_ = Connect(host, port, breakFlag);
  // Started last, because the thread uses socket_ and the sizes at once. A client that failed to
  // connect has no thread.
  if (connected_) thread_ = std::make_unique<TRecieveThread>(this);
}

bool TTCPClient::Connect(const std::string& host, const std::string& port,
                         const std::atomic<bool>* breakFlag) {
  addrinfo hints{};
  // Accepts IPv4 and IPv6 addresses alike; the loop over the results finds out which one works.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return false;
  // The list must live until this returns, since the addresses are read from it during the
  // connects.
  socket_ = ConnectToAny(list, breakFlag);
  ::freeaddrinfo(list);
  return socket_ >= 0;
}

// The order matters: set the flag, wake the thread from either of its two waits, join it, then
// close the socket. The members the thread uses still exist while it is joined.
TTCPClient::~TTCPClient() {
  if (thread_) {
    {
      // Changing the flag under the lock keeps the thread from testing it, missing the change and
      // then sleeping through the notification.
      std::lock_guard guard(lock_);
      stopping_ = true;
    }
    // Reaches a thread that waits for room in a full queue, where shutting down the socket would
    // not wake it.
    roomFree_.notify_all();
    // Only shutdown wakes a blocked recv; the number is closed after the join, so no other
    // descriptor can take it while the thread still reads.
    ::shutdown(socket_, SHUT_RDWR);
    thread_->Join();
  }
  if (socket_ >= 0) ::close(socket_);
}

// Makes sure of room before each read, so data the program does not fetch stays with the system
// and TCP slows the peer down. When the loop ends, packages already queued can still be read.
void TTCPClient::TRecieveThread::Execute() {
  TTCPClient& c = *client_;
  std::shared_ptr<uint8_t[]> block;
  while (c.WaitForRoom()) {
    if (!block) block = std::make_shared_for_overwrite<uint8_t[]>(c.readSize_);
    // Returns as soon as some bytes are there. Package limits therefore follow arrival and size,
    // not the sender's writes.
    const ssize_t n = ::recv(c.socket_, block.get(), c.readSize_, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // closed by the peer, an error, or the destructor's shutdown
    const auto length = static_cast<size_t>(n);
    // The queue's limit counts bytes, not blocks: a short read gets a block of its own size,
    // and the large one stays for the next read.
    if (length < c.readSize_ / 2) {
      // With reads of 65536 bytes, an answer of 100 bytes is copied into a block of 100, while one
      // of 40000 passes on the large block itself.
      auto exact = std::make_shared_for_overwrite<uint8_t[]>(length);
      std::memcpy(exact.get(), block.get(), length);
      c.Queue(std::move(exact), length);
    } else {
      c.Queue(std::move(block), length);
      block.reset();
    }
  }
}

// Waits until a full read would still fit under the limit. The room found stays valid after the
// lock is released, because only this thread adds to the queue. False means that the client is
// being destroyed, even if there is room.
bool TTCPClient::WaitForRoom() {
  std::unique_lock guard(lock_);
  roomFree_.wait(guard, [this] { return stopping_ || queuedBytes_ + readSize_ <= kQueueLimit; });
  return !stopping_;
}

// Cuts one read into packages without copying: 5000 bytes at 2048 per package become 2048, 2048
// and 904. They share the block, which is freed when its last user is gone.
void TTCPClient::Queue(std::shared_ptr<const uint8_t[]> block, size_t length) {
  {
    std::lock_guard guard(lock_);
    for (size_t offset = 0; offset < length; offset += bufferSize_) {
      queue_.emplace_back(block, offset, std::min(bufferSize_, length - offset));
    }
    queuedBytes_ += length;
  }
  // Notifies after the lock is released, so the woken reader does not run straight into it.
  dataReady_.notify_one();
}

// Sends until everything is out, a break comes or an error occurs. Returns the number of bytes
// handed to the system, 0 when the client never connected, and -1 only if an error came before the
// first byte. It needs no lock, as it does not touch the queue.
int TTCPClient::SendBytes(const void* data, int length, const std::atomic<bool>* breakFlag) {
  if (!connected_) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int sent = 0;
  while (sent < length) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error code; otherwise SIGPIPE
    // could end the process. MSG_DONTWAIT is given per call because the socket itself is blocking
    // for the receive thread.
    const ssize_t n = ::send(socket_, bytes + sent, static_cast<size_t>(length - sent),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The system's send buffer is full. The wait has no time limit, as the client's Timeout
      // applies to reading only; the break flag can end it.
      const platform::WaitOutcome outcome =
          platform::WaitForDescriptor(socket_, POLLOUT, platform::Deadline(-1), breakFlag);
      if (outcome == platform::WaitOutcome::Ready) continue;
      if (outcome == platform::WaitOutcome::Broken) return sent;
    }
    // An error after 1000 of 3000 bytes gives 1000, so a caller learns of a partial send by
    // comparing the count with the length.
    return sent > 0 ? sent : -1;
  }
  return sent;
}

bool TTCPClient::HasData() {
  std::lock_guard guard(lock_);
  return !queue_.empty();
}

// Takes the oldest package without waiting; an empty queue gives an empty package.
TRecPackage TTCPClient::PopPackage() {
  TRecPackage package;
  {
    std::lock_guard guard(lock_);
    if (queue_.empty()) return package;
    package = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= static_cast<size_t>(package.Length());
    // The opposite of the condition in WaitForRoom, and the two must stay in step: if this one
    // returned too often without notifying, the receive thread could sleep although there is room.
    if (queuedBytes_ + readSize_ > kQueueLimit) return package;
  }
  roomFree_.notify_one();
  return package;
}

// Waits until a package is queued. Data comes before break and time-out, so with a time-out of 0
// this only looks at the queue. A negative remaining time means no limit.
bool TTCPClient::WaitForData(const std::atomic<bool>* breakFlag) {
  // Fixed once before the loop, so wake-ups without data do not lengthen the wait.
  const platform::Deadline deadline(Timeout);
  std::unique_lock guard(lock_);
  for (;;) {
    if (!queue_.empty()) return true;
    if (breakFlag != nullptr && breakFlag->load(std::memory_order_relaxed)) return false;
    int64_t slice = deadline.RemainingMs();
    if (slice == 0) return false;
    // Setting the break flag notifies nobody, so the wait is cut into short slices and the flag is
    // read again after each.
    if (breakFlag != nullptr && (slice < 0 || slice > platform::kBreakPollMs)) {
      slice = platform::kBreakPollMs;
    }
    if (slice < 0) {
      dataReady_.wait(guard);
    } else {
      dataReady_.wait_for(guard, std::chrono::milliseconds(slice));
    }
  }
}

size_t TTCPClient::QueuedBytes() {
  std::lock_guard guard(lock_);
  return queuedBytes_;
}

namespace {

// What tcpopen gives each client: the most one package holds.
constexpr int kPackageSize = 2048;

// The connections by handle number.
constexpr THandleTable Clients(TcpClients);

// The slot of a handle number, or -1: 0 up to below 50, compared before truncation.
int HandleSlot(double handle) {
  // Comparing the double first refuses -0.5, which truncation would turn into 0, and NaN, which
  // fails both comparisons. It also keeps the cast in range: 49.9 gives slot 49, and 50 gives -1.
  return handle >= 0 && handle < kCommSlots ? static_cast<int>(handle) : -1;
}

// Null both for a number outside the table and for a slot with no connection, so callers need one
// test only.
TTCPClient* ClientOf(double handle) {
  const int slot = HandleSlot(handle);
  return slot < 0 ? nullptr : Clients[slot];
}

// The next package within the client's time-out; false (nothing taken) on time-out or break.
bool NextPackage(TTCPClient* client, TCalcInfo* info, TRecPackage* package) {
  // Only the calling side takes packages, so the one WaitForData saw is still there for
  // PopPackage.
  if (client == nullptr || !client->WaitForData(&info->BreakRequested)) return false;
  *package = client->PopPackage();
  return true;
}

}  // namespace

// Returns the slot number as the handle, so the first connection of an empty table gets 0.
// Anything that goes wrong after the arguments leaves -1.
void TTCPClientOpen::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  result->SetNumber(-1);
  // A host must be written as a text: tcpopen(127;80) tries nothing.
  if (!ArgValues[0].IsString) return;
  // Held by a unique_ptr until a slot is found: if the connect failed or the table is full,
  // leaving the function closes the client again.
  auto client = std::make_unique<TTCPClient>(ArgValues[0].GetString(), ArgValues[1].GetString(),
                                             kPackageSize, &info->BreakRequested);
  if (!client->Connected()) return;
  const int slot = Clients.FirstFree();
  if (slot < 0) return;
  // From here on the table owns the client.
  Clients[slot] = client.release();
  result->SetNumber(slot);
}

void TTCPClientClose::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  const int slot = HandleSlot(Arg(0));
  if (slot < 0 || Clients[slot] == nullptr) return;
  // Deletes the client, which joins its thread and discards packages not yet read.
  Clients.Close(slot);
  result->SetNumber(1);
}

void TTCPClientRead::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  TRecPackage package;
  // On a time-out, a break or an unknown handle the result stays as the evaluation of the
  // arguments left it.
  if (NextPackage(ClientOf(Arg(0)), info, &package)) result->SetString(package.Text());
}

void TTCPClientReadBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "tcpreadbin: Second parameter is not an array",
                       TArrayCheck::AfterArguments)) {
    return;
  }
  // Looked up after the arguments have run, and tested before NextPackage, so that no package is
  // taken from the queue without an array to put it in.
  TArrayEntry* array = BoundArray(Args[1]);
  TRecPackage package;
  // On a time-out the array keeps what it held.
  if (array == nullptr || !NextPackage(ClientOf(Arg(0)), info, &package)) return;
  StoreBytes(array, package.Data(), static_cast<size_t>(package.Length()));
}

void TTCPClientSendBin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (!EvaluateBinArgs(info, result, "tcpsendbin: Second parameter is not an array",
                       TArrayCheck::AfterArguments)) {
    return;
  }
  TTCPClient* client = ClientOf(Arg(0));
  if (client == nullptr) return;
  // The elements become a byte vector of their own, which stays unchanged while SendBytes may be
  // waiting.
  const std::vector<uint8_t> bytes = ArrayBytes(BoundArray(Args[1]));
  result->SetNumber(
      client->SendBytes(bytes.data(), static_cast<int>(bytes.size()), &info->BreakRequested));
}

void TTCPClientSend::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  TTCPClient* client = ClientOf(Arg(0));
  if (client == nullptr) return;
  // The length comes from the string, so zero bytes inside the text are sent too, and no
  // terminator or line end is added.
  const std::string text = ArgValues[1].GetString();
  result->SetNumber(
      client->SendBytes(text.data(), static_cast<int>(text.size()), &info->BreakRequested));
}

void TTCPClientHasData::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  TTCPClient* client = ClientOf(Arg(0));
  // Asks for queued packages only and does not wait.
  if (client != nullptr && client->HasData()) result->SetNumber(1);
}

void TTCPClientSetTimeout::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (RunStopped(info)) return;
  TTCPClient* client = ClientOf(Arg(0));
  if (client == nullptr) return;
  // Holds for later reads on this connection: 0 makes them return at once when nothing is queued,
  // and a negative value makes them wait without limit.
  client->Timeout = IntArg(1);
  result->SetNumber(1);
}

namespace {

constexpr const char* kReadSeeAlso = "tcpsettimeout(),tcpsend()";

// clang-format off
constexpr TCommRow kTcpRows[] = {
    {.Name = "tcpopen", .Make = MakeComm<TTCPClientOpen>, .Category = CategoryNetIO, .Prototype = "host;port",
     .Description = "Creates a tcp connection to host <host> on port <port>. If the connection is successful, it returns a handle in the range > 0 and a negative value if the connection failed."},
    {.Name = "tcpclose", .Make = MakeComm<TTCPClientClose>, .Category = CategoryNetIO, .Prototype = "handle",
     .Description = "Closes the tcp connection with handle <handle>. It returns 1 if a connection was closed and 0 otherwise."},
    {.Name = "tcpread", .Make = MakeComm<TTCPClientRead>, .Category = CategoryNetIO, .Prototype = "handle",
     .Description = "Reads the next package from TCPClient with handle <handle>. The timeout value for this read operation can be set with tcpsettimeout().",
     .SeeAlso = kReadSeeAlso},
    {.Name = "tcpreadbin", .Make = MakeComm<TTCPClientReadBin>, .Category = CategoryNetIO, .Prototype = "handle;arr[]",
     .Description = "Reads the next package from TCPClient with handle <handle>. The timeout value for this read operation can be set with tcpsettimeout(). The data is returned bytewise in <arr[]>.",
     .SeeAlso = kReadSeeAlso},
    {.Name = "tcpsendbin", .Make = MakeComm<TTCPClientSendBin>, .Category = CategoryNetIO, .Prototype = "handle;arr[]",
     .Description = "Sends the bytes of <arr[]> via tcp client with handle <handle>: each element is sent as one byte (its integer value modulo 256). It returns the number of bytes sent, or -1 if sending failed.",
     .SeeAlso = "tcpsend(),tcpreadbin()"},
    {.Name = "tcpsend", .Make = MakeComm<TTCPClientSend>, .Category = CategoryNetIO, .Prototype = "handle;string",
     .Description = "Sends the string <string> via tcp client with handle <handle>."},
    {.Name = "tcphasdata", .Make = MakeComm<TTCPClientHasData>, .Category = CategoryNetIO, .Prototype = "handle",
     .Description = "Checks whether there is data available on tcp client with handle <handle>"},
    {.Name = "tcpsettimeout", .Make = MakeComm<TTCPClientSetTimeout>, .Category = CategoryNetIO, .Prototype = "handle;timeout",
     .Description = "Sets the timeout on tcpclient with handle <handle> to <timeout> ms."},
};
// clang-format on

}  // namespace

// A connection lives at most until the end of the run that opened it.
const TCommFamily TcpFamily = {.Rows = kTcpRows,
                               .EndOfRun = [](int slot) { Clients.Close(slot); },
                               .ShutDown = [] { Clients.CloseAll(); }};

}  // namespace TolvoParser
