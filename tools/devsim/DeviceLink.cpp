/*
 * Answers the frames of one client connection. Received bytes collect in the decoder, and each
 * complete frame passes the greeting and login gates before its request is carried out on the
 * shared device or, for a firmware upload, on counters kept here. Replies come back as encoded
 * bytes, which are handed to the caller or dropped when the device holds that operation. Opening a
 * stream or audio just records a subscription, which the owner of the link reads to decide what to
 * send. A non-empty close reason marks the link as finished.
 */
#include "DeviceLink.h"

#include "SimDevice.h"

#include <QRandomGenerator>

#include <optional>

using namespace devsim;

namespace {

// The reply carries the id of its request, so the client can pair the two.
template <class T> QByteArray Reply(const Frame& request, const T& message) {
  return EncodeMessage(ReplyType(request.type), request.requestId, message);
}

QByteArray Error(const Frame& request, ErrorCode code, const QString& message) {
  return EncodeMessage(MsgType::Error, request.requestId, ErrorReply{code, message});
}

QByteArray Ok(const Frame& request) { return Reply(request, Empty{}); }

// The answer to a failure ordered through TakeFailure. Its callers leave close unset, so the link
// lives on and the client may try again.
QByteArray Failed(const Frame& request) {
  return Error(request, ErrorCode::Failed,
               QStringLiteral("%1 failed").arg(MsgTypeName(request.type)));
}

// The operation a request of a logged-in link belongs to, for replies held back.
std::optional<SimOp> OperationOf(MsgType type) {
  // Opening and closing a stream share one operation, so holding it silences both. Types that fall
  // to the default, such as Ping, Logout and the upgrade requests, cannot be held.
  switch (type) {
  case MsgType::Login: return SimOp::Login;
  case MsgType::GetInfo: return SimOp::Info;
  case MsgType::OpenStream:
  case MsgType::CloseStream: return SimOp::Stream;
  case MsgType::OpenAudio: return SimOp::Audio;
  case MsgType::Snapshot: return SimOp::Snapshot;
  case MsgType::Ptz: return SimOp::Ptz;
  case MsgType::Cruise:
  case MsgType::CruiseGet: return SimOp::Cruise;
  case MsgType::ColorGet:
  case MsgType::ColorSet: return SimOp::Color;
  case MsgType::ConfigGet:
  case MsgType::ConfigSet: return SimOp::Config;
  case MsgType::Talk: return SimOp::Talk;
  case MsgType::RecordGet:
  case MsgType::RecordSet: return SimOp::Record;
  default: return std::nullopt;
  }
}

} // namespace

// The nonce is drawn once per link. The client gets it in the hello reply and CheckLogin receives
// the same bytes, so it must not change between the two.
DeviceLink::DeviceLink(SimDevice& device) : device_(device) {
  nonce_.resize(kNonceSize);
  QRandomGenerator::system()->generate(nonce_.begin(), nonce_.end());
}

// Hands out each finished upload once; the flag drops with the call, and name is left alone when
// nothing is waiting.
bool DeviceLink::TakeUpgrade(QString* name) {
  if (!upgradeReady_)
    return false;
  upgradeReady_ = false;
  *name = uploadName_;
  return true;
}

// The bytes may be cut anywhere: part of a frame waits in the decoder for the next call, and one
// call may answer several frames. Once a close reason is set, later input is ignored.
bool DeviceLink::OnBytes(const char* data, qsizetype size, QByteArray* out) {
  if (!closeReason_.isEmpty())
    return false;
  decoder_.Append(data, size);
  Frame frame;
  QString error;
  FrameDecoder::Status status;
  while ((status = decoder_.Next(&frame, &error)) == FrameDecoder::Status::Ready) {
    bool close = false;
    // Taken before Handle runs, because a successful login changes loggedIn_ on the way.
    const bool loggedIn = loggedIn_;
    const QByteArray reply = Handle(frame, &close);
    const std::optional<SimOp> op = OperationOf(frame.type);
    // A held login is taken but not answered; a refused one is answered as it closes the link.
    const bool held = op && device_.HoldsReplies(*op) && (loggedIn || *op == SimOp::Login);
    // Handle has already run, so a held request has taken effect and just its reply is missing.
    // The reply is not stored, so ending the hold does not send it later. A closing reply goes out
    // even when held, which tells the client why the link ends.
    if (close || !held)
      out->append(reply);
    // Frames that arrived behind the closing one are left unhandled.
    if (close)
      return false;
  }
  // A broken frame offers no usable request id, so the error goes out with id 0.
  if (status == FrameDecoder::Status::Error) {
    out->append(EncodeMessage(MsgType::Error, 0, ErrorReply{ErrorCode::BadRequest, error}));
    closeReason_ = error;
    return false;
  }
  return true;
}

