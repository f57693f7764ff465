#pragma once
// One simulated device: its state (PTZ, colour, configuration, record state, firmware), its
// listeners (the device protocol on the data port, camera commands on the HTTP port) and the
// thread that serves them, renders its streams and pushes its events.
//
// The state is behind one lock: the device thread, the protocol handler (DeviceLink) and the
// control interface (any thread) all go through the methods below. A device that is built but
// not started serves nothing; DeviceLink can still drive it (the protocol fuzzer does).

#include "DeviceConfig.h"
#include "adapters/DevsimProtocol.h"
#include "adapters/DevsimSearch.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The serial pass-through arrives as the configuration key "server" of a channel; each channel
// keeps what came last, so that a long run does not grow without bound.
inline constexpr qsizetype kMaxSerialPieces = 64;
inline constexpr qsizetype kMaxSerialBytes = 64 * 1024;
inline const QString kSerialConfigKey = QStringLiteral("server");
inline const QString kSetupNameKey = QStringLiteral("setup.name");
inline const QString kSetupVideoStandardKey = QStringLiteral("setup.videoStandard");

// Operations whose next calls can be made to fail from the control interface.
enum class SimOp {
  Login,
  Info,
  Stream,
  Audio,
  Snapshot,
  Ptz,
  Cruise,
  Color,
  Config,
  Talk,
  Record,
  Upgrade,
  Http,
  Count
};
bool SimOpFromName(const QString& name, SimOp* op);
QString SimOpNames();

struct PtzPosition {
  double pan = 0;
  double tilt = 0;
  double zoom = 1;
};

// One PTZ or cruise command as the device received it, in the order received. A PTZ command
// carries its code 0..30 and both values; a cruise command its operation, path and point.
struct PtzLogEntry {
  int channel = 0;
  bool cruise = false;
  int command = 0;                      // PTZ code, or the CruiseOp value
  int param1 = 0;                       // PTZ value 1, or the cruise path
  int param2 = 0;                       // PTZ value 2, or the cruise point position
  int preset = 0, dwell = 0, speed = 0; // cruise points only

  bool operator==(const PtzLogEntry&) const = default;
};

struct DeviceStats {
  std::uint64_t logins = 0;
  std::uint64_t refusedLogins = 0;
  int links = 0;
  std::uint64_t videoFrames = 0;
  std::uint64_t droppedFrames = 0;
  std::uint64_t audioFrames = 0;
  std::uint64_t talkBytes = 0;
  std::uint64_t events = 0;
  std::uint64_t ptzCommands = 0;
  std::uint64_t httpRequests = 0;
  QString lastHttp; // path of the last accepted camera command
  QString clock;    // "YYYY/MM/DD hh:mm:ss" as the last date command set it; empty before
  int irCutMode = 0;
  bool offline = false;
  bool stalled = false;
  std::uint64_t outages = 0; // times the device went offline (drops, reboots)
  // Frames produced so far by each stream, by (channel, stream kind): the next frame number.
  std::map<std::pair<int, int>, std::uint32_t> videoSequences;
};

class SimDevice {
public:
  explicit SimDevice(const DeviceConfig& config);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  // Binds the listeners (taking free ports where the config says 0) and starts the thread.
  bool Start(QString* error);
  void Stop();

  DeviceConfig Config() const; // with the ports actually bound
  devsim::DeviceInfo Info() const;

