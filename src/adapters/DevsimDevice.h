#pragma once
// The device operations of every family over one DevsimSession: what a device object of the
// adapter layer (AdapterDevice.h) does when the system calls it.
//
// One engine per device object. Per-channel operations take channel numbers 1 to 32. Pictures of
// a playing channel are decoded on the DecodePool (in order per channel, at the size the windows
// show) and go to the VideoSurface of each window that shows it, after the channel's digital
// zoom and draw callback. Link states, alarms and snapshot results go to the device-event
// callback (DeviceEvents.h) with the GlobalID of the channel, or of the device for a lost device.
// A device whose host is a P2P id (host-name type 3, or a P2P family) is found through the
// simulator's LAN search first. A logged-in device's login handle names its session for the
// vendor SDK calls (SdkConnections.h), which also receive the device's messages.

#include "adapters/DecodePool.h"
#include "adapters/DeviceAudio.h"
#include "adapters/DevsimSearch.h"
#include "adapters/DevsimSession.h"
#include "adapters/FrameBufferPool.h"
#include "adapters/RecordFile.h"
#include "device/IDevice.h"

#include <QRect>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DevsimDevice {
public:
  explicit DevsimDevice(CIDevice& owner);
  ~DevsimDevice();
  DevsimDevice(const DevsimDevice&) = delete;
  DevsimDevice& operator=(const DevsimDevice&) = delete;

  // Process-wide settings: the session timings, and where P2P ids are looked up.
  static void SetSessionOptions(const DevsimOptions& options);
  static DevsimOptions SessionOptions();
  static void SetSearchEndpoint(const QString& host, std::uint16_t port);
  // Where LAN searches, P2P look-ups and network changes go.
  static std::pair<QString, std::uint16_t> SearchEndpoint();
  // A LAN search at the search endpoint: the answers within timeoutMs, at most maxAnswers.
  static std::vector<devsim::SearchAnswer> Search(const devsim::SearchProbe& probe, int timeoutMs,
                                                  int maxAnswers);
  static void Search(const devsim::SearchProbe& probe, int timeoutMs,
                     const devsim::SearchSink& sink, const std::atomic<bool>* stop = nullptr);
  // The address and data port of the device with a P2P id, found within timeoutMs.
  static bool LocateP2P(const QString& id, int timeoutMs, QString* host, std::uint16_t* port);
  // Whether the live-view operations of the adapter devices go to the devices' login threads
  // (the default), or run at once on the caller's thread (where no login threads run).
  static void SetLiveViewOnLoginThread(bool on);
  static bool LiveViewOnLoginThread();
  // Logs out every device (the counterpart of the interface's start-up).
  static void ReleaseAll();

  int Login();
  // Logs out and forgets every channel (the object is reused for another device).
  void Reset();
  emReturnType LastError() const { return lastError_.load(); }

  // Whether the channel's live stream is open (or opening).
  bool IsLiveOpen(long channel);
  int StartLiveView(HWND window, long channel);
  // Attaches a window (null: detaches every window) and switches the channel to the stream
  // the window shows (1 main, 0 sub).
  int ShowVideo(HWND window, int stream, long channel);
  int StopLiveView(long channel);
  // One window stops showing the channel; the stream goes on for the others.
  int LeaveLiveView(HWND window, long channel);
  // The channel's frames stop reaching the window (null: every window) at once, before the stop
  // or the leave that follows on the login thread: the window may show something else meanwhile.
  void ForgetWindows(long channel, HWND window = HWND());
  void DisConnectLiveView();
  int Snapshot(const QString& file, int mode, long channel);
  // Local recording of the record stream (CIDevice::GetRecStreamMode) into a file; an alarm
  // recording is a second file of its own. A running recording of the same kind is cut.
  // A file cut is a stop (handover set) followed by a start: after it the stream stays
  // open and its frames are held for a moment (kHandoverMs, at most kHandoverFrames); a start
  // within that time writes them first, so the next file begins where the last one ended. Held
  // frames that no start takes are dropped and the stream is released. A write that fails holds
  // its frame and the next ones so (a full disk hands the recording to another), an alarm
  // recording's as well; a stop without handover drops what is held, as does an alarm
  // recording's stop while its file runs.
  // openLater given: a record stream that is not open yet is not waited for; the recording is
  // set up, openLater set, and OpenRecordStream asks for the stream afterwards. release given: a
  // stream the start leaves (a handover of another kind) is named, not closed here.
  int StartRecord(const QString& file, long channel, bool alarm, bool* openLater = nullptr,
                  std::optional<devsim::StreamKind>* release = nullptr);
  // Opens the record stream of the recording of file that StartRecord left to open. When the
  // device refuses, that recording ends before its first frame (so no file stays); false then.
  int OpenRecordStream(const QString& file, long channel, bool alarm);
  static constexpr int kHandoverMs = 3000;
  static constexpr size_t kHandoverFrames = 256;
  // release given: the stream the recording leaves is not closed here (closing waits on the
  // device) but named for ReleaseIfUnused.
  int StopRecord(long channel, bool alarm, bool handover = false,
                 std::optional<devsim::StreamKind>* release = nullptr);
  // Closes the channel's stream of that kind unless something still takes it.
  void ReleaseIfUnused(long channel, devsim::StreamKind kind);
  bool IsRecordingFile(long channel, bool alarm) const;
  QString GetRecordPath(long channel) const;
  unsigned long GetBeginRecTime(long channel, bool alarm) const;
  CONNECT_STATE GetRecordConnectState(long channel) const;
  // The channel's sound is heard (talk: the microphone goes to the device) only when both the
  // device and the local output (microphone) open; a failed open leaves both as they were. Both
  // end with the channel's live view.
  int OpenAudio(int on, long channel);
  int StartTalk(int on, long channel);
  void SetVolume(int volume, long channel);
  int PTZCommand(int command, int param1, int param2, long channel);
  int SetShowParam(BYTE brightness, BYTE contrast, BYTE saturation, BYTE hue, int restore,
                   long channel);
  int GetShowParam(BYTE& brightness, BYTE& contrast, BYTE& saturation, BYTE& hue, long channel);
  int SetServerConfig(const void* data, unsigned long size, long channel);
  int Refresh(long channel);
  int GetClientParam(CLIENT_PARAM& param) const;
  int GetBitRate(unsigned long& rate, long channel);
  CONNECT_STATE GetConnectState(long channel) const;
  void SetDrawCB(DRAW_CALLBACK callback, unsigned long user, long channel);
  void ZoomImage(const QRect* area, long channel);

  DevsimSession& Session() { return *session_; }

  // Video figures since the engine was built: frames that reached a shown channel, frames the
  // session dropped before that (its queue behind), frames dropped undecoded (the decoding of
  // their channel behind), and the pictures decoded and their time.
  struct VideoStats {
    std::uint64_t received = 0;
    std::uint64_t dropped = 0;
    std::uint64_t decodeDropped = 0;
    std::uint64_t decoded = 0;
    std::uint64_t decodeNs = 0;
  };
  VideoStats GetVideoStats() const;