// Lets a link through in a fixed order: one Hello, one Login, then everything else. Each refusal
// made here closes the link, unlike most errors of HandleLoggedIn.
QByteArray DeviceLink::Handle(const Frame& frame, bool* close) {
  auto refuse = [&](ErrorCode code, const QString& why) {
    *close = true;
    closeReason_ = why;
    return Error(frame, code, why);
  };
  if (frame.type == MsgType::Hello) {
    Hello hello;
    if (greeted_ || !Decode(frame.payload, &hello))
      return refuse(ErrorCode::BadRequest, QStringLiteral("bad hello"));
    // The client offers a range, and this side's single version must lie in it. If that version
    // were 1, an offer of 2 to 3 would be refused because 2 is above 1.
    if (hello.minVersion > kProtocolVersion || hello.maxVersion < kProtocolVersion)
      return refuse(ErrorCode::VersionMismatch,
                    QStringLiteral("protocol version %1 is not in %2..%3")
                        .arg(kProtocolVersion)
                        .arg(hello.minVersion)
                        .arg(hello.maxVersion));
    greeted_ = true;
    return Reply(frame, HelloReply{kProtocolVersion, device_.Info().typeCode, nonce_});
  }
  if (!greeted_)
    return refuse(ErrorCode::BadRequest, QStringLiteral("hello expected first"));
  if (frame.type == MsgType::Login) {
    Login login;
    if (loggedIn_ || !Decode(frame.payload, &login))
      return refuse(ErrorCode::BadRequest, QStringLiteral("bad login"));
    const ErrorCode result = device_.CheckLogin(login, nonce_);
    if (result != ErrorCode::Ok)
      return refuse(result, QStringLiteral("login refused"));
    loggedIn_ = true;
    return Reply(frame, LoginReply{device_.NewSessionId(), device_.Info()});
  }
  if (!loggedIn_)
    return refuse(ErrorCode::NotLoggedIn, QStringLiteral("login expected"));
  return HandleLoggedIn(frame, close);
}

// Most requests follow one order: decode, check the channel, ask for an ordered failure, then act.
// A malformed payload ends the link; a bad channel, an ordered failure or a refusal by the device
// is answered with an Error and the link stays open. Because TakeFailure comes after the checks, a
// request that is invalid anyway does not reach it.
QByteArray DeviceLink::HandleLoggedIn(const Frame& frame, bool* close) {
  // Decodes the request into m, or answers BadRequest and ends the link.
#define DECODE(T, m)                                                                               \
  T m;                                                                                             \
  if (!Decode(frame.payload, &m)) {                                                                \
    *close = true;                                                                                 \
    closeReason_ = QStringLiteral("malformed %1").arg(MsgTypeName(frame.type));                    \
    return Error(frame, ErrorCode::BadRequest, closeReason_);                                      \
  }
// Expands to a bare if, which is why it also works under the channel test of the configuration
// requests. An else placed after it would bind to the wrong if.
#define CHANNEL(channel)                                                                           \
  if (!device_.ValidChannel(channel))                                                              \
    return Error(frame, ErrorCode::BadChannel, QStringLiteral("no channel %1").arg(channel));

  switch (frame.type) {
  case MsgType::Logout:
    *close = true;
    closeReason_ = QStringLiteral("logout");
    return Ok(frame);
  case MsgType::Ping: {
    DECODE(Ping, m)
    return Reply(frame, m);
  }
  case MsgType::GetInfo:
    if (device_.TakeFailure(SimOp::Info))
      return Failed(frame);
    return Reply(frame, device_.Info());
  case MsgType::OpenStream: {
    DECODE(StreamRequest, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Stream))
      return Failed(frame);
    // The set holds each pair of channel and stream kind once, so opening a stream twice still
    // needs a single close.
    streams_.insert({m.channel, int(m.stream)});
    return Reply(frame, device_.StreamParams(m.stream));
  }
  // Needs no channel check: erasing a pair that is not in the set does nothing, and the answer is
  // still Ok.
  case MsgType::CloseStream: {
    DECODE(StreamRequest, m)
    streams_.erase({m.channel, int(m.stream)});
    return Ok(frame);
  }
  case MsgType::OpenAudio: {
    DECODE(ChannelSwitch, m)
    CHANNEL(m.channel)
    if (!device_.HasAudio())
      return Error(frame, ErrorCode::Unsupported, QStringLiteral("no audio"));
    if (device_.TakeFailure(SimOp::Audio))
      return Failed(frame);
    if (m.on)
      audio_.insert(m.channel);
    else
      audio_.erase(m.channel);
    return Ok(frame);
  }
  case MsgType::Snapshot: {
    DECODE(ChannelRequest, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Snapshot))
      return Failed(frame);
    SnapshotReply reply;
    device_.Snapshot(m.channel, &reply);
    return Reply(frame, reply);
  }
  case MsgType::Ptz: {
    DECODE(PtzRequest, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Ptz))
      return Failed(frame);
    const ErrorCode code = device_.PtzCommand(m);
    return code == ErrorCode::Ok
               ? Ok(frame)
               : Error(frame, code, QStringLiteral("PTZ command %1").arg(m.command));
  }
  case MsgType::Cruise: {
    DECODE(CruiseRequest, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Cruise))
      return Failed(frame);
    const ErrorCode code = device_.Cruise(m);
    return code == ErrorCode::Ok ? Ok(frame) : Error(frame, code, QStringLiteral("cruise"));
  }
  // Asks for no ordered failure, and neither does RecordGet. Both can still be held through the
  // operation they share with their writing counterpart.
  case MsgType::CruiseGet: {
    DECODE(ChannelRequest, m)
    CHANNEL(m.channel)
    return Reply(frame, device_.CruiseInfo(m.channel));
  }
  case MsgType::ColorGet: {
    DECODE(ChannelRequest, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Color))
      return Failed(frame);
    return Reply(frame, device_.Color(m.channel));
  }
  case MsgType::ColorSet: {
    DECODE(ColorParams, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Color))
      return Failed(frame);
    // Answers with the values SetColor returns, not with an Ok, so the client need not ask for
    // them again.
    return Reply(frame, device_.SetColor(m));
  }
  // Channel 0 bypasses the channel check and goes to the device as it is; ConfigSet does the same.
  case MsgType::ConfigGet: {
    DECODE(ConfigGet, m)
    if (m.channel != 0)
      CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Config))
      return Failed(frame);
    return Reply(frame, device_.GetConfig(m));
  }
  case MsgType::ConfigSet: {
    DECODE(ConfigValues, m)
    if (m.channel != 0)
      CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Config))
      return Failed(frame);
    const ErrorCode code = device_.SetConfig(m);
    return code == ErrorCode::Ok ? Ok(frame)
                                 : Error(frame, code, QStringLiteral("configuration refused"));
  }
  case MsgType::Talk: {
    DECODE(ChannelSwitch, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Talk))
      return Failed(frame);
    if (m.on)
      talk_.insert(m.channel);
    else
      talk_.erase(m.channel);
    return Ok(frame);
  }
  // Talk audio is a one-way flow: the empty result adds nothing to the output. Frames for a
  // channel without open talk are dropped quietly, and since talk_ takes in checked channels, no
  // further check is needed.
  case MsgType::TalkAudio: {
    DECODE(AudioFrame, m)
    if (talk_.count(m.channel))
      device_.AddTalk(m);
    return {};
  }
  case MsgType::RecordGet: {
    DECODE(ChannelRequest, m)
    CHANNEL(m.channel)
    return Reply(frame, ChannelSwitch{m.channel, std::uint8_t(device_.Recording(m.channel))});
  }
  case MsgType::RecordSet: {
    DECODE(ChannelSwitch, m)
    CHANNEL(m.channel)
    if (device_.TakeFailure(SimOp::Record))
      return Failed(frame);
    device_.SetRecording(m.channel, m.on != 0);
    return Ok(frame);
  }
  case MsgType::UpgradeBegin:
  case MsgType::UpgradeData:
  case MsgType::UpgradeEnd: return HandleUpgrade(frame);
  default:
    return Error(frame, ErrorCode::Unsupported,
                 QStringLiteral("unknown request %1").arg(MsgTypeName(frame.type)));
  }
