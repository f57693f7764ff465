#pragma once
// ICMP echo tests of a host.
//
// CPing::Ping2 builds its own 44-byte echo request; IcmpPing sends a small one as the system's
// ping service would. Both speak over an ICMP socket (platform/IcmpSocket.h): Ping2 over a raw
// socket where the system allows one, else an unprivileged datagram socket; IcmpPing the other
// way round. Where the system allows neither they fail at once, and the last error says why
// (EPERM or EACCES). A host name is looked up within the same time-out. A reply is awaited for up
// to the time-out; datagrams that are not the reply to this request (another program's ping, a
// reply from another host, our own request seen on loopback) are passed over.

#include "platform/WinTypes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

inline constexpr int kEchoHeaderSize = 8;
inline constexpr int kEchoRequestSize = 44;
inline constexpr BYTE kEchoDataByte = 0x45;
inline constexpr int kPingTimeoutMs = 1000;

// The Internet checksum (RFC 1071) of size bytes, as the machine stores a 16-bit word.
WORD IcmpChecksum(const void* data, int size);
// An echo request (type 8, code 0, sequence 0) carrying data, its checksum filled in. Words are
// stored as the machine stores them.
QByteArray BuildEchoRequest(WORD identifier, QByteArrayView data);
// The 44-byte request of Ping2 into packet: the header, the tick count and 32 bytes of 0x45.
void FillEchoRequest(BYTE* packet, WORD identifier, DWORD tick);
// TRUE when an IP datagram, as a raw socket receives it, holds an echo reply with identifier.
BOOL DecodeEchoReply(const BYTE* datagram, int size, WORD identifier);
// The same for an ICMP message alone, as a datagram socket receives it.
BOOL DecodeEchoMessage(const BYTE* message, int size, WORD identifier);
// Waits up to timeoutMs for the socket to become readable. FALSE when the wait fails; otherwise
// TRUE, with readable telling whether data is waiting.
BOOL IsReadible(int socket, BOOL* readable, int timeoutMs = kPingTimeoutMs);

class CPing {
public:
  CPing() { InitFrequency(); }

  // TRUE when the host's echo reply arrived within timeoutMs; the object then holds the address
  // that replied and the round trip. Otherwise the last error holds the reason: WSAETIMEDOUT when
  // nothing answered, ERROR_UNEXP_NET_ERR when only replies to other pings came, the socket's
  // error else.
  BOOL Ping2(const char* host, int timeoutMs = kPingTimeoutMs);

  std::uint32_t ReplyAddress() const { return replyAddress_; } // network order
  DWORD RoundTripMs() const { return roundTripMs_; }

private:
  void InitFrequency();

  std::int64_t frequency_ = 0; // counts of the clock per second
  std::uint32_t replyAddress_ = 0;
  DWORD roundTripMs_ = 0;
};

// TRUE when the host answered one echo with "Data Buffer" within timeoutMs.
BOOL IcmpPing(const char* host, int timeoutMs = kPingTimeoutMs);
