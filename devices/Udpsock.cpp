#include "devices/Udpsock.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Fdwait.h"
#include "platform/System.h"

namespace TolvoParser {

uint16_t UdpPortOf(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return 0;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    if (value > 65535) return 0;
  }
  return negative ? 0 : static_cast<uint16_t>(value);
}

bool TUdpSocket::OpenSocket() {
  CloseSocket();
  peer_ = {};
  peer_.sin_family = AF_INET;
  peer_.sin_port = htons(UdpPortOf(PortText));
  peer_.sin_addr.s_addr = ::inet_addr(AddressText.c_str());
  local_ = {};
  local_.sin_family = AF_INET;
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
  if (!active_ || length < 0) return -1;
  const ssize_t sent = ::sendto(socket_, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int TUdpSocket::ReceiveDatagram(void* buffer, int size, int timeoutMs, int flags,
                                const std::atomic<bool>* breakFlag) {
  if (!active_ || size <= 0) return 0;
  const platform::Deadline deadline(timeoutMs);
  for (;;) {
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
    if (length >= 0 && length <= size && fromLength == sizeof from) peer_ = from;
    if (length > 0 && length <= size) return static_cast<int>(length);
    // A flood of dropped datagrams must not hold the wait past its time.
    if (deadline.Passed()) return 0;
  }
}

void TUdpSocket::CloseSocket() {
  if (!active_) return;
  ::shutdown(socket_, SHUT_RDWR);
  ::close(socket_);
  socket_ = -1;
  active_ = false;
}

}  // namespace TolvoParser
