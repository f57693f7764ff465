#pragma once
// ICMP sockets for echo requests: the unprivileged datagram kind (a "ping socket", allowed by the
// system setting net.ipv4.ping_group_range) and the raw kind (needs CAP_NET_RAW).
//
// A raw socket receives whole IP datagrams: every ICMP message that reaches the machine. A datagram
// socket receives only the replies to its own identifier, without the IP header, and the system
// fills in the checksum of what it sends and its identifier.

#include "platform/WinTypes.h"

#include <cstdint>
#include <initializer_list>

enum class IcmpSocketKind { Datagram, Raw };

class IcmpSocket {
public:
  IcmpSocket() = default;
  ~IcmpSocket() { Close(); }
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;

  // Opens a socket of the first kind in order that the system allows. identifier is the echo
  // identifier as the machine stores it; a datagram socket binds it, or takes the one the system
  // gives when it is in use. False, with errno of the last attempt, when no kind is allowed.
  bool Open(std::initializer_list<IcmpSocketKind> order, WORD identifier);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  IcmpSocketKind Kind() const { return kind_; }
  int Descriptor() const { return fd_; }
  // The identifier that this socket's replies carry.
  WORD Identifier() const { return identifier_; }

  // address in network order.
  bool SendTo(std::uint32_t address, const BYTE* packet, int size);
  // One datagram: its size, or -1 on failure; from receives the sender.
  int ReceiveFrom(BYTE* buffer, int size, std::uint32_t* from);

private:
  bool openDatagram(WORD identifier);

  int fd_ = -1;
  IcmpSocketKind kind_ = IcmpSocketKind::Raw;
  WORD identifier_ = 0;
};
