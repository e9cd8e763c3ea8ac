// TCP for scripts: the client connection, whose receive thread reads the stream and queues it
// as packages of at most the buffer size while the worker sends, asks for data and takes
// packages, and the eight tcp built-ins. Connections live at most until the end of the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "builtins/Builtin.h"
#include "devices/Binbuiltin.h"
#include "devices/Commfamily.h"

struct addrinfo;

namespace TolvoParser {

// A piece of the received stream, 1 to the buffer size in bytes. Copies share the bytes: the
// block read from the socket is cut into packages without copying it again.
class TRecPackage {
 public:
  TRecPackage() = default;
  TRecPackage(std::shared_ptr<const uint8_t[]> block, size_t offset, size_t length)
      : block_(std::move(block)), offset_(offset), length_(length) {}

  const uint8_t* Data() const { return block_ ? block_.get() + offset_ : nullptr; }
  int Length() const { return static_cast<int>(length_); }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(Data()), length_); }

 private:
  std::shared_ptr<const uint8_t[]> block_;
  size_t offset_ = 0;
  size_t length_ = 0;
};

// Connects to the addresses of a resolved list in turn ("localhost" may give ::1 first while the
// server listens on 127.0.0.1 only) until one takes the connection or the break flag (may be
// null) is set; the connected, blocking socket or -1.
int ConnectToAny(const ::addrinfo* list, const std::atomic<bool>* breakFlag);

class TTCPClient {
 public:
  // The most the queue holds: while it is full the receive thread stops reading, and TCP holds
  // the peer back.
  static constexpr size_t kQueueLimit = size_t{16} << 20;
  static constexpr int kDefaultTimeout = 4000;

  // Resolves host (a name, an IPv4 or IPv6 address) and port (a number or a service name) and
  // tries each address in turn until one connects; the break flag (may be null) ends the
  // attempt. Connected() tells the outcome.
  TTCPClient(const std::string& host, const std::string& port, int bufferSize,
             const std::atomic<bool>* breakFlag = nullptr);
  // Stops the receive thread and closes the connection; packages still queued are dropped.
  ~TTCPClient();
  TTCPClient(const TTCPClient&) = delete;
  TTCPClient& operator=(const TTCPClient&) = delete;

  // Sends all bytes: the count sent, -1 when the first send fails, 0 without a connection. A
  // send that fails later, or that the break ends while the peer takes nothing, gives the count
  // sent up to then. Never raises SIGPIPE.
  int SendBytes(const void* data, int length, const std::atomic<bool>* breakFlag = nullptr);
  bool HasData();
  // The oldest package; an empty one when none is queued.
  TRecPackage PopPackage();
  // True when a package is queued, at once or within Timeout ms (negative: no limit, until data
  // or the break flag, which may be null).
  bool WaitForData(const std::atomic<bool>* breakFlag = nullptr);

  bool Connected() const { return connected_; }
  size_t QueuedBytes();

  int Timeout = kDefaultTimeout;  // ms, the longest wait of WaitForData

 private:
  // The receive thread of one client; it touches only the client's socket and queue.
  class TRecieveThread {
   public:
    explicit TRecieveThread(TTCPClient* client) : client_(client), thread_([this] { Execute(); }) {}
    void Join() { thread_.join(); }

   private:
    void Execute();
    TTCPClient* client_;
    std::thread thread_;
  };

  bool Connect(const std::string& host, const std::string& port,
               const std::atomic<bool>* breakFlag);
  // Blocks while the queue has no room for a full block; false once the client stops.
  bool WaitForRoom();
  void Queue(std::shared_ptr<const uint8_t[]> block, size_t length);

  const size_t bufferSize_;
  const size_t readSize_;  // bytes asked of one recv: many packages at once
  std::mutex lock_;
  std::condition_variable dataReady_;
  std::condition_variable roomFree_;
  std::deque<TRecPackage> queue_;
  size_t queuedBytes_ = 0;
  bool stopping_ = false;
  bool connected_ = false;
  int socket_ = -1;
  std::unique_ptr<TRecieveThread> thread_;
};

// The built-ins find a client by the number of argument 0 before truncation: 0 up to below 50
// (49.5 is handle 49, a NaN none). A handle without a connection gives the built-in's no-data
// value without a message. Waits, connects and sends end on a break with that value too; a
// failed argument or a break during the arguments leaves the network alone.

// tcpopen(host;port): the first free handle, or -1 (also for a host that is not a text).
class TTCPClientOpen : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpclose(handle): 1 when a connection was closed, else 0.
class TTCPClientClose : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpread(handle): the next package as text (zero bytes included), or the number 0.
class TTCPClientRead : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpreadbin(handle;arr[]): the next package's bytes as the array's elements; always 0.
class TTCPClientReadBin : public TBinBuiltin<TBuiltin<2>, TBytesWay::Received> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpsendbin(handle;arr[]): each element's integer modulo 256 as one byte; the bytes sent, -1
// when sending failed, 0 without a connection.
class TTCPClientSendBin : public TBinBuiltin<TBuiltin<2>, TBytesWay::Sent> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpsend(handle;string): the bytes sent, -1 when sending failed, 0 without a connection.
class TTCPClientSend : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcphasdata(handle): 1 when a package is waiting, else 0.
class TTCPClientHasData : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// tcpsettimeout(handle;timeout): 1 when set, else 0. A negative time-out waits without limit.
class TTCPClientSetTimeout : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// The eight rows and the closing of every connection after each run.
extern const TCommFamily TcpFamily;

}  // namespace TolvoParser