#undef CHANNEL
#undef DECODE
}

// Runs Begin, Data and End in that order. Errors here leave the link open. The name and the byte
// count are kept, the firmware bytes themselves are not.
QByteArray DeviceLink::HandleUpgrade(const Frame& frame) {
  if (frame.type == MsgType::UpgradeBegin) {
    UpgradeBegin m;
    if (!Decode(frame.payload, &m) || m.size == 0 || m.size > kMaxFirmware)
      return Error(frame, ErrorCode::TooLarge, QStringLiteral("firmware size refused"));
    // A second Begin restarts the upload from zero, while a refused Begin leaves a running one as
    // it was.
    uploading_ = true;
    uploadSize_ = m.size;
    uploaded_ = 0;
    uploadName_ = m.name;
    return Ok(frame);
  }
  if (frame.type == MsgType::UpgradeData) {
    UpgradeData m;
    // Chunks must follow each other without gap or overlap. For a size of 1000, chunks of 400 at
    // offset 0 and 400 at offset 400 leave room for 200 at offset 800; 201 would be refused. The
    // sum is taken in 64 bits so that it cannot wrap around and pass.
    if (!uploading_ || !Decode(frame.payload, &m) || m.offset != uploaded_ ||
        std::uint64_t(uploaded_) + std::uint64_t(m.chunk.size()) > uploadSize_)
      return Error(frame, ErrorCode::BadRequest, QStringLiteral("upgrade data out of order"));
    uploaded_ += std::uint32_t(m.chunk.size());
    return Ok(frame);
  }
  // An End that comes too early changes nothing, so the missing chunks can still follow.
  if (!uploading_ || uploaded_ != uploadSize_)
    return Error(frame, ErrorCode::BadRequest, QStringLiteral("upgrade incomplete"));
  uploading_ = false;
  upgradeReady_ = true;
  return Ok(frame);
}
