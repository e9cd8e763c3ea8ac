// Peers for the network tests: sockets on the loopback addresses with ports the system chooses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace kxtest {

// A socket descriptor closed with its owner.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& other) noexcept : fd_(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A socket of the family bound to the loopback address of that family and port 0.
inline TFd BoundSocket(int family, int type) {
  TFd fd(::socket(family, type | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) throw std::runtime_error("socket");
  int rc;
  if (family == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    rc = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) throw std::runtime_error("bind");
  if (type == SOCK_STREAM && ::listen(fd.Get(), 64) != 0) throw std::runtime_error("listen");
  return fd;
}

inline int PortOf(int fd) {
  sockaddr_storage a{};
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

inline sockaddr_in Loopback4(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

inline void SendTo(int fd, const std::string& bytes, int port) {
  const sockaddr_in to = Loopback4(port);
  if (::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("sendto");
  }
}

// One datagram within timeoutMs, with the sender's port; "" and port -1 when none came.
inline std::string ReceiveFrom(int fd, int timeoutMs, int* port = nullptr) {
  pollfd p{fd, POLLIN, 0};
  if (port != nullptr) *port = -1;
  if (::poll(&p, 1, timeoutMs) != 1) return "";
  char buffer[70000];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n =
      ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return "";
  if (port != nullptr) *port = ntohs(from.sin_port);
  return std::string(buffer, static_cast<size_t>(n));
}

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A TCP server of the test: accepts one connection on a thread of its own and runs its script
// on it, with a flag that the destructor sets before it waits for the script (scripts that hold
// the connection open wait for it).
class TServer {
 public:
  using Script = std::function<void(int fd, const std::atomic<bool>& done)>;
  TServer(int family, Script script)
      : listener_(BoundSocket(family, SOCK_STREAM)),
        script_(std::move(script)),
        thread_([this] { Run(); }) {}
  ~TServer() {
    done_ = true;
    thread_.join();
  }
  std::string Port() const { return std::to_string(PortOf(listener_.Get())); }

 private:
  void Run() {
    pollfd p{listener_.Get(), POLLIN, 0};
    // A connection made just before the destructor ran is still served.
    for (;;) {
      if (::poll(&p, 1, 10) == 1) {
        TFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.Get() >= 0) script_(connection.Get(), done_);
        return;
      }
      if (done_) return;
    }
  }

  TFd listener_;
  Script script_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Sends all bytes on a blocking socket; false when the connection failed.
inline bool SendAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// A server script that keeps everything it receives until the client closes.
inline TServer::Script Collects(std::string& received) {
  return [&received](int fd, const std::atomic<bool>&) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      received.append(buffer, static_cast<size_t>(n));
    }
  };
}

inline void WaitUntil(const std::atomic<bool>& flag, int timeoutMs = 10000) {
  const auto start = std::chrono::steady_clock::now();
  while (!flag && MillisecondsSince(start) < timeoutMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace kxtest
