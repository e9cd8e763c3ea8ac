// UDP for scripts: the socket, which sends to one peer and makes the sender of every datagram it
// receives the next peer (a script answers whoever spoke last), and the six udp built-ins, whose
// sockets live from run to run until udpclose.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "builtins/Builtin.h"
#include "devices/Binbuiltin.h"
#include "devices/Commfamily.h"

namespace TolvoParser {

class TUdpSocket {
 public:
  TUdpSocket() = default;
  ~TUdpSocket() { CloseSocket(); }
  TUdpSocket(const TUdpSocket&) = delete;
  TUdpSocket& operator=(const TUdpSocket&) = delete;

  // Opens a socket bound to any local address and a port the system chooses, with the peer
  // taken from the texts. The address is a dotted IPv4 address, never resolved: anything else
  // gives 255.255.255.255, which sends refuse. A port text that is no integer 0 to 65535 gives
  // port 0, which sends refuse too.
  bool OpenSocket();
  // One datagram to the peer: the count sent, or -1. Never raises SIGPIPE.
  int SendDatagram(const void* data, int length, int flags);
  // The length of one datagram of 1 to size bytes received within timeoutMs (negative: no limit),
  // or 0 when none came, the break flag (may be null) was set, or the socket is closed. What is
  // waiting is taken even with a time-out of 0. A longer datagram is dropped whole and does not
  // become the peer; the wait goes on until its time is up.
  int ReceiveDatagram(void* buffer, int size, int timeoutMs, int flags,
                      const std::atomic<bool>* breakFlag = nullptr);
  void CloseSocket();

  bool Active() const { return active_; }
  const sockaddr_in& Peer() const { return peer_; }
  const sockaddr_in& Local() const { return local_; }

  std::string AddressText;
  std::string PortText;

 private:
  bool active_ = false;
  sockaddr_in peer_{};
  sockaddr_in local_{};
  int socket_ = -1;
};

// The port of a port text: an integer 0 to 65535 written in decimal digits with an optional sign,
// else 0.
uint16_t UdpPortOf(const std::string& text);

// The built-ins take the lock of their handle from the handle check to their end, the wait for
// a datagram included. A failed argument or a break during the arguments leaves the socket alone.

// udpcreate(handle;address;port;timeout): -1 when the socket was made, else 0.
class TUdpCreate : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// udpsendstring(handle;string): the bytes sent or -1.
class TUdpSendString : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// udpreceivestring(handle): the datagram's text up to its first zero byte, or "".
class TUdpReceiveString : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// udpsendbin(handle;arr[]): each element's integer modulo 256 as one byte; the bytes sent or -1.
class TUdpSendBin : public TBinBuiltin<TBuiltin<2>, TBytesWay::Sent> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// udpreceivebin(handle;arr[]): the datagram's bytes as the array's elements; their count.
class TUdpReceiveBin : public TBinBuiltin<TBuiltin<2>, TBytesWay::Received> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// udpclose(handle): 0.
class TUdpClose : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

// The six rows and the closing of every socket at process end.
extern const TCommFamily UdpFamily;

}  // namespace TolvoParser
