// One TCP client connection of a script. A receive thread reads the stream and queues it as
// packages of at most the buffer size; the worker sends, asks for data and takes packages.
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

}  // namespace TolvoParser
