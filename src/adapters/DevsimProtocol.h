#pragma once
// The protocol of the simulated devices: frames, messages and their codec, shared by the client
// (DevsimSession) and the simulator (tools/devsim). tools/devsim/PROTOCOL.md describes it.
//
// A frame is a 16-byte header (magic, type, flags, request id, payload length) and a payload of
// at most kMaxPayload bytes. Requests carry a non-zero request id that the reply repeats; a
// reply's type is the request's with kReplyBit set, or MsgType::Error. Pushed messages (video,
// audio, events) carry request id 0. Every decoder takes outside bytes: lengths are checked
// against what is left and against the field's limit, and a malformed message is an error,
// never a crash. Receivers ignore bytes after the fields they know (later versions may add some).

#include "adapters/DevsimBytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>

namespace devsim {

constexpr std::uint32_t kMagic = 0x53445A56; // "VZDS" on the wire
constexpr std::uint16_t kProtocolVersion = 1;
constexpr int kHeaderSize = 16;
constexpr std::uint32_t kMaxPayload = 2 * 1024 * 1024;
constexpr int kMaxChannels = 32;
constexpr int kMaxTextBytes = 256;
constexpr int kMaxConfigEntries = 256;
constexpr int kMaxConfigValue = 64 * 1024;
constexpr int kMaxUpgradeChunk = 64 * 1024;
constexpr std::uint32_t kMaxFirmware = 64 * 1024 * 1024;
constexpr int kNonceSize = 16;
constexpr int kProofSize = 32;
constexpr int kCruisePaths = 5;
constexpr int kCruisePoints = 32;
constexpr std::uint16_t kReplyBit = 0x8000;

enum class MsgType : std::uint16_t {
  Hello = 0x0001,
  Login = 0x0002,
  Logout = 0x0003,
  Ping = 0x0004,
  GetInfo = 0x0005,
  OpenStream = 0x0010,
  CloseStream = 0x0011,
  OpenAudio = 0x0012,
  Snapshot = 0x0013,
  Ptz = 0x0020,
  Cruise = 0x0021,
  CruiseGet = 0x0022,
  ColorGet = 0x0023,
  ColorSet = 0x0024,
  ConfigGet = 0x0025,
  ConfigSet = 0x0026,
  Talk = 0x0027,
  TalkAudio = 0x0028, // client to device, no reply
  RecordGet = 0x0029,
  RecordSet = 0x002A,
  UpgradeBegin = 0x0030,
  UpgradeData = 0x0031,
  UpgradeEnd = 0x0032,
  VideoFrame = 0x0100, // pushed by the device
  AudioFrame = 0x0101,
  Event = 0x0102,
  SearchProbe = 0x0200, // UDP
  SearchAnswer = 0x8200,
  NetConfig = 0x0201, // UDP, answered by NetConfigReply
  NetConfigReply = 0x8201,
  BackConnect = 0x0300, // a device calling a back-connect listener
  Error = 0x7FFF,
};

constexpr MsgType ReplyType(MsgType request) { return MsgType(std::uint16_t(request) | kReplyBit); }

// Codes of the Error reply.
enum class ErrorCode : std::int32_t {
  Ok = 0,         // never sent; what the device side uses for success
  BadRequest = 1, // malformed or out of order
  NotLoggedIn = 2,
  LoginRefused = 3, // wrong user or password, wrong family, or logins refused
  BadChannel = 4,
  Unsupported = 5,
  Failed = 6, // the device could not carry the operation out
  Busy = 7,
  VersionMismatch = 8,
  TooLarge = 9,
};

enum class StreamKind : std::uint8_t { Main = 0, Sub = 1 };

enum class AudioCodec : std::uint8_t { Pcm16 = 0, G711u = 1 };

// Event codes: the device codes of the device-event callback for alarms, and the two upgrade
// messages of the device library.
namespace event {
constexpr std::uint32_t kMotion = 512;
constexpr std::uint32_t kMotionEx = 513;
constexpr std::uint32_t kVideoLoss = 514;
constexpr std::uint32_t kAlarmInput = 515;
constexpr std::uint32_t kDeviceAlarmFirst = 600;
constexpr std::uint32_t kDeviceAlarmLast = 605;
constexpr std::uint32_t kUpgradeProgress = 0x20000006; // value = percent
constexpr std::uint32_t kUpgradeClosed = 0x20000009;   // value 0 done and rebooting, else failed
bool IsAlarm(std::uint32_t code);
} // namespace event

// ----- frames

struct Frame {
  MsgType type = MsgType::Error;
  std::uint16_t flags = 0;
  std::uint32_t requestId = 0;
  QByteArray payload;
};

QByteArray EncodeFrame(MsgType type, std::uint32_t requestId, const QByteArray& payload);

// Parses one frame from a complete buffer (a datagram). False with a reason when it is not one.
bool DecodeDatagram(const QByteArray& bytes, Frame* out, QString* error);

// Cuts frames out of a byte stream. The buffer never holds more than one frame and the bytes of
// one read beyond it, because the caller takes every ready frame after each Append.
class FrameDecoder {
public:
  enum class Status { NeedMore, Ready, Error };
  void Append(const char* data, qsizetype size) { buffer_.append(data, size); }
  // Ready: out holds the next frame. Error: the stream is broken for good (reason in error).
  Status Next(Frame* out, QString* error);
  qsizetype buffered() const { return buffer_.size(); }

private:
  QByteArray buffer_;
  bool broken_ = false;
};

// ----- messages

struct Hello {
  std::uint16_t minVersion = kProtocolVersion;
  std::uint16_t maxVersion = kProtocolVersion;
  QString client;
};

struct HelloReply {
  std::uint16_t version = kProtocolVersion;
  std::uint32_t typeCode = 0;
  QByteArray nonce; // kNonceSize bytes, the login challenge
};

// The password never travels: proof = HMAC-SHA256(key = password, nonce || user).
struct Login {
  QString user;
  QByteArray proof;
  std::uint32_t family = 0; // the type code the client expects; 0 = any
};
QByteArray LoginProof(const QString& password, const QByteArray& nonce, const QString& user);

struct DeviceInfo {
  std::uint32_t typeCode = 0;
  std::uint8_t channels = 0;
  QString name;
  QString model;
  QString mac;
  QString p2pId;
  QString domain;
  QString firmware;
  std::uint16_t dataPort = 0;
  std::uint16_t httpPort = 0;
  std::uint32_t configKind = 0; // the device-kind word of the device configuration block
  std::uint16_t mainWidth = 0;
  std::uint16_t mainHeight = 0;
  std::uint16_t subWidth = 0;
  std::uint16_t subHeight = 0;
};

struct LoginReply {
  std::uint32_t session = 0;
  DeviceInfo info;
};

struct Ping {
  std::uint64_t stamp = 0;
};

struct StreamRequest {
  std::uint8_t channel = 0;
  StreamKind stream = StreamKind::Main;
};

struct StreamReply {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t fps = 0;
};

// OpenAudio, Talk and RecordSet requests; RecordGet replies.
struct ChannelSwitch {
  std::uint8_t channel = 0;
  std::uint8_t on = 0;
};

// Snapshot, ColorGet, CruiseGet and RecordGet requests.
struct ChannelRequest {
  std::uint8_t channel = 0;
};

struct SnapshotReply {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  QByteArray jpeg;
};

struct PtzRequest {
  std::uint8_t channel = 0;
  std::uint16_t command = 0; // the PTZ command codes 0..30 of the PTZ panel
  std::int32_t param1 = 0;
  std::int32_t param2 = 0;
};

enum class CruiseOp : std::uint8_t { AddPoint = 1, DeletePoint, ChangePoint, Start, Stop };

struct CruiseRequest {
  std::uint8_t channel = 0;
  CruiseOp op = CruiseOp::Start;
  std::uint8_t path = 0;     // 0..4
  std::uint8_t position = 0; // point index 0..31; kCruisePoints or above appends
  std::uint8_t preset = 0;
  std::uint8_t dwell = 0;
  std::uint8_t speed = 0;
};

struct CruisePoint {
  std::uint8_t preset = 0;
  std::uint8_t dwell = 0;
  std::uint8_t speed = 0;
};

struct CruiseState {
  std::uint8_t channel = 0;
  std::uint8_t cruising = 0;
  std::uint8_t path = 0;
  std::array<QList<CruisePoint>, kCruisePaths> paths;
};

// ColorGet reply, ColorSet request and reply.
struct ColorParams {
  std::uint8_t channel = 0;
  std::uint8_t brightness = 128;
  std::uint8_t contrast = 128;
  std::uint8_t saturation = 128;
  std::uint8_t hue = 128;
  std::uint8_t restoreDefaults = 0; // in a request: ignore the four values, take the defaults
};

struct ConfigGet {
  std::uint8_t channel = 0; // 0 = the device
  QStringList keys;         // empty = every key
};

// ConfigGet reply and ConfigSet request.
struct ConfigValues {
  std::uint8_t channel = 0;
  QList<std::pair<QString, QByteArray>> entries;
};

// AudioFrame pushed by the device, TalkAudio sent by the client.
struct AudioFrame {
  std::uint8_t channel = 0;
  std::uint32_t sequence = 0;
  std::uint64_t ptsMs = 0;
  AudioCodec codec = AudioCodec::Pcm16;
  std::uint16_t sampleRate = 8000;
  QByteArray data;
};

struct VideoFrame {
  std::uint8_t channel = 0;
  StreamKind stream = StreamKind::Main;
  std::uint8_t keyFrame = 1;
  std::uint32_t sequence = 0;
  std::uint64_t ptsMs = 0; // device time, milliseconds since the epoch
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  QByteArray jpeg;
};

struct Event {
  std::uint32_t code = 0;
  std::uint8_t channel = 0; // 0 = the whole device
  std::uint8_t active = 1;  // 1 raised, 0 cleared
  std::int32_t value = 0;
  QString text;
};

struct UpgradeBegin {
  std::uint32_t size = 0;
  QString name;
};

struct UpgradeData {
  std::uint32_t offset = 0;
  QByteArray chunk;
};

struct ErrorReply {
  ErrorCode code = ErrorCode::Failed;
  QString message;
};

struct Empty {};

// Encode and decode of every message. Decode fails (false, reason in error) on malformed input.
#define DEVSIM_CODEC(T)                                                                            \
  QByteArray Encode(const T& m);                                                                   \
  bool Decode(const QByteArray& payload, T* out, QString* error = nullptr);
DEVSIM_CODEC(Hello)
DEVSIM_CODEC(HelloReply)
DEVSIM_CODEC(Login)
DEVSIM_CODEC(DeviceInfo)
DEVSIM_CODEC(LoginReply)
DEVSIM_CODEC(Ping)
DEVSIM_CODEC(StreamRequest)
DEVSIM_CODEC(StreamReply)
DEVSIM_CODEC(ChannelSwitch)
DEVSIM_CODEC(ChannelRequest)
DEVSIM_CODEC(SnapshotReply)
DEVSIM_CODEC(PtzRequest)
DEVSIM_CODEC(CruiseRequest)
DEVSIM_CODEC(CruiseState)
DEVSIM_CODEC(ColorParams)
DEVSIM_CODEC(ConfigGet)
DEVSIM_CODEC(ConfigValues)
DEVSIM_CODEC(AudioFrame)
DEVSIM_CODEC(VideoFrame)
DEVSIM_CODEC(Event)
DEVSIM_CODEC(UpgradeBegin)
DEVSIM_CODEC(UpgradeData)
DEVSIM_CODEC(ErrorReply)
DEVSIM_CODEC(Empty)
#undef DEVSIM_CODEC

template <class T> QByteArray EncodeMessage(MsgType type, std::uint32_t requestId, const T& m) {
  return EncodeFrame(type, requestId, Encode(m));
}

QString MsgTypeName(MsgType type);

} // namespace devsim
