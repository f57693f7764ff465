/*
 * Turns the messages of the simulated devices into bytes and back, and wraps them in frames with a
 * 16-byte header. On the way out an Encode overload writes a payload and EncodeFrame puts the
 * header before it. On the way in DecodeDatagram or FrameDecoder checks the header and cuts out
 * the payload, and the caller picks the Decode overload that fits the frame's type. Payloads carry
 * no field tags, so the order of the calls in an Encode is the wire format: its Decode must read
 * the same widths in the same order, and new fields belong at the end. Only FrameDecoder keeps
 * state between calls, the unread bytes and a flag for a broken stream.
 */
#include "adapters/DevsimProtocol.h"

#include <QMessageAuthenticationCode>

namespace devsim {

// Both ranges include their ends: 512 to 515 and 600 to 605 are alarms, 516 and 599 are not. The
// upgrade codes lie far above both ranges, so upgrade progress is not taken for an alarm. A new
// alarm code outside the ranges needs its own test here.
bool event::IsAlarm(std::uint32_t code) {
  return (code >= kMotion && code <= kAlarmInput) ||
         (code >= kDeviceAlarmFirst && code <= kDeviceAlarmLast);
}

// ----- frames

QByteArray EncodeFrame(MsgType type, std::uint32_t requestId, const QByteArray& payload) {
  // The header fields add up to 4 + 2 + 2 + 4 + 4 = 16 bytes, which must stay equal to kHeaderSize
  // because the readers find the payload at that offset. The payload must not exceed kMaxPayload,
  // or ReadHeader refuses the frame at the other end.
  ByteWriter w;
  w.u32(kMagic);
  w.u16(std::uint16_t(type));
  // The flags word is sent as zero; ReadHeader still passes on whatever value arrives.
  w.u16(0);
  w.u32(requestId);
  w.u32(std::uint32_t(payload.size()));
  w.raw(payload);
  return w.bytes();
}

namespace {

// Reads a header; false with a reason when it cannot start a frame.
bool ReadHeader(const char* data, Frame* out, std::uint32_t* length, QString* error) {
  // Reads kHeaderSize bytes without knowing how many there are, so both callers check the size
  // first. The fields of out are filled in before the checks and may hold rubbish when the result
  // is false.
  ByteReader r(data, kHeaderSize);
  const std::uint32_t magic = r.u32();
  // The type is not compared with the known ones, so a frame of an unknown type still comes
  // through whole and the receiver decides what to do with it.
  out->type = MsgType(r.u16());
  out->flags = r.u16();
  out->requestId = r.u32();
  *length = r.u32();
  if (magic != kMagic) {
    if (error)
      *error = QStringLiteral("not a device frame (bad magic)");
    return false;
  }
  // The limit is checked from the header alone, before any payload is waited for. Otherwise a
  // stream announcing a length near 4 GiB would keep FrameDecoder collecting bytes. A length of
  // 2097152 passes, 2097153 does not.
  if (*length > kMaxPayload) {
    if (error)
      *error = QStringLiteral("frame of %1 bytes exceeds the maximum of %2")
                   .arg(*length)
                   .arg(kMaxPayload);
    return false;
  }
  return true;
}

} // namespace

// On failure out may already hold the type, flags and request id, so callers should use it only
// when the result is true.
bool DecodeDatagram(const QByteArray& bytes, Frame* out, QString* error) {
  std::uint32_t length = 0;
  if (bytes.size() < kHeaderSize) {
    if (error)
      *error = QStringLiteral("datagram shorter than a frame header");
    return false;
  }
  if (!ReadHeader(bytes.constData(), out, &length, error))
    return false;
  // A datagram holds exactly one frame, so the length must match in both directions: 40 bytes need
  // a header that says 24. In a stream, surplus bytes would be the start of the next frame
  // instead.
  if (qsizetype(length) != bytes.size() - kHeaderSize) {
    if (error)
      *error = QStringLiteral("datagram length does not match its header");
    return false;
  }
  out->payload = bytes.mid(kHeaderSize);
  return true;
}

// Takes at most one frame per call, so the caller repeats it after each Append until it stops
// returning Ready. The frame is built in a local variable, and out stays untouched on NeedMore and
// Error.
FrameDecoder::Status FrameDecoder::Next(Frame* out, QString* error) {
  // After a bad header nothing tells where the next frame starts, so the decoder does not search
  // for one. The connection needs a fresh decoder.
  if (broken_) {
    if (error)
      *error = QStringLiteral("stream already broken");
    return Status::Error;
  }
  if (buffer_.size() < kHeaderSize)
    return Status::NeedMore;
  std::uint32_t length = 0;
  Frame frame;
  // While the payload is incomplete nothing is consumed, so the same header is read again on the
  // next call.
  if (!ReadHeader(buffer_.constData(), &frame, &length, error)) {
    broken_ = true;
    buffer_.clear();
    return Status::Error;
  }
  // The buffer holds at least a header here, so the difference cannot be negative. With a length
  // of 100 and 80 bytes buffered, 64 < 100 asks for more.
  if (buffer_.size() - kHeaderSize < qsizetype(length))
    return Status::NeedMore;
  // The payload is copied out before the bytes are removed from the buffer. The sum in the removal
  // is 32 bits wide and cannot wrap, because ReadHeader has limited the length.
  frame.payload = buffer_.mid(kHeaderSize, length);
  buffer_.remove(0, kHeaderSize + length);
  *out = std::move(frame);
  return Status::Ready;
}

// ----- messages

QByteArray LoginProof(const QString& password, const QByteArray& nonce, const QString& user) {
  // Qt takes the message first and the key second. Both sides must join nonce and user in this
  // order and use UTF-8, or the proofs differ. The result is 32 bytes, the kProofSize that the
  // Login decoder demands.
  return QMessageAuthenticationCode::hash(nonce + user.toUtf8(), password.toUtf8(),
                                          QCryptographicHash::Sha256);
}

namespace {

// The range is 0 to 32 with both ends included: channels count from 1, and 0 is let through
// because some messages use it for the whole device.
bool ValidChannel(std::uint8_t channel) { return channel <= kMaxChannels; }

// Shared by the DeviceInfo and LoginReply messages, so a change to the layout alters both and must
// be repeated in GetInfo.
void Put(ByteWriter& w, const DeviceInfo& m) {
  w.u32(m.typeCode);
  w.u8(m.channels);
  w.text(m.name);
  w.text(m.model);
  w.text(m.mac);
  w.text(m.p2pId);
  w.text(m.domain);
  w.text(m.firmware);
  w.u16(m.dataPort);
  w.u16(m.httpPort);
  w.u32(m.configKind);
  w.u16(m.mainWidth);
  w.u16(m.mainHeight);
  w.u16(m.subWidth);
  w.u16(m.subHeight);
}

// Reports no error itself: it only marks the reader as failed, and the FinishDecode call in the
// calling Decode gives the verdict.
DeviceInfo GetInfo(ByteReader& r) {
  DeviceInfo m;
  m.typeCode = r.u32();
  m.channels = r.u8();
  m.name = r.text(kMaxTextBytes);
  m.model = r.text(kMaxTextBytes);
  m.mac = r.text(kMaxTextBytes);
  m.p2pId = r.text(kMaxTextBytes);
  m.domain = r.text(kMaxTextBytes);
  m.firmware = r.text(kMaxTextBytes);
  m.dataPort = r.u16();
  m.httpPort = r.u16();
  m.configKind = r.u32();
  m.mainWidth = r.u16();
  m.mainHeight = r.u16();
  m.subWidth = r.u16();
  m.subHeight = r.u16();
  // This is a number of channels, not a channel index, so 0 is accepted here too.
  if (m.channels > kMaxChannels)
    r.fail();
  return m;
}

} // namespace

QByteArray Encode(const Hello& m) {
  ByteWriter w;
  w.u16(m.minVersion);
  w.u16(m.maxVersion);
  w.text(m.client);
  return w.bytes();
}

// The pattern of the decoders below: read into a local message, call fail() on values that break a
// rule, and let FinishDecode settle the result and the error text.
bool Decode(const QByteArray& payload, Hello* out, QString* error) {
  ByteReader r(payload);
  Hello m;
  m.minVersion = r.u16();
  m.maxVersion = r.u16();
  m.client = r.text(kMaxTextBytes);
  // An upside-down version range is refused; equal ends, as in the defaults, mean a single
  // version.
  if (m.minVersion > m.maxVersion)
    r.fail();
  return FinishDecode(r, out, std::move(m), "hello", error);
}

QByteArray Encode(const HelloReply& m) {
  ByteWriter w;
  w.u16(m.version);
  w.u32(m.typeCode);
  w.blob(m.nonce);
  return w.bytes();
}

bool Decode(const QByteArray& payload, HelloReply* out, QString* error) {
  ByteReader r(payload);
  HelloReply m;
  m.version = r.u16();
  m.typeCode = r.u32();
  m.nonce = r.blob(kNonceSize);
  // The limit given to blob only caps the size, so a shorter nonce has to be refused separately.
  if (m.nonce.size() != kNonceSize)
    r.fail();
  return FinishDecode(r, out, std::move(m), "hello reply", error);
}

QByteArray Encode(const Login& m) {
  ByteWriter w;
  w.text(m.user);
  w.blob(m.proof);
  w.u32(m.family);
  return w.bytes();
}

bool Decode(const QByteArray& payload, Login* out, QString* error) {
  ByteReader r(payload);
  Login m;
  m.user = r.text(kMaxTextBytes);
  m.proof = r.blob(kProofSize);
  m.family = r.u32();
  // An HMAC-SHA256 value is exactly 32 bytes, so a shorter proof is malformed rather than merely
  // wrong.
  if (m.proof.size() != kProofSize)
    r.fail();
  return FinishDecode(r, out, std::move(m), "login", error);
}

QByteArray Encode(const DeviceInfo& m) {
  ByteWriter w;
  Put(w, m);
  return w.bytes();
}

bool Decode(const QByteArray& payload, DeviceInfo* out, QString* error) {
  ByteReader r(payload);
  DeviceInfo m = GetInfo(r);
  return FinishDecode(r, out, std::move(m), "device information", error);
}

QByteArray Encode(const LoginReply& m) {
  ByteWriter w;
  w.u32(m.session);
  Put(w, m.info);
  return w.bytes();
}

bool Decode(const QByteArray& payload, LoginReply* out, QString* error) {
  ByteReader r(payload);
  LoginReply m;
  m.session = r.u32();
  m.info = GetInfo(r);
  return FinishDecode(r, out, std::move(m), "login reply", error);
}

QByteArray Encode(const Ping& m) {
  ByteWriter w;
  w.u64(m.stamp);
  return w.bytes();
}

bool Decode(const QByteArray& payload, Ping* out, QString* error) {
  ByteReader r(payload);
  Ping m;
  m.stamp = r.u64();
  return FinishDecode(r, out, std::move(m), "ping", error);
}

QByteArray Encode(const StreamRequest& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(std::uint8_t(m.stream));
  return w.bytes();
}

bool Decode(const QByteArray& payload, StreamRequest* out, QString* error) {
  ByteReader r(payload);
  StreamRequest m;
  m.channel = r.u8();
  const std::uint8_t stream = r.u8();
  // The stream number is checked while it is still a plain byte. The cast below runs even after a
  // failure, which is well defined because the enum has a fixed underlying type.
  if (stream > 1 || !ValidChannel(m.channel))
    r.fail();
  m.stream = StreamKind(stream);
  return FinishDecode(r, out, std::move(m), "stream request", error);
}

QByteArray Encode(const StreamReply& m) {
  ByteWriter w;
  w.u16(m.width);
  w.u16(m.height);
  w.u8(m.fps);
  return w.bytes();
}

bool Decode(const QByteArray& payload, StreamReply* out, QString* error) {
  ByteReader r(payload);
  StreamReply m;
  m.width = r.u16();
  m.height = r.u16();
  m.fps = r.u8();
  return FinishDecode(r, out, std::move(m), "stream reply", error);
}

QByteArray Encode(const ChannelSwitch& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(m.on);
  return w.bytes();
}

bool Decode(const QByteArray& payload, ChannelSwitch* out, QString* error) {
  ByteReader r(payload);
  ChannelSwitch m;
  m.channel = r.u8();
  m.on = r.u8();
  if (m.on > 1 || !ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "channel switch", error);
}

QByteArray Encode(const ChannelRequest& m) {
  ByteWriter w;
  w.u8(m.channel);
  return w.bytes();
}

bool Decode(const QByteArray& payload, ChannelRequest* out, QString* error) {
  ByteReader r(payload);
  ChannelRequest m;
  m.channel = r.u8();
  if (!ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "channel request", error);
}

QByteArray Encode(const SnapshotReply& m) {
  ByteWriter w;
  w.u16(m.width);
  w.u16(m.height);
  w.blob(m.jpeg);
  return w.bytes();
}

bool Decode(const QByteArray& payload, SnapshotReply* out, QString* error) {
  ByteReader r(payload);
  SnapshotReply m;
  m.width = r.u16();
  m.height = r.u16();
  // The frame limit already bounds the whole payload, so the image needs no tighter limit of its
  // own.
  m.jpeg = r.blob(kMaxPayload);
  return FinishDecode(r, out, std::move(m), "snapshot reply", error);
}

QByteArray Encode(const PtzRequest& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u16(m.command);
  w.i32(m.param1);
  w.i32(m.param2);
  return w.bytes();
}

// Only the channel is checked; the command and its parameters reach the receiver as sent, and it
// must cope with codes it does not know.
bool Decode(const QByteArray& payload, PtzRequest* out, QString* error) {
  ByteReader r(payload);
  PtzRequest m;
  m.channel = r.u8();
  m.command = r.u16();
  m.param1 = r.i32();
  m.param2 = r.i32();
  if (!ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "PTZ request", error);
}

QByteArray Encode(const CruiseRequest& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(std::uint8_t(m.op));
  w.u8(m.path);
  w.u8(m.position);
  w.u8(m.preset);
  w.u8(m.dwell);
  w.u8(m.speed);
  return w.bytes();
}

bool Decode(const QByteArray& payload, CruiseRequest* out, QString* error) {
  ByteReader r(payload);
  CruiseRequest m;
  m.channel = r.u8();
  const std::uint8_t op = r.u8();
  m.path = r.u8();
  m.position = r.u8();
  m.preset = r.u8();
  m.dwell = r.u8();
  m.speed = r.u8();
  // Operations run from 1 to 5, so a zero byte is refused, and paths from 0 to 4. The position is
  // left alone because values of kCruisePoints and above are meaningful: they append.
  if (op < std::uint8_t(CruiseOp::AddPoint) || op > std::uint8_t(CruiseOp::Stop) ||
      m.path >= kCruisePaths || !ValidChannel(m.channel))
    r.fail();
  m.op = CruiseOp(op);
  return FinishDecode(r, out, std::move(m), "cruise request", error);
}

QByteArray Encode(const CruiseState& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(m.cruising);
  w.u8(m.path);
  // The number of paths is not sent, since both sides take it from kCruisePaths. Each path starts
  // with its own count byte, so a state without points takes 3 + 5 = 8 bytes. Changing
  // kCruisePaths changes the wire format.
  for (const QList<CruisePoint>& path : m.paths) {
    // The decoder refuses a path with more than 32 points, so a longer one is cut: of 40 points
    // the first 32 are sent.
    const int count = int(std::min<qsizetype>(path.size(), kCruisePoints));
    w.u8(std::uint8_t(count));
    for (int i = 0; i < count; ++i) {
      w.u8(path[i].preset);
      w.u8(path[i].dwell);
      w.u8(path[i].speed);
    }
  }
  return w.bytes();
}

bool Decode(const QByteArray& payload, CruiseState* out, QString* error) {
  ByteReader r(payload);
  CruiseState m;
  m.channel = r.u8();
  m.cruising = r.u8();
  m.path = r.u8();
  for (QList<CruisePoint>& path : m.paths) {
    const int count = r.u8();
    if (count > kCruisePoints)
      r.fail();
    // Once the reader has failed the loop stops, so an excessive count adds no points. The braces
    // matter: they guarantee that the three bytes are read from left to right as preset, dwell and
    // speed.
    for (int i = 0; i < count && r.ok(); ++i)
      path.append({r.u8(), r.u8(), r.u8()});
  }
  if (m.path >= kCruisePaths || !ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "cruise state", error);
}

QByteArray Encode(const ColorParams& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(m.brightness);
  w.u8(m.contrast);
  w.u8(m.saturation);
  w.u8(m.hue);
  w.u8(m.restoreDefaults);
  return w.bytes();
}

bool Decode(const QByteArray& payload, ColorParams* out, QString* error) {
  ByteReader r(payload);
  ColorParams m;
  m.channel = r.u8();
  m.brightness = r.u8();
  m.contrast = r.u8();
  m.saturation = r.u8();
  m.hue = r.u8();
  m.restoreDefaults = r.u8();
  // The picture values use the full range of a byte, so there is nothing to check in them.
  if (!ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "colour parameters", error);
}

QByteArray Encode(const ConfigGet& m) {
  ByteWriter w;
  w.u8(m.channel);
  // The count is 16 bits wide, but receivers accept at most kMaxConfigEntries keys, so a caller
  // wanting more must split the request.
  w.u16(std::uint16_t(m.keys.size()));
  for (const QString& key : m.keys)
    w.text(key);
  return w.bytes();
}

bool Decode(const QByteArray& payload, ConfigGet* out, QString* error) {
  ByteReader r(payload);
  ConfigGet m;
  m.channel = r.u8();
  const int count = r.u16();
  if (count > kMaxConfigEntries || !ValidChannel(m.channel))
    r.fail();
  // After a refused count the reader is no longer ok, so the loop does not run at all; truncated
  // input ends it early in the same way.
  for (int i = 0; i < count && r.ok(); ++i)
    m.keys.append(r.text(kMaxTextBytes));
  return FinishDecode(r, out, std::move(m), "configuration request", error);
}

QByteArray Encode(const ConfigValues& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u16(std::uint16_t(m.entries.size()));
  for (const auto& [key, value] : m.entries) {
    w.text(key);
    w.blob(value);
  }
  return w.bytes();
}

bool Decode(const QByteArray& payload, ConfigValues* out, QString* error) {
  ByteReader r(payload);
  ConfigValues m;
  m.channel = r.u8();
  const int count = r.u16();
  // The entry limits do not replace the frame limit: 256 values of 64 KiB would be 16 MiB, while a
  // frame carries 2 MiB. Large sets have to be spread over several messages.
  if (count > kMaxConfigEntries || !ValidChannel(m.channel))
    r.fail();
  for (int i = 0; i < count && r.ok(); ++i) {
    QString key = r.text(kMaxTextBytes);
    QByteArray value = r.blob(kMaxConfigValue);
    // Entries stay in the order sent, and a repeated key is kept twice; which one counts is up to
    // the receiver.
    m.entries.append({std::move(key), std::move(value)});
  }
  return FinishDecode(r, out, std::move(m), "configuration values", error);
}

QByteArray Encode(const AudioFrame& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u32(m.sequence);
  w.u64(m.ptsMs);
  w.u8(std::uint8_t(m.codec));
  w.u16(m.sampleRate);
  w.blob(m.data);
  return w.bytes();
}

bool Decode(const QByteArray& payload, AudioFrame* out, QString* error) {
  ByteReader r(payload);
  AudioFrame m;
  m.channel = r.u8();
  m.sequence = r.u32();
  m.ptsMs = r.u64();
  const std::uint8_t codec = r.u8();
  m.sampleRate = r.u16();
  m.data = r.blob(kMaxPayload);
  // G711u is the highest codec number, so a codec added after it must move this bound as well.
  if (codec > std::uint8_t(AudioCodec::G711u) || !ValidChannel(m.channel))
    r.fail();
  m.codec = AudioCodec(codec);
  return FinishDecode(r, out, std::move(m), "audio frame", error);
}

QByteArray Encode(const VideoFrame& m) {
  ByteWriter w;
  w.u8(m.channel);
  w.u8(std::uint8_t(m.stream));
  w.u8(m.keyFrame);
  w.u32(m.sequence);
  w.u64(m.ptsMs);
  w.u16(m.width);
  w.u16(m.height);
  w.blob(m.jpeg);
  return w.bytes();
}

bool Decode(const QByteArray& payload, VideoFrame* out, QString* error) {
  ByteReader r(payload);
  VideoFrame m;
  m.channel = r.u8();
  const std::uint8_t stream = r.u8();
  m.keyFrame = r.u8();
  m.sequence = r.u32();
  m.ptsMs = r.u64();
  m.width = r.u16();
  m.height = r.u16();
  m.jpeg = r.blob(kMaxPayload);
  // As in StreamRequest, only 0 and 1 name a stream. The key frame byte is not restricted, so test
  // it for non-zero rather than for 1.
  if (stream > 1 || !ValidChannel(m.channel))
    r.fail();
  m.stream = StreamKind(stream);
  return FinishDecode(r, out, std::move(m), "video frame", error);
}

QByteArray Encode(const Event& m) {
  ByteWriter w;
  w.u32(m.code);
  w.u8(m.channel);
  w.u8(m.active);
  w.i32(m.value);
  w.text(m.text);
  return w.bytes();
}

bool Decode(const QByteArray& payload, Event* out, QString* error) {
  ByteReader r(payload);
  Event m;
  // Unknown event codes are accepted, and event::IsAlarm can then sort alarms from the rest.
  m.code = r.u32();
  m.channel = r.u8();
  m.active = r.u8();
  m.value = r.i32();
  m.text = r.text(kMaxTextBytes);
  if (m.active > 1 || !ValidChannel(m.channel))
    r.fail();
  return FinishDecode(r, out, std::move(m), "event", error);
}

QByteArray Encode(const UpgradeBegin& m) {
  ByteWriter w;
  w.u32(m.size);
  w.text(m.name);
  return w.bytes();
}

bool Decode(const QByteArray& payload, UpgradeBegin* out, QString* error) {
  ByteReader r(payload);
  UpgradeBegin m;
  // The announced size is handed over as sent; kMaxFirmware is not applied at this point.
  m.size = r.u32();
  m.name = r.text(kMaxTextBytes);
  return FinishDecode(r, out, std::move(m), "upgrade start", error);
}

QByteArray Encode(const UpgradeData& m) {
  ByteWriter w;
  w.u32(m.offset);
  w.blob(m.chunk);
  return w.bytes();
}

bool Decode(const QByteArray& payload, UpgradeData* out, QString* error) {
  ByteReader r(payload);
  UpgradeData m;
  m.offset = r.u32();
  // A firmware image of the full 64 MiB takes at least 1024 chunks of this size. Whether the
  // offsets follow on from each other is not checked here.
  m.chunk = r.blob(kMaxUpgradeChunk);
  return FinishDecode(r, out, std::move(m), "upgrade data", error);
}

QByteArray Encode(const ErrorReply& m) {
  ByteWriter w;
  w.i32(std::int32_t(m.code));
  w.text(m.message);
  return w.bytes();
}

bool Decode(const QByteArray& payload, ErrorReply* out, QString* error) {
  ByteReader r(payload);
  ErrorReply m;
  // Any 32-bit value is accepted, so code that switches on the result needs a default for numbers
  // without a name.
  m.code = ErrorCode(r.i32());
  m.message = r.text(kMaxTextBytes);
  return FinishDecode(r, out, std::move(m), "error reply", error);
}

// Gives messages without a body an overload, so that EncodeMessage works for them too.
QByteArray Encode(const Empty&) { return {}; }

// Succeeds whatever the payload holds, in keeping with the rule that receivers ignore bytes beyond
// the fields they know.
bool Decode(const QByteArray&, Empty*, QString*) { return true; }

QString MsgTypeName(MsgType type) {
  // Clearing the reply bit gives a request and its reply one name: 0x8001 becomes 0x0001, "hello".
  // It also covers SearchAnswer and NetConfigReply, which therefore need no case.
  switch (MsgType(std::uint16_t(type) & ~kReplyBit)) {
  case MsgType::Hello: return QStringLiteral("hello");
  case MsgType::Login: return QStringLiteral("login");
  case MsgType::Logout: return QStringLiteral("logout");
  case MsgType::Ping: return QStringLiteral("ping");
  case MsgType::GetInfo: return QStringLiteral("info");
  case MsgType::OpenStream: return QStringLiteral("open stream");
  case MsgType::CloseStream: return QStringLiteral("close stream");
  case MsgType::OpenAudio: return QStringLiteral("audio");
  case MsgType::Snapshot: return QStringLiteral("snapshot");
  case MsgType::Ptz: return QStringLiteral("PTZ");
  case MsgType::Cruise: return QStringLiteral("cruise");
  case MsgType::CruiseGet: return QStringLiteral("cruise state");
  case MsgType::ColorGet: return QStringLiteral("colour get");
  case MsgType::ColorSet: return QStringLiteral("colour set");
  case MsgType::ConfigGet: return QStringLiteral("configuration get");
  case MsgType::ConfigSet: return QStringLiteral("configuration set");
  case MsgType::Talk: return QStringLiteral("talk");
  case MsgType::TalkAudio: return QStringLiteral("talk audio");
  case MsgType::RecordGet: return QStringLiteral("record state");
  case MsgType::RecordSet: return QStringLiteral("record switch");
  case MsgType::UpgradeBegin: return QStringLiteral("upgrade start");
  case MsgType::UpgradeData: return QStringLiteral("upgrade data");
  case MsgType::UpgradeEnd: return QStringLiteral("upgrade end");
  case MsgType::VideoFrame: return QStringLiteral("video frame");
  case MsgType::AudioFrame: return QStringLiteral("audio frame");
  case MsgType::Event: return QStringLiteral("event");
  case MsgType::SearchProbe: return QStringLiteral("search");
  case MsgType::NetConfig: return QStringLiteral("network change");
  case MsgType::BackConnect: return QStringLiteral("back-connect");
  case MsgType::Error: return QStringLiteral("error");
  // Prints the type as received, reply bit included, padded to four digits: 0x0099 gives "type
  // 0x0099" and 0x8099 gives "type 0x8099".
  default: return QStringLiteral("type 0x%1").arg(std::uint16_t(type), 4, 16, QLatin1Char('0'));
  }
}

} // namespace devsim