  // ----- control
  bool RaiseAlarm(int channel, std::uint32_t code, bool active, QString* error);
  // Closes every link and refuses new ones for ms (0: until Restore).
  void DropLinks(int ms);
  // Keeps the links but stops reading and sending on them for ms (0: until Restore).
  void Stall(int ms);
  // Stops sending video and audio; the links stay served (replies, events). Restore ends it.
  void Pause();
  // Ends a drop, a stall, a pause or held replies.
  void Restore();
  void SetLoginRefused(bool refused);
  void FailNext(SimOp op, int count);
  // From now until Restore, requests of op are carried out but never answered: a device that
  // hangs on one operation while its link stays up.
  void HoldReplies(SimOp op);
  void SetPassword(const QString& password);
  void SetIrCutMode(int mode);
  DeviceStats Stats() const;
  PtzPosition Ptz(int channel) const;
  // The PTZ and cruise commands received for a channel (0: every channel), oldest first; the
  // device keeps the last kPtzLogSize.
  std::vector<PtzLogEntry> PtzLog(int channel = 0) const;
  void ClearPtzLog();
  // The presets stored for a channel, by number.
  std::map<int, PtzPosition> Presets(int channel) const;
  static constexpr size_t kPtzLogSize = 4096;
  // The serial pass-through pieces a channel received, oldest first (the last kMaxSerialPieces,
  // at most kMaxSerialBytes together).
  QList<QByteArray> SerialPieces(int channel) const;
  // The talk audio a channel received while it talked: frames, bytes, and the samples of the
  // last frame as 16-bit PCM.
  struct TalkLog {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    QByteArray last;
  };
  TalkLog Talk(int channel) const;
  // Takes new network settings (factory: the ones it started with) and reboots onto them: every
  // link is closed and the listeners move to the new address and ports. Only loopback addresses
  // are taken.
  bool ChangeNetwork(const devsim::NetSettings& settings, bool factory, QString* error);
  // Calls a back-connect listener at a loopback address and reports itself.
  bool BackConnect(const QString& host, std::uint16_t port, QString* error);

  // ----- used by the protocol handler and the HTTP handler
  devsim::ErrorCode CheckLogin(const devsim::Login& login, const QByteArray& nonce);
  std::uint32_t NewSessionId();
  // Consumes one injected failure of op; true when the operation must fail.
  bool TakeFailure(SimOp op);
  bool HoldsReplies(SimOp op) const;
  bool ValidChannel(int channel) const;
  devsim::StreamReply StreamParams(devsim::StreamKind kind) const;
  QByteArray Snapshot(int channel, devsim::SnapshotReply* reply);
  devsim::ErrorCode PtzCommand(const devsim::PtzRequest& request);
  devsim::ErrorCode Cruise(const devsim::CruiseRequest& request);
  devsim::CruiseState CruiseInfo(int channel) const;
  devsim::ColorParams Color(int channel) const;
  devsim::ColorParams SetColor(const devsim::ColorParams& params);
  devsim::ConfigValues GetConfig(const devsim::ConfigGet& request) const;
  devsim::ErrorCode SetConfig(const devsim::ConfigValues& values);
  bool Recording(int channel) const;
  void SetRecording(int channel, bool on);
  void AddTalk(const devsim::AudioFrame& frame);
  bool CheckHttpLogin(const QString& user, const QString& password) const;
  void HttpCommand(const QString& path, int irCutMode = -1, const QString& clock = {});
  int IrCutMode() const;
  bool HasAudio() const;

  // Renders a picture of a channel's stream at the current state (frame: the frame number).
  QImage Render(int channel, devsim::StreamKind kind, std::uint32_t frame) const;

private:
  struct Channel;
  struct Loop;
  void TickPtz(std::int64_t nowMs);
  bool PtzActive() const;

  mutable std::mutex mutex_;
  DeviceConfig config_;
  DeviceConfig factory_; // as started, for a network reset
  std::vector<Channel> channels_;
  std::map<std::pair<int, QString>, QByteArray> configStore_;
  std::array<int, int(SimOp::Count)> failures_{};
  std::array<bool, int(SimOp::Count)> held_{};
  bool loginRefused_ = false;
  std::uint32_t nextSession_ = 1;
  DeviceStats stats_;
  std::int64_t lastPtzTick_ = 0;
  std::deque<PtzLogEntry> ptzLog_;
  void LogPtz(const PtzLogEntry& entry);
  std::unique_ptr<Loop> loop_;
};