private:
  struct Recording {
    std::shared_ptr<RecordFile> file;
    unsigned long began = 0; // Clock ticks
  };
  struct Handover {
    bool on = false;
    std::int64_t until = 0; // steady clock, ms
    std::vector<devsim::VideoFrame> held;
  };
  struct Channel {
    bool open = false; // live view
    // Its live view was refused while the session was getting its link back: the link's return
    // is reported for it too, so that a window still keeping it can ask again (the window's own
    // stop after the refusal leaves the mark).
    bool awaitsLink = false;
    devsim::StreamKind kind = devsim::StreamKind::Main;
    std::array<int, 2> fps{}; // of each stream kind, from its opening
    // Which stream kinds the session has open for the channel: a lost link closes them all,
    // while a recording may still hold its file, so what uses a stream does not tell.
    std::array<bool, 2> streamOpen{};
    devsim::StreamKind recordKind = devsim::StreamKind::Main;
    Recording record;
    Recording alarm;
    // Frames of the record stream since the normal recording stopped, or since the alarm
    // recording's write failed, for the next file of that kind.
    Handover handover;
    Handover alarmHandover;
    std::vector<HWND> windows;
    DRAW_CALLBACK draw = nullptr;
    unsigned long drawUser = 0;
    QRect zoom;
    std::shared_ptr<DecodePool::Strand> decode;
    std::uint64_t bytes = 0;
    std::int64_t rateSince = 0;
    unsigned long bitRate = 0;
  };

  bool Fail(emReturnType error);
  bool Succeed() {
    lastError_ = RETURN_OK;
    return true;
  }
  bool Check(bool ok);
  Channel* ChannelOf(long channel);
  const Channel* ChannelOf(long channel) const;
  // Whether live view or a recording of the channel takes the stream kind.
  static bool Uses(const Channel& c, devsim::StreamKind kind);
  // Under mutex_: the streams whose frames a recording needs, for the session to keep.
  void NoteRecordedStreams();
  // Opens the stream unless something already takes it; false when the device refused.
  bool Acquire(long channel, devsim::StreamKind kind);
  // Writes a frame into a recording; the events to raise go to events. False when the write
  // failed, which dropped the file.
  bool Record(Recording& r, const devsim::VideoFrame& frame, int fps, bool alarm,
              std::vector<std::pair<long, QByteArray>>* events);
  // Under mutex_: holds a frame for the next file; false when the hand-over ended (its time or
  // its frames ran out), which leaves the stream to be released.
  static bool Hold(Handover& h, const devsim::VideoFrame& frame);
  // Under mutex_: writes what the hand-over holds into the file that takes it (none when the
  // record stream changed); the stream kind of the held frames when it is no longer needed.
  std::optional<devsim::StreamKind> TakeHeld(Channel& c, Handover& h, Recording& next,
                                             devsim::StreamKind kind, bool alarm,
                                             std::vector<std::pair<long, QByteArray>>* events);
  std::vector<long> OpenChannels();
  // The channels marked awaitsLink, the marks cleared.
  std::vector<long> TakeChannelsAwaitingLink();
  bool TakeAwaitsLink(long channel);
  // A lost link has closed every stream of the session: each is opened again when asked for.
  void ForgetStreams();
  // On the session's I/O thread: hands a frame of a shown channel that is not recorded straight to
  // its decoding; false leaves the frame to OnVideo.
  bool OnVideoNow(const devsim::VideoFrame& frame);
  void OnVideo(const devsim::VideoFrame& frame);
  // The decoding of a shown channel's frame, with its bit rate counted; null when not shown.
  // Under mutex_.
  std::shared_ptr<DecodePool::Strand> StrandToShow(Channel& c, const devsim::VideoFrame& frame);
  void PostToShow(std::shared_ptr<DecodePool::Strand> strand, const devsim::VideoFrame& frame);
  // On the decode pool: decodes a frame and presents it to the channel's windows.
  void Show(const devsim::VideoFrame& frame);
  // Ends the channels' decoding (nothing of this object runs on the pool afterwards).
  void CloseDecoding();
  void OnEvent(const devsim::Event& event);
  // Ends the channel's sound and talk, here and on the device.
  void EndAudio(long channel);
  void OnLink(DevsimLink state);
  // Gives the owner the login handle of a logged-in session, or takes it back (0).
  void PublishHandle(bool loggedIn);

  CIDevice& owner_;
  const std::shared_ptr<DevsimSession> session_;
  std::atomic<long> handle_{0};
  std::atomic<emReturnType> lastError_{RETURN_OK};
  std::atomic<bool> linkUp_{false};
  mutable std::mutex mutex_;
  std::array<Channel, kMaxChannels + 1> channels_; // index = channel number
  DeviceAudio audio_;                              // closes before the session goes
  std::atomic<std::uint64_t> recorded_{0};         // DevsimSession::StreamBit of each
  // Recorded streams that lost frames behind the callbacks, told with their next frame.
  std::atomic<std::uint64_t> lost_{0};
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> decoded_{0};
  std::atomic<std::uint64_t> decodeNs_{0};
};
