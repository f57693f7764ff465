/*
 * Turns searches and network changes into datagrams for a simulator on this machine, and builds
 * the vendor byte records those answers carry. SearchDevices and ChangeNetwork encode their
 * request and hand it to UdpRequest, which sends one datagram and passes back frames bearing the
 * same request id; a lambda then decodes each payload and decides whether to go on waiting. On the
 * answering side, VendorSearchRecord picks the record builder for a method. The builders start
 * from a zero-filled buffer and write at fixed offsets through the small Put helpers. The one
 * state kept between calls is the request id counter.
 */
#include "adapters/DevsimSearch.h"

#include "adapters/DevsimSocket.h"

#include <atomic>

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace devsim {

QByteArray Encode(const SearchProbe& m) {
  ByteWriter w;
  w.u8(std::uint8_t(m.method));
  w.text(m.p2pId);
  return w.bytes();
}

bool Decode(const QByteArray& payload, SearchProbe* out, QString* error) {
  ByteReader r(payload);
  SearchProbe m;
  const std::uint8_t method = r.u8();
  m.p2pId = r.text(kMaxTextBytes);
  // A3 is the highest enumerator (5), so a byte of 6 fails the reader before FinishDecode is
  // called with it. Without this check the cast below would make a SearchMethod that no switch
  // handles.
  if (method > std::uint8_t(SearchMethod::A3))
    r.fail();
  m.method = SearchMethod(method);
  return FinishDecode(r, out, std::move(m), "search probe", error);
}

QByteArray Encode(const SearchAnswer& m) {
  ByteWriter w;
  w.u8(std::uint8_t(m.method));
  w.text(m.address);
  w.blob(Encode(m.info));
  w.blob(m.record);
  return w.bytes();
}

bool Decode(const QByteArray& payload, SearchAnswer* out, QString* error) {
  ByteReader r(payload);
  SearchAnswer m;
  const std::uint8_t method = r.u8();
  m.address = r.text(kMaxTextBytes);
  const QByteArray info = r.blob(kMaxDatagram);
  m.record = r.blob(kMaxDatagram);
  // The nested information is decoded only while the outer reads have succeeded, so a cut-off
  // payload is not parsed a second time. Either failure marks the whole answer bad.
  if (method > std::uint8_t(SearchMethod::A3) || (r.ok() && !Decode(info, &m.info)))
    r.fail();
  m.method = SearchMethod(method);
  return FinishDecode(r, out, std::move(m), "search answer", error);
}

QByteArray Encode(const NetChangeRequest& m) {
  ByteWriter w;
  w.u8(m.flag);
  w.blob(m.record);
  return w.bytes();
}

bool Decode(const QByteArray& payload, NetChangeRequest* out, QString* error) {
  ByteReader r(payload);
  NetChangeRequest m;
  m.flag = r.u8();
  m.record = r.blob(kNetRecordSize);
  // ParseNetRecord reads fixed offsets up to the end of the name at byte 74, so a short record is
  // refused here already. Flags other than 0 and 1 have no meaning and fail too.
  if (m.flag > 1 || m.record.size() < kNetRecordSize)
    r.fail();
  return FinishDecode(r, out, std::move(m), "network change", error);
}

QByteArray Encode(const NetChangeReply& m) {
  ByteWriter w;
  w.i32(m.result);
  w.text(m.message);
  return w.bytes();
}

bool Decode(const QByteArray& payload, NetChangeReply* out, QString* error) {
  ByteReader r(payload);
  NetChangeReply m;
  m.result = r.i32();
  m.message = r.text(kMaxTextBytes);
  return FinishDecode(r, out, std::move(m), "network change answer", error);
}

std::vector<SearchAnswer> SearchDevices(const QString& host, std::uint16_t port,
                                        const SearchProbe& probe, int timeoutMs, int maxAnswers) {
  std::vector<SearchAnswer> answers;
  // The limit is tested after an answer is stored, so without this guard a limit of 0 would still
  // gather one.
  if (maxAnswers > 0)
    SearchDevices(host, port, probe, timeoutMs, [&](const SearchAnswer& answer) {
      answers.push_back(answer);
      // With maxAnswers 2 the first answer gives 1 < 2 and the wait goes on; the second gives 2 <
      // 2, which is false and ends it before the timeout.
      return int(answers.size()) < maxAnswers;
    });
  return answers;
}

namespace {

constexpr int kSearchReceiveBuffer = 2 << 20; // bytes; the kernel caps it at net.core.rmem_max

// Sends one request datagram to a loopback port and hands every datagram answering it (same
// request id) to onAnswer until that returns false, timeoutMs passed or stop turned true.
void UdpRequest(const QString& host, std::uint16_t port, MsgType type, const QByteArray& payload,
                int timeoutMs, const std::atomic<bool>* stop,
                const std::function<bool(const Frame&)>& onAnswer) {
  constexpr int kStopCheckMs = 50;
  std::uint32_t address = 0;
  QString error;
  // A host name, an address outside loopback or port 0 ends the request before anything is sent.
  // The caller is not told why: it sees the same as when nobody answered.
  if (!ParseIPv4(host, &address) || !IsLoopback(address) || port == 0)
    return;
  Socket s = BindUdp(QStringLiteral("127.0.0.1"), 0, nullptr, &error);
  if (!s.valid())
    return;
  // A search is answered by every device at once; the default buffer holds some two hundred
  // answers and the kernel drops the rest unseen.
  const int receiveBuffer = kSearchReceiveBuffer;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // Shared by all requests of the process and atomic, so searches running at once on different
  // threads draw different ids and can tell their answers apart.
  static std::atomic<std::uint32_t> nextId{1};
  const std::uint32_t id = nextId++;
  const QByteArray datagram = EncodeFrame(type, id, payload);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The parsed address is in host byte order, as the record helpers expect it too; the socket call
  // needs network order.
  to.sin_addr.s_addr = htonl(address);
  to.sin_port = htons(port);
  if (::sendto(s.fd(), datagram.constData(), size_t(datagram.size()), 0,
               reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    return;
  // One deadline for the whole exchange, set after sending: a steady stream of answers does not
  // extend it.
  const std::int64_t deadline = NowMs() + timeoutMs;
  while (!stop || !*stop) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0)
      return;
    pollfd p{s.fd(), POLLIN, 0};
    // Waits in slices so that stop is noticed: with 200 ms left it waits 50, with 20 left it waits
    // 20. A timeout or an interrupted poll goes back to the loop head, where stop and the deadline
    // are checked.
    if (::poll(&p, 1, int(std::min<std::int64_t>(left, kStopCheckMs))) <= 0)
      continue;
    char buffer[kMaxDatagram];
    // MSG_TRUNC makes recv return the datagram's full length even when it exceeds the buffer. A
    // result above kMaxDatagram therefore reveals a cut datagram, which is skipped instead of
    // decoded in part.
    const ssize_t n = ::recv(s.fd(), buffer, sizeof buffer, MSG_TRUNC);
    if (n <= 0 || n > qsizetype(sizeof buffer))
      continue;
    Frame frame;
    // The order matters: the id is read only from a decoded frame, and onAnswer sees only frames
    // of this request. Anything else is ignored and the wait continues.
    if (DecodeDatagram(QByteArray(buffer, n), &frame, nullptr) && frame.requestId == id &&
        !onAnswer(frame))
      return;
  }
}

} // namespace

void SearchDevices(const QString& host, std::uint16_t port, const SearchProbe& probe, int timeoutMs,
                   const SearchSink& sink, const std::atomic<bool>* stop) {
  UdpRequest(host, port, MsgType::SearchProbe, Encode(probe), timeoutMs, stop,
             [&](const Frame& frame) {
               SearchAnswer answer;
               // True means keep waiting. A frame of another type or a malformed answer yields
               // true without reaching sink; for a good answer sink's own result decides.
               return frame.type != MsgType::SearchAnswer || !Decode(frame.payload, &answer) ||
                      sink(answer);
             });
}

bool ChangeNetwork(const QString& host, std::uint16_t port, const NetChangeRequest& request,
                   int timeoutMs, NetChangeReply* reply) {
  bool answered = false;
  UdpRequest(host, port, MsgType::NetConfig, Encode(request), timeoutMs, nullptr,
             [&](const Frame& frame) {
               // A frame that is not a decodable reply leaves this false and the wait goes on; the
               // first good reply ends it. A reply that reports a failure counts as answered too.
               answered = frame.type == MsgType::NetConfigReply && Decode(frame.payload, reply);
               return !answered;
             });
  // Covers a timeout as well as a request that could not be sent. The result is -1 because 0 would
  // read as applied.
  if (!answered)
    *reply = NetChangeReply{-1, QStringLiteral("no answer")};
  return answered && reply->result == 0;
}

bool MethodServesFamily(SearchMethod method, std::uint32_t typeCode) {
  switch (method) {
  case SearchMethod::Own: return true;
  case SearchMethod::Zelk: return typeCode == 64 || typeCode == 16;
  case SearchMethod::Onvif: return typeCode == 256;
  case SearchMethod::A5: return typeCode == 20;
  case SearchMethod::A6: return typeCode == 22;
  case SearchMethod::A3: return typeCode == 18;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

QByteArray MacBytes(const QString& mac) {
  QByteArray out(6, '\0');
  const QStringList parts = mac.split(QRegularExpression(QStringLiteral("[:-]")));
  // Parts past the sixth are ignored and a part that is not hexadecimal converts to 0: "AA-BB"
  // gives AA BB 00 00 00 00.
  for (int i = 0; i < 6 && i < parts.size(); ++i)
    out[i] = char(parts[i].toUInt(nullptr, 16) & 0xFF);
  return out;
}

namespace {

// Writes a NUL-terminated text into a field of fieldSize bytes.
void PutText(QByteArray& record, int offset, int fieldSize, const QString& text) {
  const QByteArray bytes = text.toUtf8().left(fieldSize - 1);
  std::memcpy(record.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// Least significant byte first, whatever the host's order: 8000 (0x1F40) with size 2 gives 40 1F.
// Bytes of value beyond size are dropped.
void PutLe(QByteArray& record, int offset, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    record[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// An IPv4 address, first octet first.
void PutOctets(QByteArray& record, int offset, std::uint32_t ip) {
  for (int i = 0; i < 4; ++i)
    record[offset + i] = char((ip >> (24 - 8 * i)) & 0xFF);
}

// The network fields at 96 to 107 are defaults derived from the address; PatchZelkNetwork
// overwrites them, and the DHCP byte at 88, once the device's settings are known.
QByteArray ZelkPacket(const QString& address, const DeviceInfo& info) {
  QByteArray p(kZelkPacketSize, '\0');
  PutLe(p, 0, kZelkPacketSize, 4);
  PutLe(p, 4, kZelkSearchTag, 4);
  PutText(p, 8, 16, address);
  PutLe(p, 24, info.dataPort, 2);
  PutLe(p, 26, info.httpPort, 2);
  p[28] = char(info.channels);
  PutText(p, 30, 32, info.name);
  PutLe(p, 64, info.typeCode == 16 ? kZelkDvrType : info.configKind, 4);
  p.replace(80, 6, MacBytes(info.mac));
  std::uint32_t ip = 0;
  ParseIPv4(address, &ip);
  PutOctets(p, 96, 0xFF000000u);              // mask 255.0.0.0
  PutOctets(p, 100, (ip & 0xFF000000u) | 1u); // gateway x.0.0.1
  PutOctets(p, 104, ip);                      // DNS: the device itself
  return p;
}

QByteArray OnvifRecord(const QString& address, const DeviceInfo& info) {
  // Scopes are separated by spaces, so a space inside a name or model would split it in two;
  // underscores take their place. Both texts go into one arg call, so a "%2" within the name is
  // not taken for a placeholder.
  const QString scopes =
      QStringLiteral("onvif://www.onvif.org/name/%1 onvif://www.onvif.org/hardware/%2")
          .arg(QString(info.name).replace(QLatin1Char(' '), QLatin1Char('_')),
               QString(info.model).replace(QLatin1Char(' '), QLatin1Char('_')));
  const QString xaddrs =
      QStringLiteral("http://%1:%2/onvif/device_service").arg(address).arg(info.httpPort);
  return scopes.toUtf8() + '\0' + xaddrs.toUtf8();
}

// The MAC goes in as text here, not as the six raw bytes of the ZELK packet. Bytes no field covers
// stay zero.
QByteArray A5Record(const QString& address, const DeviceInfo& info) {
  QByteArray p(kA5RecordSize, '\0');
  PutText(p, 0, 16, address);
  PutLe(p, 16, info.dataPort, 4);
  p[20] = char(info.channels);
  PutText(p, 56, 40, info.mac);
  PutText(p, 96, 16, info.name);
  return p;
}

QByteArray A6Record(const QString& address, const DeviceInfo& info) {
  QByteArray p(kA6RecordSize, '\0');
  PutText(p, 0, 32, info.name);
  std::uint32_t ip = 0;
  ParseIPv4(address, &ip);
  // Unlike the A5 and A3 records, which hold the address as text, this one holds four octets.
  PutOctets(p, 64, ip);
  PutLe(p, 80, info.dataPort, 4);
  PutText(p, 109, 32, info.mac);
  return p;
}

QByteArray A3Record(const QString& address, const DeviceInfo& info) {
  QByteArray p(kA3RecordSize, '\0');
  PutLe(p, 2480, info.dataPort, 4);
  PutLe(p, 2484, info.httpPort, 4);
  PutText(p, 2488, 32, info.mac);
  // This field ends at 2748 + 32 = 2780, exactly kA3RecordSize, so neither its offset nor its size
  // can grow alone.
  PutText(p, 2748, 32, address);
  return p;
}

std::uint32_t GetLe(const QByteArray& record, int offset, int size) {
  std::uint32_t v = 0;
  // The cast to uint8_t comes first because char may be signed: a byte 0x90 would otherwise widen
  // to 0xFFFFFF90 and spoil the higher bytes. The caller checks that the record is long enough.
  for (int i = 0; i < size; ++i)
    v |= std::uint32_t(std::uint8_t(record[offset + i])) << (8 * i);
  return v;
}

std::uint32_t GetOctets(const QByteArray& record, int offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = (v << 8) | std::uint8_t(record[offset + i]);
  return v;
}

} // namespace

// A short record returns false and leaves out untouched; a longer one is accepted and its extra
// bytes ignored. The size field at offset 0 is not compared.
bool ParseNetRecord(const QByteArray& record, NetSettings* out) {
  if (record.size() < kNetRecordSize)
    return false;
  NetSettings s;
  s.address = GetOctets(record, 4);
  s.mask = GetOctets(record, 8);
  s.gateway = GetOctets(record, 12);
  s.dhcp = record[16] != 0;
  s.httpPort = GetLe(record, 20, 4);
  s.dataPort = GetLe(record, 24, 4);
  s.dns = GetOctets(record, 28);
  s.mac = record.mid(36, 6);
  const QByteArray name = record.mid(42, 32);
  // The name ends at its first NUL, or takes all 32 bytes when there is none.
  s.name = QString::fromUtf8(name.left(name.indexOf('\0') >= 0 ? name.indexOf('\0') : 32));
  *out = s;
  return true;
}

QByteArray NetRecord(const NetSettings& s) {
  QByteArray r(kNetRecordSize, '\0');
  PutLe(r, 0, kNetRecordSize, 4);
  PutOctets(r, 4, s.address);
  PutOctets(r, 8, s.mask);
  PutOctets(r, 12, s.gateway);
  r[16] = char(s.dhcp ? 1 : 0);
  PutLe(r, 20, s.httpPort, 4);
  PutLe(r, 24, s.dataPort, 4);
  PutOctets(r, 28, s.dns);
  // Padding and truncating to exactly six bytes keeps the record's length: replacing six bytes
  // with fewer or more would shift the name behind them.
  r.replace(36, 6, s.mac.leftJustified(6, '\0', true));
  PutText(r, 42, 32, s.name);
  return r;
}

void PatchZelkNetwork(QByteArray& packet, bool dhcp, std::uint32_t mask, std::uint32_t gateway,
                      std::uint32_t dns) {
  // A packet too short for the offsets below, such as an empty record, is left as it is.
  if (packet.size() < kZelkPacketSize)
    return;
  packet[88] = char(dhcp ? 1 : 0);
  PutOctets(packet, 96, mask);
  PutOctets(packet, 100, gateway);
  PutOctets(packet, 104, dns);
}

QByteArray BackConnectRecord(const QString& address, const DeviceInfo& info) {
  QByteArray r(kBackConnectSize, '\0');
  PutLe(r, 0, kBackConnectSize, 4);
  // A configKind of 0 counts as not set and the type code stands in for it.
  PutLe(r, 4, info.configKind ? info.configKind : info.typeCode, 4);
  std::uint32_t ip = 0;
  ParseIPv4(address, &ip);
  PutLe(r, 8, ip, 4); // first octet in the most significant byte
  PutLe(r, 14, info.httpPort, 2);
  PutText(r, 16, 32, info.name);
  r.replace(48, 6, MacBytes(info.mac));
  r[56] = char(info.channels);
  PutLe(r, 88, info.dataPort, 2);
  return r;
}

QByteArray VendorSearchRecord(SearchMethod method, const QString& address, const DeviceInfo& info) {
  switch (method) {
  case SearchMethod::Own: return {};
  case SearchMethod::Zelk: return ZelkPacket(address, info);
  case SearchMethod::Onvif: return OnvifRecord(address, info);
  case SearchMethod::A5: return A5Record(address, info);
  case SearchMethod::A6: return A6Record(address, info);
  case SearchMethod::A3: return A3Record(address, info);
  }
  return {};
}

} // namespace devsim
