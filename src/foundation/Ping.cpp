/*
 * Sends one ICMP echo request to a host and waits for the matching reply. Ping2 and IcmpPing take
 * the same path: they resolve the host, open a socket in their preferred order of kinds, build the
 * request, and leave exchangeEcho to send it and read datagrams until one is accepted or the time
 * runs out. The look-up and the exchange share one deadline.
 */
#include "foundation/Ping.h"

#include "foundation/DebugTrace.h"
#include "platform/IcmpSocket.h"
#include "platform/LastError.h"
#include "platform/Sockets.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstring>
#include <unistd.h>

namespace {

constexpr BYTE kEchoRequest = 8;
constexpr BYTE kEchoReply = 0;
constexpr int kReceiveMax = 1024;

// Process numbers can need more than 16 bits: 70000 becomes 4464.
WORD processIdentifier() { return WORD(::getpid() & 0xFFFF); }

std::int64_t counterNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The ICMP message of a datagram: behind the IP header when it has one. Null when too short.
const BYTE* icmpMessage(const BYTE* datagram, int size, bool ipHeader, int* messageSize) {
  if (!datagram || size < 1)
    return nullptr;
  // The low four bits of the first byte give the IP header's length in 32-bit words: 0x45 means 5
  // * 4 = 20 bytes.
  const int headerSize = ipHeader ? (datagram[0] & 0x0F) * 4 : 0;
  // The header length comes from the datagram itself, so it is checked before the pointer is moved
  // by it.
  if (size < headerSize + kEchoHeaderSize)
    return nullptr;
  *messageSize = size - headerSize;
  return datagram + headerSize;
}

// Opens a socket of the first kind in order that the system allows; sets the last error when none.
bool openEchoSocket(IcmpSocket* socket, std::initializer_list<IcmpSocketKind> order) {
  if (socket->Open(order, processIdentifier()))
    return true;
  SetLastError(DWORD(errno));
  return false;
}

// The times are raw clock counts, of use only as a difference. from is overwritten by each
// datagram read, so it names the answering host only after a successful exchange.
struct EchoResult {
  std::uint32_t from = 0;
  std::int64_t sentAt = 0;
  std::int64_t receivedAt = 0;
};

// Sends the request and waits for its reply, from the host asked and no other. Traces the failures
// of the wait and the receive when trace is set; leaves the reason in the last error.
bool exchangeEcho(IcmpSocket& socket, std::uint32_t address, const QByteArray& request,
                  int timeoutMs, bool trace, EchoResult* result) {
  result->sentAt = counterNow();
  if (!socket.SendTo(address, reinterpret_cast<const BYTE*>(request.constData()),
                     int(request.size()))) {
    SetLastError(DWORD(errno));
    return false;
  }
  // One deadline covers every pass of the loop, so unrelated datagrams cannot prolong the wait.
  const Deadline deadline(timeoutMs);
  bool otherReply = false;
  for (;;) {
    BOOL readable = FALSE;
    if (!IsReadible(socket.Descriptor(), &readable, deadline.RemainingMs())) {
      SetLastError(DWORD(errno));
      if (trace)
        DebugTrace(u"IsReadible call failed\n");
      return false;
    }
    if (!readable) {
      socket.Close();
      SetLastError(otherReply ? ERROR_UNEXP_NET_ERR : WSAETIMEDOUT);
      return false;
    }
    BYTE reply[kReceiveMax];
    const int n = socket.ReceiveFrom(reply, kReceiveMax, &result->from);
    result->receivedAt = counterNow();
    if (n < 0) {
      SetLastError(DWORD(errno));
      if (trace)
        DebugTrace(u"CPing::Ping2, recvfrom call failed\n");
      return false;
    }
    int size = 0;
    const BYTE* message = icmpMessage(reply, n, socket.Kind() == IcmpSocketKind::Raw, &size);
    // Sender and identifier must both match; anything else sends the loop back to waiting.
    if (result->from == address && DecodeEchoMessage(message, size, socket.Identifier()))
      return true;
    // Our own request, seen on loopback by a raw socket, is no answer of any kind.
    otherReply = otherReply || (message && message[0] == kEchoReply);
  }
}

} // namespace

WORD IcmpChecksum(const void* data, int size) {
  const auto* bytes = static_cast<const BYTE*>(data);
  std::uint32_t sum = 0;
  for (int i = 0; i + 1 < size; i += 2) {
    WORD word;
    std::memcpy(&word, bytes + i, 2);
    sum += word;
  }
  if (size % 2) {
    // The odd byte is copied to the front of a zero word, which pads the data with a zero byte in
    // either byte order.
    WORD last = 0;
    std::memcpy(&last, bytes + size - 1, 1);
    sum += last;
  }
  // Folds the carries back into 16 bits. The second step is needed because the first can carry
  // again: 0x1FFFF becomes 0x10000, then 0x10001, and the result is 0xFFFE.
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return WORD(~sum);
}

