#pragma once
// The client's connection to one simulated device: login, keep-alive, streams, snapshots, PTZ,
// colour, configuration, talk, record state, firmware upgrade and the device's events.
//
// One session per device; channels count from 1 (up to 32), 0 names the device itself where an
// operation allows it. Operations block their caller until the device answers or the request
// time-out passes; they return true on success, else false with GetLastError() telling why.
//
// Threads: the sessions of the process share one I/O thread, which reads every link (replies,
// keep-alive, link-loss detection), and a few reconnector threads for the logins after a link
// loss; a small shared set of dispatcher threads calls each session's callbacks in arrival order,
// one at a time, so a slow callback never stalls a link. Video frames, audio frames and events
// that pile up behind a slow callback are dropped, oldest first, each kind past its own bound.
// Callbacks may call the session's operations but not Logout or the destructor. After a link loss
// the session reports DevsimLink::Reconnect, then Connecting on each attempt, and Ok once it has
// logged in again and reopened its streams, or Failed when it gives up: after its attempts, or at
// once when the device refuses the login (GetLastError() then tells which).
//
// The password is kept only to log in again after a link loss; it never travels (the device
// checks an HMAC over its challenge) and is never logged.

#include "adapters/DevsimProtocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

struct DevsimOptions {
  int connectTimeoutMs = 3000;
  int requestTimeoutMs = 5000;
  int keepAliveMs = 2000;   // a ping when nothing was sent for this long
  int linkTimeoutMs = 5000; // link lost when nothing arrived for this long
  bool autoReconnect = true;
  int reconnectIntervalMs = 2000;
  int reconnectAttempts = 5; // then DevsimLink::Failed; 0 retries for ever
  int maxQueuedVideoFrames = 32; // of streams that are only shown
  // Frames of recorded streams are never dropped for the frames shown beside them; they wait
  // within this many bytes of video, past which the oldest frames go whatever they are.
  std::int64_t maxQueuedVideoBytes = std::int64_t(256) << 20;
  int maxQueuedAudioFrames = 64;
  int maxQueuedEvents = 1024;
  bool loopbackOnly = true; // the simulated devices live on 127.0.0.0/8
};

// Link states, numbered as the device codes of the device-event callback.
enum class DevsimLink { Ok = 0, Connecting = 1, Reconnect = 2, Failed = 3 };

// GetLastError() values. -3 and -2 are the ones the system tells apart.
namespace DevsimError {
constexpr int Ok = 0;
constexpr int Failed = -1; // the device could not do it, or a general failure
constexpr int LoginRefused = -2;
constexpr int Unreachable = -3; // no connection, link lost, or not a loopback address
constexpr int TimedOut = -4;
constexpr int Protocol = -5; // the device answered with something malformed
constexpr int NotLoggedIn = -6;
constexpr int BadChannel = -7;
constexpr int Unsupported = -8;
} // namespace DevsimError

class DevsimSession {
public:
  struct Callbacks {
    std::function<void(const devsim::VideoFrame&)> video;
    std::function<void(const devsim::AudioFrame&)> audio;
    std::function<void(const devsim::Event&)> event;
    std::function<void(DevsimLink)> link;
    // Called on the I/O thread as a video frame arrives, while no earlier frame waits for video;
    // must be short and must not block. true: it took the frame, which skips video.
    std::function<bool(const devsim::VideoFrame&)> videoNow;
    // Called on the I/O thread, must not block: the streams recorded now (StreamBit). Their
    // frames are kept when the callbacks fall behind.
    std::function<std::uint64_t()> recorded = nullptr;
    // Called on the I/O thread, must not block: a recorded stream began to lose frames past
    // maxQueuedVideoBytes. Once until the callbacks caught up with every waiting frame.
    std::function<void(int channel, devsim::StreamKind stream)> recordedLost = nullptr;
  };
  // The bit of a channel's stream in the recorded streams.
  static std::uint64_t StreamBit(int channel, devsim::StreamKind stream) {
    return channel >= 1 && channel <= 32 ? std::uint64_t(1) << ((channel - 1) * 2 + int(stream))
                                         : 0;
  }

  explicit DevsimSession(const DevsimOptions& options = {});
  ~DevsimSession();
  DevsimSession(const DevsimSession&) = delete;
  DevsimSession& operator=(const DevsimSession&) = delete;

  // Replaces the callbacks; takes effect for the next delivery.
  void SetCallbacks(Callbacks callbacks);

  // Connects, greets and logs in. family: the type code the caller expects (0 = any); a device
  // of another family refuses the login. A logged-in session logs out first.
  bool Login(const QString& host, std::uint16_t port, const QString& user, const QString& password,
             std::uint32_t family = 0);
  // The same for a caller that accepts several families (empty: any). A device of another family
  // is refused before the login proof is sent.
  bool Login(const QString& host, std::uint16_t port, const QString& user, const QString& password,
             const QList<std::uint32_t>& families);
  // Logs out, stops the threads and closes the link. Safe to call at any time, also twice.
  void Logout();
  bool IsLoggedIn() const;
  int GetLastError() const;
  QString GetLastErrorText() const;
  // The device information received at login.
  devsim::DeviceInfo Info() const;
  std::uint32_t SessionId() const;

  bool GetDeviceInfo(devsim::DeviceInfo* info);
  bool OpenStream(int channel, devsim::StreamKind stream, devsim::StreamReply* reply = nullptr);
  bool CloseStream(int channel, devsim::StreamKind stream);
  bool OpenAudio(int channel, bool on);
  bool Snapshot(int channel, QByteArray* jpeg);
  bool PtzCommand(int channel, int command, int param1, int param2);
  bool Cruise(const devsim::CruiseRequest& request);
  bool GetCruise(int channel, devsim::CruiseState* state);
  bool GetColor(int channel, devsim::ColorParams* params);
  // applied, when given, receives the values the device now uses.
  bool SetColor(const devsim::ColorParams& params, devsim::ColorParams* applied = nullptr);
  bool GetConfig(int channel, const QStringList& keys, devsim::ConfigValues* values);
  bool SetConfig(const devsim::ConfigValues& values);
  bool StartTalk(int channel, bool on);
  bool SendTalkAudio(const devsim::AudioFrame& frame);
  bool GetRecordState(int channel, bool* recording);
  bool SetRecordState(int channel, bool recording);
  // Uploads the firmware; the device then reports progress as kUpgradeProgress events, ends with
  // kUpgradeClosed and reboots (a link loss the session recovers from).
  bool Upgrade(const QByteArray& firmware, const QString& name);

  // Video frames dropped because the callback fell behind.
  std::uint64_t DroppedVideoFrames() const;
  // Of those, the frames of recorded streams (only past maxQueuedVideoBytes).
  std::uint64_t DroppedRecordedFrames() const;
  std::uint64_t DroppedAudioFrames() const;
  std::uint64_t DroppedEvents() const;
  // What waits for the callbacks now.
  int QueuedItems() const;
  // The threads every session's callbacks share.
  static int DispatcherThreads();

private:
  struct Impl;
  std::shared_ptr<Impl> d; // shared with the tasks that deliver to its callbacks
};