QByteArray BuildEchoRequest(WORD identifier, QByteArrayView data) {
  // The zeros stand for code, checksum and sequence; the checksum must be computed while its own
  // field is zero.
  QByteArray packet(kEchoHeaderSize, 0);
  packet[0] = char(kEchoRequest);
  std::memcpy(packet.data() + 4, &identifier, 2);
  packet.append(data.data(), data.size());
  const WORD checksum = IcmpChecksum(packet.constData(), int(packet.size()));
  std::memcpy(packet.data() + 2, &checksum, 2);
  return packet;
}

void FillEchoRequest(BYTE* packet, WORD identifier, DWORD tick) {
  // 44 - 8 = 36 data bytes, the first four of which the tick count overwrites. packet needs room
  // for all 44.
  QByteArray data(kEchoRequestSize - kEchoHeaderSize, char(kEchoDataByte));
  std::memcpy(data.data(), &tick, 4);
  const QByteArray request = BuildEchoRequest(identifier, data);
  std::memcpy(packet, request.constData(), kEchoRequestSize);
}

BOOL DecodeEchoMessage(const BYTE* message, int size, WORD identifier) {
  if (!message || size < kEchoHeaderSize || message[0] != kEchoReply)
    return FALSE;
  WORD id;
  std::memcpy(&id, message + 4, 2);
  return id == identifier;
}

BOOL DecodeEchoReply(const BYTE* datagram, int size, WORD identifier) {
  int messageSize = 0;
  const BYTE* message = icmpMessage(datagram, size, true, &messageSize);
  // For a datagram that is too short message is null, which DecodeEchoMessage turns into FALSE.
  return DecodeEchoMessage(message, messageSize, identifier);
}

// A time-out is a success with readable FALSE. readable may be null.
BOOL IsReadible(int socket, BOOL* readable, int timeoutMs) {
  const int ready = WaitReadable(socket, timeoutMs);
  if (ready < 0)
    return FALSE;
  if (readable)
    *readable = ready == 1;
  return TRUE;
}

void CPing::InitFrequency() {
  using Period = std::chrono::steady_clock::period;
  // A clock counting nanoseconds gives 1000000000.
  frequency_ = std::int64_t(Period::den / Period::num);
}

BOOL CPing::Ping2(const char* host, int timeoutMs) {
  const Deadline deadline(timeoutMs); // a name look-up counts against the time
  const std::uint32_t address = ResolveHostAddress(host, deadline.RemainingMs());
  if (!address)
    return FALSE;
  IcmpSocket socket;
  if (!openEchoSocket(&socket, {IcmpSocketKind::Raw, IcmpSocketKind::Datagram})) {
    DebugTrace(u"create a raw socket failed\n");
    return FALSE;
  }
  BYTE request[kEchoRequestSize];
  // The identifier is asked of the open socket, because Linux puts its own into requests sent over
  // a datagram ICMP socket.
  FillEchoRequest(request, socket.Identifier(), GetTickCount());
  EchoResult result;
  if (!exchangeEcho(socket, address,
                    QByteArray(reinterpret_cast<const char*>(request), kEchoRequestSize),
                    deadline.RemainingMs(), true, &result))
    return FALSE;
  // Set only on success; a failed call keeps the results of an earlier one.
  replyAddress_ = result.from;
  // Multiplying first keeps the milliseconds: 2500000 counts at 1000000000 a second give 2, the
  // fraction dropped.
  roundTripMs_ = DWORD((result.receivedAt - result.sentAt) * 1000 / frequency_);
  return TRUE;
}

BOOL IcmpPing(const char* host, int timeoutMs) {
  const Deadline deadline(timeoutMs);
  const std::uint32_t address = ResolveHostAddress(host, deadline.RemainingMs());
  if (!address)
    return FALSE;
  IcmpSocket socket;
  if (!openEchoSocket(&socket, {IcmpSocketKind::Datagram, IcmpSocketKind::Raw}))
    return FALSE;
  static constexpr char kData[] = "Data Buffer"; // sent with its terminator
  EchoResult result;
  // The data is 12 bytes with its terminator, so the message has 20.
  return exchangeEcho(socket, address,
                      BuildEchoRequest(socket.Identifier(), QByteArrayView(kData, sizeof kData)),
                      deadline.RemainingMs(), false, &result);
}
