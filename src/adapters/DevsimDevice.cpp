/*
 * Runs one device over a DevsimSession and keeps, for each channel, its windows, recordings and
 * open streams. Calls change that table under mutex_, but ask the device and raise events with it
 * free. Video arrives at OnVideoNow, which leaves the frames of recorded streams to OnVideo for
 * writing or holding; both post to the channel's strand, where Show decodes and presents. Live
 * view, recordings and handovers share a stream, and ReleaseIfUnused closes it once none of them
 * uses it.
 */
#include "adapters/DevsimDevice.h"

#include "adapters/DeviceEvents.h"
#include "adapters/DevsimSocket.h"
#include "adapters/FrameFit.h"
#include "adapters/JpegDecoder.h"
#include "adapters/OnvifSdk.h"
#include "adapters/SdkConnections.h"
#include "adapters/SnapshotFile.h"
#include "adapters/VideoSurface.h"
#include "foundation/AtomicWrite.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

using namespace devsim;

namespace {

// Guards the options and the search endpoint; the live-view switch is atomic and needs no lock.
std::mutex g_settingsMutex;
DevsimOptions g_options;
QString g_searchHost = QStringLiteral("127.0.0.1");
std::uint16_t g_searchPort = 7601;
std::atomic<bool> g_liveViewOnLoginThread{true};

// Guards the set of live devices. ReleaseAll holds it through its whole loop, so a destructor
// waits there until no Reset runs on its device.
std::mutex g_devicesMutex;
std::set<DevsimDevice*> g_devices;

DevsimOptions Options() {
  std::lock_guard lock(g_settingsMutex);
  return g_options;
}

bool IsP2PFamily(int type) { return type == DEVTYPE_TUTKP2P || type == DEVTYPE_LTP2P; }

// The types Login passes on to the device; others log in as type 0.
bool IsFamily(int type) {
  switch (type) {
  case DEVTYPE_DVR:
  case DEVTYPE_TOPSEE:
  case DEVTYPE_ZHINUO:
  case DEVTYPE_XM:
  case DEVTYPE_VORN:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_ONVIF:
  case DEVTYPE_LTP2P: return true;
  default: return false;
  }
}

emReturnType FromSessionError(int error) {
  switch (error) {
  case DevsimError::Ok: return RETURN_OK;
  case DevsimError::LoginRefused: return RETURN_LOGIN_REFUSED;
  case DevsimError::Unreachable:
  case DevsimError::TimedOut: return RETURN_UNREACHABLE;
  default: return RETURN_FAILED;
  }
}

// Handover deadlines use the steady clock, so a change of the system time neither ends nor
// prolongs them.
std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The shortest span over which a bit rate is worked out.
constexpr int kBitRateWindowMs = 1000;
// Frames of a channel waiting for its decoding: about a quarter of a second at 25 a second.
constexpr size_t kDecodeDepth = 6;

} // namespace

// The callbacks hold a bare this, so the destructor has to take them back from the session, which
// may outlive the device.
DevsimDevice::DevsimDevice(CIDevice& owner)
    : owner_(owner), session_(std::make_shared<DevsimSession>(Options())) {
  session_->SetCallbacks(
      {[this](const VideoFrame& f) { OnVideo(f); }, [this](const AudioFrame& f) { audio_.Play(f); },
       [this](const Event& e) { OnEvent(e); }, [this](DevsimLink l) { OnLink(l); },
       [this](const VideoFrame& f) { return OnVideoNow(f); }, [this] { return recorded_.load(); },
       [this](int channel, StreamKind stream) {
         // The bit waits for the next recorded frame of that stream, with which OnVideo clears and
         // reports it.
         lost_ |= DevsimSession::StreamBit(channel, stream);
       }});
  std::lock_guard lock(g_devicesMutex);
  g_devices.insert(this);
}

DevsimDevice::~DevsimDevice() {
  {
    // Off the list first, so ReleaseAll cannot reset a device that is being destroyed.
    std::lock_guard lock(g_devicesMutex);
    g_devices.erase(this);
  }
  session_->Logout();
  PublishHandle(false);
  session_->SetCallbacks({}); // an SDK call may still hold the session
  // Posted tasks capture this, and Close waits for a running one, so none is left when the members
  // go.
  CloseDecoding();
}

// The channels keep their closed strands, which ignore later posts. Reset clears the channels
// afterwards, so the next frame to be shown gets a new strand.
void DevsimDevice::CloseDecoding() {
  std::vector<std::shared_ptr<DecodePool::Strand>> strands;
  {
    std::lock_guard lock(mutex_);
    for (Channel& c : channels_)
      if (c.decode)
        strands.push_back(c.decode);
  }
  for (const auto& strand : strands) // a running decode takes the lock
    strand->Close();
}

void DevsimDevice::SetSessionOptions(const DevsimOptions& options) {
  std::lock_guard lock(g_settingsMutex);
  g_options = options;
}

DevsimOptions DevsimDevice::SessionOptions() { return Options(); }

void DevsimDevice::SetSearchEndpoint(const QString& host, std::uint16_t port) {
  std::lock_guard lock(g_settingsMutex);
  g_searchHost = host;
  g_searchPort = port;
}

std::pair<QString, std::uint16_t> DevsimDevice::SearchEndpoint() {
  std::lock_guard lock(g_settingsMutex);
  return {g_searchHost, g_searchPort};
}

std::vector<SearchAnswer> DevsimDevice::Search(const SearchProbe& probe, int timeoutMs,
                                               int maxAnswers) {
  // The endpoint is copied, so its mutex is free while the search waits for answers.
  const auto [host, port] = SearchEndpoint();
  return SearchDevices(host, port, probe, timeoutMs, maxAnswers);
}

void DevsimDevice::Search(const SearchProbe& probe, int timeoutMs, const SearchSink& sink,
                          const std::atomic<bool>* stop) {
  const auto [host, port] = SearchEndpoint();
  SearchDevices(host, port, probe, timeoutMs, sink, stop);
}

// Looks up the data address of a P2P id with a search for one answer. The host and port are
// written only on success, and an answer for another id counts as none.
bool DevsimDevice::LocateP2P(const QString& id, int timeoutMs, QString* host, std::uint16_t* port) {
  if (id.isEmpty())
    return false;
  // The simulator answers a look-up of an unknown id with an empty address.
  const auto found = Search(SearchProbe{SearchMethod::Own, id}, timeoutMs, 1);
  if (found.empty() || found.front().address.isEmpty() || found.front().info.p2pId != id)
    return false;
  *host = found.front().address;
  *port = found.front().info.dataPort;
  return true;
}

void DevsimDevice::SetLiveViewOnLoginThread(bool on) { g_liveViewOnLoginThread = on; }

bool DevsimDevice::LiveViewOnLoginThread() { return g_liveViewOnLoginThread; }

void DevsimDevice::ReleaseAll() {
  std::lock_guard lock(g_devicesMutex);
  for (DevsimDevice* device : g_devices)
    device->Reset();
}

bool DevsimDevice::Fail(emReturnType error) {
  lastError_ = error;
  return false;
}

// Belongs right after the session call it judges: on failure it reads the session's last error,
// which a later call could replace.
bool DevsimDevice::Check(bool ok) {
  return ok ? Succeed() : Fail(FromSessionError(session_->GetLastError()));
}

// Channel n has entry n of the table, so entry 0 is never handed out, and a number out of range
// gives null. The look-up takes no lock, but the fields behind the pointer need mutex_.
DevsimDevice::Channel* DevsimDevice::ChannelOf(long channel) {
  return channel >= 1 && channel <= ::kMaxChannels ? &channels_[size_t(channel)] : nullptr;
}

const DevsimDevice::Channel* DevsimDevice::ChannelOf(long channel) const {
  return channel >= 1 && channel <= ::kMaxChannels ? &channels_[size_t(channel)] : nullptr;
}

// Needs mutex_. Both recordings of a channel share recordKind and so one stream. A handover counts
// as use although no file is open, which keeps the stream running until the next file.
bool DevsimDevice::Uses(const Channel& c, StreamKind kind) {
  return (c.open && c.kind == kind) ||
         ((c.record.file || c.alarm.file || c.handover.on || c.alarmHandover.on) &&
          c.recordKind == kind);
}

// Rebuilds the set of recorded streams that the session reads through its callback without taking
// mutex_. Call it with mutex_ held after each change to a file, a handover or recordKind; a stale
// set would no longer match what is being recorded.
void DevsimDevice::NoteRecordedStreams() {
  std::uint64_t recorded = 0;
  for (long ch = 1; ch <= ::kMaxChannels; ++ch) {
    const Channel& c = channels_[size_t(ch)];
    if (c.record.file || c.alarm.file || c.handover.on || c.alarmHandover.on)
      recorded |= DevsimSession::StreamBit(int(ch), c.recordKind);
  }
  recorded_ = recorded;
}

// Makes sure a stream is open, asking the device only when it is not marked so. The channel must
// be valid. The request runs without mutex_, as arriving frames need it, and a refusal leaves the
// marks unchanged.
bool DevsimDevice::Acquire(long channel, StreamKind kind) {
  Channel* c = ChannelOf(channel);
  if (!linkUp_)
    return false; // a stream marked open during a reconnect sends nothing
  {
    std::lock_guard lock(mutex_);
    if (c->streamOpen[size_t(kind)])
      return true;
  }
  StreamReply reply;
  if (!session_->OpenStream(int(channel), kind, &reply))
    return false;
  std::lock_guard lock(mutex_);
  c->fps[size_t(kind)] = reply.fps;
  c->streamOpen[size_t(kind)] = true;
  return true;
}

// The caller first ends its own use of the stream and lets go of mutex_, which is taken here. A
// stream with another user stays open: stopping live view on Main does not stop a recording on
// Main.
void DevsimDevice::ReleaseIfUnused(long channel, StreamKind kind) {
  {
    std::lock_guard lock(mutex_);
    Channel* c = ChannelOf(channel);
    if (Uses(*c, kind))
      return;
    c->streamOpen[size_t(kind)] = false;
  }
  session_->CloseStream(int(channel), kind); // a lost link has closed it already
}

bool DevsimDevice::IsLiveOpen(long channel) {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  return c && c->open;
}

std::vector<long> DevsimDevice::OpenChannels() {
  std::lock_guard lock(mutex_);
  std::vector<long> open;
  for (long ch = 1; ch <= ::kMaxChannels; ++ch)
    if (channels_[size_t(ch)].open)
      open.push_back(ch);
  return open;
}

// Each mark is cleared as it is read, so either OnLink or StartLiveView reports the channel, not
// both.
std::vector<long> DevsimDevice::TakeChannelsAwaitingLink() {
  std::lock_guard lock(mutex_);
  std::vector<long> awaiting;
  for (long ch = 1; ch <= ::kMaxChannels; ++ch)
    if (std::exchange(channels_[size_t(ch)].awaitsLink, false))
      awaiting.push_back(ch);
  return awaiting;
}

// For a failed link: live views and recording files stay, but no stream counts as open any more,
// so the next Acquire asks the device again.
void DevsimDevice::ForgetStreams() {
  std::lock_guard lock(mutex_);
  for (Channel& c : channels_) {
    c.streamOpen = {};
    c.handover = {}; // no frame comes to end it
    c.alarmHandover = {};
  }
  NoteRecordedStreams();
}

bool DevsimDevice::TakeAwaitsLink(long channel) {
  std::lock_guard lock(mutex_);
  return std::exchange(ChannelOf(channel)->awaitsLink, false);
}

// Finds the address where the stored one is not enough (an ONVIF probe, a P2P look-up), then logs
// in. Every failure publishes no handle, so that of an earlier login does not stay in use.
int DevsimDevice::Login() {
  const int type = owner_.GetDevType();
  QString host = owner_.GetHostName();
  auto port = std::uint16_t(owner_.GetRTSPPort());
  // An ONVIF camera is stored by its service address, and found as its probe found it.
  if (type == DEVTYPE_ONVIF && !LocateOnvifCamera(owner_.GetHostName(), port, &host, &port)) {
    PublishHandle(false);
    return Fail(RETURN_UNREACHABLE);
  }
  if (owner_.GetHostNameType() == 3 || IsP2PFamily(type)) {
    // Without a stored P2P id, the host name serves as the id.
    const QString id = owner_.GetP2PID().isEmpty() ? host : owner_.GetP2PID();
    // Seconds, held to 1 to 30: 0 gives 1000 ms and 60 gives 30000 ms.
    const int timeoutMs = std::clamp(owner_.GetP2PTimeOut(), 1, 30) * 1000;
    if (!LocateP2P(id, timeoutMs, &host, &port)) {
      PublishHandle(false);
      return Fail(RETURN_UNREACHABLE);
    }
  }
  if (!session_->Login(host, port, owner_.GetUserNameW(), owner_.GetPassword(),
                       IsFamily(type) ? type : 0)) {
    PublishHandle(false);
    return Check(false);
  }
  // Set before the handle is published, because Acquire refuses every stream while it is false.
  linkUp_ = true;
  PublishHandle(true);
  return Succeed();
}

// The exchange gives an old handle to one caller only, so it is removed once even when two threads
// publish together. The new connection is added before the old one goes; 0 means logged out.
void DevsimDevice::PublishHandle(bool loggedIn) {
  const long handle = loggedIn ? SdkConnections::Add(session_) : 0;
  if (const long old = handle_.exchange(handle))
    SdkConnections::Remove(old);
  owner_.SetLoginHandle(handle);
}

// The link flag falls first, so Acquire opens nothing more. The strands close before the channels
// are cleared, because clearing drops the pointers to them. Windows, zoom and draw callbacks go
// too, so live view has to be started afresh.
void DevsimDevice::Reset() {
  linkUp_ = false;
  session_->Logout();
  PublishHandle(false);
  CloseDecoding();
  audio_.CloseAll();
  std::lock_guard lock(mutex_);
  for (Channel& c : channels_)
    c = Channel{};
  NoteRecordedStreams();
}

// Marks the channel open on the wanted stream before asking the device, and puts the earlier state
// back if it refuses. A channel that was already showing thus goes on with its previous stream.
int DevsimDevice::StartLiveView(HWND window, long channel) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  const StreamKind kind =
      owner_.GetPlayStreamMode() == STREAM_SUB ? StreamKind::Sub : StreamKind::Main;
  bool needOpen, wasOpen, switched, addedWindow = false;
  StreamKind previous;
  {
    // The channel shows from the first frame, which may come before the device's answer.
    std::lock_guard lock(mutex_);
    needOpen = !c->streamOpen[size_t(kind)];
    wasOpen = c->open;
    previous = c->kind;
    switched = c->open && c->kind != kind;
    c->open = true;
    c->kind = kind;
    c->rateSince = NowMs();
    if (window && std::find(c->windows.begin(), c->windows.end(), window) == c->windows.end()) {
      c->windows.push_back(window);
      addedWindow = true;
    }
  }
  if (needOpen) {
    StreamReply reply;
    const bool opened = session_->OpenStream(int(channel), kind, &reply);
    {
      std::lock_guard lock(mutex_);
      c->awaitsLink = false;
      if (opened) {
        c->fps[size_t(kind)] = reply.fps;
        c->streamOpen[size_t(kind)] = true;
      } else {
        c->open = wasOpen;
        c->kind = previous;
        // A window that was listed before this call stays.
        if (addedWindow)
          std::erase(c->windows, window);
        // Only a channel that was not open, on a device that is logged in but unreachable, waits
        // for the link; OnLink then reports it when the link returns.
        c->awaitsLink =
            !wasOpen && session_->GetLastError() == DevsimError::Unreachable && handle_ != 0;
      }
    }
    // The link may have come back between the refusal and the mark.
    if (!opened && linkUp_ && TakeAwaitsLink(channel))
      RaiseDeviceEvent(this, MSG_LINK_OK, ChannelGlobalId(&owner_, channel));
    if (!opened)
      return Check(false);
  }
  // The old stream goes only after the new one has opened, and stays if a recording uses it.
  if (switched)
    ReleaseIfUnused(channel, previous);
  return Succeed();
}

// Adds a window to an open channel and changes its stream if asked. A null window detaches all
// windows but leaves the channel open. If the device refuses the new stream, the window stays and
// shows the old one.
int DevsimDevice::ShowVideo(HWND window, int stream, long channel) {
  Channel* c = ChannelOf(channel);
  StreamKind previous;
  const StreamKind wanted = stream == 1 ? StreamKind::Main : StreamKind::Sub;
  {
    std::lock_guard lock(mutex_);
    if (!c || !c->open)
      return Fail(RETURN_FAILED);
    if (!window) {
      c->windows.clear();
      return Succeed();
    }
    if (std::find(c->windows.begin(), c->windows.end(), window) == c->windows.end())
      c->windows.push_back(window);
    previous = c->kind;
  }
  if (wanted == previous)
    return Succeed();
  if (!Acquire(channel, wanted))
    return Check(false);
  {
    // Changed only now: StrandToShow passes only frames of this kind, so the old stream fills the
    // wait for the new one.
    std::lock_guard lock(mutex_);
    c->kind = wanted;
  }
  ReleaseIfUnused(channel, previous);
  return Succeed();
}

// Unlike LeaveLiveView, this leaves the channel open even when no window remains.
void DevsimDevice::ForgetWindows(long channel, HWND window) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return;
  std::lock_guard lock(mutex_);
  if (window)
    std::erase(c->windows, window);
  else
    c->windows.clear();
}

int DevsimDevice::LeaveLiveView(HWND window, long channel) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  {
    std::lock_guard lock(mutex_);
    std::erase(c->windows, window);
    if (!c->windows.empty())
      return Succeed();
  }
  return StopLiveView(channel);
}

// Stopping a channel that is not open succeeds. The fields are cleared under the lock; sound, talk
// and stream end after it, since those steps call the device.
int DevsimDevice::StopLiveView(long channel) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  StreamKind kind;
  {
    std::lock_guard lock(mutex_);
    if (!c->open)
      return Succeed();
    kind = c->kind;
    c->open = false;
    c->windows.clear();
    c->zoom = QRect();
    c->bytes = 0;
    c->bitRate = 0;
  }
  EndAudio(channel);
  ReleaseIfUnused(channel, kind);
  return Succeed();
}

// Goes through a copy of the list, because StopLiveView takes mutex_ itself.
void DevsimDevice::DisConnectLiveView() {
  for (long channel : OpenChannels())
    StopLiveView(channel);
}

int DevsimDevice::Snapshot(const QString& file, int mode, long channel) {
  QByteArray jpeg;
  const bool taken = ChannelOf(channel) && session_->Snapshot(int(channel), &jpeg);
  // The picture is decoded and saved again in the target's format, so data that is no readable
  // JPEG gives a null image and writes no file.
  const QImage image = taken ? QImage::fromData(jpeg, "JPEG") : QImage();
  // Written aside and renamed into place: whoever looks at the folder sees whole pictures only.
  const SnapshotTarget target = SnapshotTargetFor(file, mode);
  const bool saved =
      !image.isNull() && ReplaceFileWhole(target.path, [&](QIODevice& out, QString*) {
        return image.save(&out, target.format.constData());
      });
  // Mode 1 pictures (timed capture, remote commands) are their caller's own business: the
  // operator's log and screen hear of the pictures asked for in mode 0 only.
  const QByteArray name = target.path.toUtf8();
  if (mode != 1)
    RaiseDeviceEvent(this, saved ? MSG_SNAPSHOT_DONE : MSG_SNAPSHOT_FAILED,
                     ChannelGlobalId(&owner_, channel), &name);
  // A refusal by the device keeps the session's error; an unreadable picture or a failed save is a
  // general failure.
  if (!taken)
    return Check(false);
  return saved ? Succeed() : Fail(RETURN_FAILED);
}

// Opens the file, makes sure of the stream, then puts the file in the channel's place, with frames
// held by a handover written first. With openLater the device is not asked; the flag tells the
// caller whether OpenRecordStream must follow. With release, a stream given up by a change of kind
// is left for the caller to release.
int DevsimDevice::StartRecord(const QString& file, long channel, bool alarm, bool* openLater,
                              std::optional<StreamKind>* release) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  const StreamKind kind =
      CIDevice::GetRecStreamMode() == STREAM_SUB ? StreamKind::Sub : StreamKind::Main;
  auto recordFile = std::make_shared<RecordFile>();
  // Opened before anything else changes, so a path that cannot be written leaves a running
  // recording alone.
  if (!recordFile->Open(file, nullptr))
    return Fail(RETURN_FAILED);
  bool streamOpen;
  {
    std::lock_guard lock(mutex_);
    streamOpen = c->streamOpen[size_t(kind)];
  }
  if (openLater)
    *openLater = !streamOpen;
  if (!linkUp_)
    return Check(false);
  if (!openLater && !Acquire(channel, kind))
    return Check(false);
  std::shared_ptr<RecordFile> cut;
  std::vector<std::pair<long, QByteArray>> events;
  std::optional<StreamKind> released;
  {
    std::lock_guard lock(mutex_);
    Recording& r = alarm ? c->alarm : c->record;
    // OnVideo waits for this lock, so the held frames go into the file ahead of newer ones.
    if (Handover& h = alarm ? c->alarmHandover : c->handover; h.on) {
      Recording next{std::move(recordFile), 0};
      released = TakeHeld(*c, h, next, kind, alarm, &events);
      // Null if writing a held frame failed; the error is then among the events.
      recordFile = std::move(next.file);
    }
    c->recordKind = kind;
    cut = std::move(r.file);
    r.file = std::move(recordFile);
    r.began = static_cast<unsigned long>(Clock::instance().tickMs());
    NoteRecordedStreams();
  }
  // The replaced file is closed only now, so frames do not wait for it under the lock.
  if (cut)
    cut->Close();
  if (released && release)
    *release = released;
  else if (released)
    ReleaseIfUnused(channel, *released);
  // Raised without mutex_, so the callback may call methods that take it.
  for (const auto& [code, name] : events)
    RaiseDeviceEvent(this, code, ChannelGlobalId(&owner_, channel), &name);
  return Succeed();
}

// The second half of a start with openLater. The file's path tells whether the recording is still
// the one meant, so a stop or a newer start during the wait for the device is left as it is.
int DevsimDevice::OpenRecordStream(const QString& file, long channel, bool alarm) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  // Call with mutex_ held.
  const auto runs = [&] {
    const Recording& r = alarm ? c->alarm : c->record;
    return r.file && r.file->Path() == file;
  };
  StreamKind kind;
  {
    std::lock_guard lock(mutex_);
    if (!runs())
      return Succeed(); // stopped meanwhile: nothing to open for
    kind = c->recordKind;
  }
  if (Acquire(channel, kind)) {
    ReleaseIfUnused(channel, kind); // the recording may have stopped while the device answered
    return Succeed();
  }
  const int error = session_->GetLastError();
  std::shared_ptr<RecordFile> dropped;
  {
    std::lock_guard lock(mutex_);
    if (runs()) {
      Recording& r = alarm ? c->alarm : c->record;
      // A device that sends the stream but never answered for it (its reply lost or held)
      // records on: the file has its frames.
      if (linkUp_ && r.file->HasFrames()) {
        c->streamOpen[size_t(kind)] = true;
        return Succeed();
      }
      dropped = std::move(r.file);
      r = Recording{};
      NoteRecordedStreams();
    }
  }
  if (dropped)
    dropped->Close();
  // Acquire refuses without asking the device while the link is down, so the session may hold no
  // error; that counts as unreachable.
  return Fail(error == DevsimError::Ok ? RETURN_UNREACHABLE : FromSessionError(error));
}

// Takes the file out under the lock and closes it outside. With handover the stream stays in use
// for up to kHandoverMs, and its frames are held for the file of the next StartRecord. With
// release the caller gets the stream to release instead of this method doing it.
int DevsimDevice::StopRecord(long channel, bool alarm, bool handover,
                             std::optional<StreamKind>* release) {
  Channel* c = ChannelOf(channel);
  if (!c)
    return Fail(RETURN_FAILED);
  std::shared_ptr<RecordFile> file;
  StreamKind kind;
  {
    std::lock_guard lock(mutex_);
    Recording& r = alarm ? c->alarm : c->record;
    file = std::move(r.file);
    r = Recording{};
    kind = c->recordKind;
    // A file with handover starts holding, and a stop without handover drops whatever is held.
    // With handover but no file nothing changes, so a handover that OnVideo began after a failed
    // write goes on.
    if (!alarm && (file || !handover))
      c->handover = {file && handover, SteadyMs() + kHandoverMs, {}};
    // After a failed write closed the file, the frames wait for the file on the next disk.
    if (alarm && file)
      c->alarmHandover = {handover, SteadyMs() + kHandoverMs, {}};
    // After the handovers are set, because they count as recorded too.
    NoteRecordedStreams();
  }
  if (file)
    file->Close();
  if (release)
    *release = kind;
  else
    ReleaseIfUnused(channel, kind); // also after a write error closed the file
  return Succeed();
}

bool DevsimDevice::IsRecordingFile(long channel, bool alarm) const {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  return c && (alarm ? c->alarm.file : c->record.file);
}

QString DevsimDevice::GetRecordPath(long channel) const {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  return c && c->record.file ? c->record.file->Path() : QString();
}

unsigned long DevsimDevice::GetBeginRecTime(long channel, bool alarm) const {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  return c ? (alarm ? c->alarm.began : c->record.began) : 0;
}

CONNECT_STATE DevsimDevice::GetRecordConnectState(long channel) const {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  return c && linkUp_ && (c->record.file || c->alarm.file) ? CONNECT_OK : CONNECT_NONE;
}

// The output opens before the device is asked, so the first sound has somewhere to play, and
// closes again if the device refuses.
int DevsimDevice::OpenAudio(int on, long channel) {
  if (!on) {
    audio_.CloseSound(channel);
    return Check(session_->OpenAudio(int(channel), false));
  }
  if (!ChannelOf(channel) || !audio_.OpenSound(channel))
    return Fail(RETURN_FAILED);
  if (session_->OpenAudio(int(channel), true))
    return Succeed();
  audio_.CloseSound(channel);
  return Check(false);
}

int DevsimDevice::StartTalk(int on, long channel) {
  if (!on) {
    audio_.StopTalk(channel);
    return Check(session_->StartTalk(int(channel), false));
  }
  if (!ChannelOf(channel) || !session_->StartTalk(int(channel), true))
    return Check(false);
  // The device takes talk audio only once it talks, so the microphone opens after it.
  const std::shared_ptr<DevsimSession> session = session_;
  // The sender holds the session and not this device, so it stays valid on the input's thread. If
  // no microphone opens, the device is told to end the talk again.
  if (audio_.StartTalk(channel, [session](const AudioFrame& f) { session->SendTalkAudio(f); }))
    return Succeed();
  session_->StartTalk(int(channel), false);
  return Fail(RETURN_FAILED);
}

void DevsimDevice::SetVolume(int volume, long channel) {
  if (ChannelOf(channel))
    audio_.SetVolume(channel, volume);
}

// The device is told only about what was open, so a channel without sound or talk costs no
// request.
void DevsimDevice::EndAudio(long channel) {
  const DeviceAudio::Closed closed = audio_.Close(channel);
  if (closed.sound)
    session_->OpenAudio(int(channel), false);
  if (closed.talk)
    session_->StartTalk(int(channel), false);
}

int DevsimDevice::PTZCommand(int command, int param1, int param2, long channel) {
  // The preset page deletes with the number first; the device protocol names every preset in the
  // second value, as call and store do.
  constexpr int kDeletePreset = 16;
  // Deleting with 5 and 0 becomes 0 and 5; a number already in the second value stays there.
  if (command == kDeletePreset && param2 == 0)
    std::swap(param1, param2);
  return Check(session_->PtzCommand(int(channel), command, param1, param2));
}

int DevsimDevice::SetShowParam(BYTE brightness, BYTE contrast, BYTE saturation, BYTE hue,
                               int restore, long channel) {
  return Check(session_->SetColor(ColorParams{std::uint8_t(channel), brightness, contrast,
                                              saturation, hue, std::uint8_t(restore ? 1 : 0)}));
}

// The four values are written only when the device answers; on failure the caller's stay.
int DevsimDevice::GetShowParam(BYTE& brightness, BYTE& contrast, BYTE& saturation, BYTE& hue,
                               long channel) {
  ColorParams p;
  if (!session_->GetColor(int(channel), &p))
    return Check(false);
  brightness = p.brightness;
  contrast = p.contrast;
  saturation = p.saturation;
  hue = p.hue;
  return Succeed();
}

// The block goes out as it is, as the one value "server". Null data or a block above
// kMaxConfigValue is refused before anything is sent.
int DevsimDevice::SetServerConfig(const void* data, unsigned long size, long channel) {
  if (!data || size > unsigned(kMaxConfigValue))
    return Fail(RETURN_FAILED);
  const QByteArray block(static_cast<const char*>(data), qsizetype(size));
  return Check(session_->SetConfig(
      ConfigValues{std::uint8_t(channel), {{QStringLiteral("server"), block}}}));
}

int DevsimDevice::Refresh(long) {
  DeviceInfo info;
  return Check(session_->GetDeviceInfo(&info));
}

// Answers 1 when filled and 0 when logged out, not an emReturnType. The sizes come from the
// session's stored info, without asking the device.
int DevsimDevice::GetClientParam(CLIENT_PARAM& param) const {
  if (!session_->IsLoggedIn())
    return 0;
  const DeviceInfo info = session_->Info();
  param.MainWidth = info.mainWidth;
  param.MainHeight = info.mainHeight;
  param.SubWidth = info.subWidth;
  param.SubHeight = info.subHeight;
  return 1;
}

// Gives the rate of the last finished window, so it stays 0 after a stop until a new one has been
// measured.
int DevsimDevice::GetBitRate(unsigned long& rate, long channel) {
  std::lock_guard lock(mutex_);
  const Channel* c = ChannelOf(channel);
  if (!c || !c->open)
    return 0;
  rate = c->bitRate;
  return 1;
}

CONNECT_STATE DevsimDevice::GetConnectState(long channel) const {
  if (channel < 1 || channel > ::kMaxChannels || !linkUp_)
    return CONNECT_NONE;
  std::lock_guard lock(mutex_);
  return channels_[size_t(channel)].open ? CONNECT_OK : CONNECT_NONE;
}

// Dropped decodes are summed from the channels' strands, which Reset discards, so that figure
// starts again from 0 while the counts of received and decoded frames go on.
DevsimDevice::VideoStats DevsimDevice::GetVideoStats() const {
  std::uint64_t decodeDropped = 0;
  {
    std::lock_guard lock(mutex_);
    for (const Channel& c : channels_)
      if (c.decode)
        decodeDropped += c.decode->Dropped();
  }
  return VideoStats{received_, session_->DroppedVideoFrames(), decodeDropped, decoded_, decodeNs_};
}

void DevsimDevice::SetDrawCB(DRAW_CALLBACK callback, unsigned long user, long channel) {
  std::lock_guard lock(mutex_);
  if (Channel* c = ChannelOf(channel)) {
    c->draw = callback;
    c->drawUser = user;
  }
}

// Normalizing accepts a rectangle drawn from any corner. No area leaves an empty rectangle, for
// which Show takes the whole picture.
void DevsimDevice::ZoomImage(const QRect* area, long channel) {
  std::lock_guard lock(mutex_);
  if (Channel* c = ChannelOf(channel))
    c->zoom = area ? area->normalized() : QRect();
}

// ----- from the session's dispatcher thread

bool DevsimDevice::Record(Recording& r, const VideoFrame& frame, int fps, bool alarm,
                          std::vector<std::pair<long, QByteArray>>* events) {
  // Read before the write, which changes it. The begin event thus comes once for a file, and only
  // when its first frame has been written. Events are collected, not raised, because the callers
  // hold mutex_.
  const bool first = !r.file->HasFrames();
  if (!r.file->WriteVideo(frame.jpeg, frame.keyFrame != 0, frame.width, frame.height, fps)) {
    events->push_back(
        {alarm ? MSG_RECORD_WRITE_ERROR_ANOTHER : MSG_RECORD_WRITE_ERROR, r.file->Path().toUtf8()});
    r.file->Close();
    // With the file gone, later frames are no longer written here; OnVideo starts a handover to
    // hold them.
    r.file.reset();
    return false;
  }
  if (first)
    events->push_back(
        {alarm ? MSG_RECORD_BEGIN_ANOTHER : MSG_RECORD_BEGIN, r.file->Path().toUtf8()});
  return true;
}

// Writes the held frames into the new recording and ends the handover. If the recording changes
// its stream, the frames are dropped and the old stream is returned for release. Must run under
// mutex_ and before recordKind changes, since it compares with the old value.
std::optional<StreamKind> DevsimDevice::TakeHeld(Channel& c, Handover& h, Recording& next,
                                                 StreamKind kind, bool alarm,
                                                 std::vector<std::pair<long, QByteArray>>* events) {
  std::optional<StreamKind> released;
  if (c.recordKind != kind)
    released = c.recordKind; // the record stream changed: the held frames are of the old
  // A failed write empties next.file, and the held frames after it are skipped.
  if (!released)
    for (const VideoFrame& frame : h.held)
      if (next.file)
        Record(next, frame, c.fps[size_t(kind)], alarm, events);
  h = {};
  return released;
}

// Holds a frame for the next file. The first frame past the deadline, or beyond kHandoverFrames,
// ends the handover and drops everything held; false then tells the caller to recount the recorded
// streams and release this one.
bool DevsimDevice::Hold(Handover& h, const VideoFrame& frame) {
  if (SteadyMs() > h.until || h.held.size() >= kHandoverFrames) {
    h = {};
    return false;
  }
  h.held.push_back(frame);
  return true;
}

// Needs mutex_. Gives the strand for a frame that is to be shown, or null. Bytes are counted
// before the windows are checked, so an open channel without a window still has a bit rate.
std::shared_ptr<DecodePool::Strand> DevsimDevice::StrandToShow(Channel& c,
                                                               const VideoFrame& frame) {
  if (!c.open || c.kind != frame.stream)
    return nullptr;
  c.bytes += std::uint64_t(frame.jpeg.size());
  const std::int64_t now = NowMs();
  if (now - c.rateSince >= kBitRateWindowMs) {
    // Divides by the real span, not the nominal one: 250000 bytes in 1250 ms give 250000 * 8 *
    // 1000 / 1250 = 1600000 bits a second. The span is at least 1000 ms, so never zero.
    c.bitRate = static_cast<unsigned long>(c.bytes * 8 * 1000 / std::uint64_t(now - c.rateSince));
    c.bytes = 0;
    c.rateSince = now;
  }
  if (c.windows.empty())
    return nullptr;
  if (!c.decode)
    c.decode = DecodePool::Instance().NewStrand(kDecodeDepth);
  return c.decode;
}

// Call without mutex_. The task carries its own copy of the frame, as it runs after the caller has
// returned.
void DevsimDevice::PostToShow(std::shared_ptr<DecodePool::Strand> strand, const VideoFrame& frame) {
  if (!strand)
    return;
  ++received_;
  strand->Post([this, frame] { Show(frame); });
}

// True means the frame is dealt with, which includes one of an unknown channel; false leaves it to
// OnVideo.
bool DevsimDevice::OnVideoNow(const VideoFrame& frame) {
  std::shared_ptr<DecodePool::Strand> strand;
  {
    // Never waits: the lock may be held over a recording's write.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock())
      return false;
    Channel* c = ChannelOf(frame.channel);
    if (!c)
      return true;
    if ((c->record.file || c->alarm.file || c->handover.on || c->alarmHandover.on) &&
        c->recordKind == frame.stream)
      return false; // written and shown in order by OnVideo
    strand = StrandToShow(*c, frame);
  }
  PostToShow(std::move(strand), frame);
  return true;
}

// Under mutex_ the frame is written or held and its strand chosen. Events, the release of the
// stream and the posting follow with the lock free, as the first two may lead to calls that take
// it again.
void DevsimDevice::OnVideo(const VideoFrame& frame) {
  std::shared_ptr<DecodePool::Strand> strand;
  std::vector<std::pair<long, QByteArray>> events;
  bool handoverEnded = false;
  {
    std::lock_guard lock(mutex_);
    Channel* c = ChannelOf(frame.channel);
    if (!c)
      return;
    if ((c->record.file || c->alarm.file) && c->recordKind == frame.stream) {
      const std::uint64_t bit = DevsimSession::StreamBit(frame.channel, frame.stream);
      // Clears this stream's bit and tells in the same step whether it was set, so a loss noted
      // meanwhile is not wiped out unseen.
      const bool lost = (lost_.fetch_and(~bit) & bit) != 0;
      const int fps = c->fps[size_t(frame.stream)];
      // The frame that could not be written and those after it wait for a next file (another
      // disk), as at a cut; a stop drops them.
      if (c->record.file && !Record(c->record, frame, fps, false, &events))
        c->handover = {true, SteadyMs() + kHandoverMs, {}};
      if (c->alarm.file && !Record(c->alarm, frame, fps, true, &events))
        c->alarmHandover = {true, SteadyMs() + kHandoverMs, {}};
      // The recorder says so in its ledger; the frames themselves are gone. Told after the file's
      // begin, which a loss before its first frame would otherwise precede.
      if (lost)
        events.push_back({MSG_RECORD_FRAMES_LOST, QByteArray()});
    }
    // Not an else to the block above: when a write has just failed there, this same frame becomes
    // the first one held.
    if (c->recordKind == frame.stream) {
      if (c->handover.on && !c->record.file && !Hold(c->handover, frame))
        handoverEnded = true;
      if (c->alarmHandover.on && !c->alarm.file && !Hold(c->alarmHandover, frame))
        handoverEnded = true;
      if (handoverEnded)
        NoteRecordedStreams();
    }
    strand = StrandToShow(*c, frame);
  }
  for (const auto& [code, file] : events)
    RaiseDeviceEvent(this, code, ChannelGlobalId(&owner_, frame.channel), &file);
  // The handover may have been the last use of the stream.
  if (handoverEnded)
    ReleaseIfUnused(frame.channel, frame.stream);
  PostToShow(std::move(strand), frame);
}

// Runs as a task of the channel's strand, so one channel's frames are shown one at a time in
// order. The channel is checked again, because it may have closed or changed its stream since the
// frame was posted.
void DevsimDevice::Show(const VideoFrame& frame) {
  DRAW_CALLBACK draw = nullptr;
  unsigned long user = 0;
  QRect zoom;
  std::vector<std::shared_ptr<VideoSurface>> surfaces;
  {
    // The surfaces are found while the windows are read: a window that left the channel and was
    // given a fresh surface never gets this frame on it.
    std::lock_guard lock(mutex_);
    Channel* c = ChannelOf(frame.channel);
    if (!c || !c->open || c->kind != frame.stream)
      return;
    for (HWND window : c->windows)
      if (auto surface = VideoSurface::Find(window))
        surfaces.push_back(std::move(surface));
    draw = c->draw;
    user = c->drawUser;
    zoom = c->zoom;
  }
  QSize shown;
  bool keepAspect = false;
  for (const auto& surface : surfaces) {
    // The frame is decoded once, large enough for every window: 640x360 and 320x480 ask for
    // 640x480. keepAspect keeps the last surface's answer, which is used only when there is a
    // single one.
    shown = shown.expandedTo(surface->ShownSize());
    keepAspect = surface->KeepsAspect();
  }
  if (surfaces.empty())
    return;
  // One for each decoding thread, reused from frame to frame, so it needs no lock.
  thread_local JpegDecoder decoder;
  const std::shared_ptr<FrameBufferPool> buffers = FrameBufferPool::Shared();
  // CPU time of this thread, so time spent waiting does not count as decoding.
  const std::int64_t began = ThreadCpuNs();
  QSize source;
  if (!decoder.ReadSize(frame.jpeg, &source))
    return;
  const QRect whole(QPoint(0, 0), source);
  // A zoom reaching over the edge is cut to the picture; one wholly outside it, or none, gives the
  // whole picture.
  const QRect region = zoom.isValid() && whole.intersects(zoom) ? zoom.intersected(whole) : whole;
  const int divisor = JpegScaleDivisor(region.size(), shown);
  const QSize decoded = JpegScaledSize(source, divisor);
  // The region in decoded pixels: with divisor 2 a corner at 101, 50 becomes 50, 25. The
  // intersection keeps it inside the decoded picture however the sizes were rounded.
  const QRect part = QRect(QPoint(region.x() / divisor, region.y() / divisor),
                           JpegScaledSize(region.size(), divisor))
                         .intersected(QRect(QPoint(0, 0), decoded));
  // Several windows of other sizes scale the frame themselves.
  const QSize fit =
      surfaces.size() == 1 ? FittedFrameSize(part.size(), shown, keepAspect) : QSize();
  QImage image;
  std::int64_t decodedAt = began;
  // Without a fitted size the whole picture is decoded and the zoomed part copied out; with one,
  // the part goes straight into a shared buffer of its final size.
  if (fit.isEmpty()) {
    image = decoder.Decode(frame.jpeg, source, divisor, *buffers);
    decodedAt = ThreadCpuNs();
    if (!image.isNull() && part.size() != decoded)
      image = image.copy(part);
  } else {
    image = buffers->Acquire(fit);
    if (!decoder.DecodeFitted(frame.jpeg, source, divisor, part, image))
      image = {};
    decodedAt = ThreadCpuNs();
  }
  if (image.isNull())
    return;
  // Only successful decodes reach both totals, so their quotient is the mean time of a frame.
  // Drawing and presenting are left out.
  decodeNs_ += std::uint64_t(decodedAt - began);
  ++decoded_;
  // Drawn once into the decoded image, so every surface shows the same overlay. The callback gets
  // this image's size, not the source's, and the painter ends before the image is presented.
  if (draw) {
    QPainter painter(&image);
    draw(&painter, image.width(), image.height(), user);
  }
  for (const auto& surface : surfaces)
    surface->Present(image, source);
}

// Every event goes to the SDK connection while there is a handle, but only active alarms are
// raised as device events. Channel 0 stands for the device itself, which then gives its own
// GlobalID.
void DevsimDevice::OnEvent(const Event& event) {
  if (const long handle = handle_)
    SdkConnections::Deliver(handle, event);
  if (!event::IsAlarm(event.code) || !event.active)
    return; // a cleared alarm raises nothing
  const unsigned long user =
      event.channel ? ChannelGlobalId(&owner_, event.channel) : owner_.GetGlobalID();
  RaiseDeviceEvent(this, long(event.code), user);
}

// A failed link ends the login: streams are forgotten, the handle is withdrawn and one event goes
// out for the device. Other states keep the handle, since the session may reconnect, and are
// reported for each open channel.
void DevsimDevice::OnLink(DevsimLink state) {
  switch (state) {
  case DevsimLink::Failed:
    linkUp_ = false;
    TakeChannelsAwaitingLink(); // the login thread logs in again and the windows follow
    ForgetStreams();
    // Set before the event is raised, so its receiver finds the reason in place.
    lastError_ = FromSessionError(session_->GetLastError()); // -2 refused, -3 unreachable
    PublishHandle(false);
    RaiseDeviceEvent(this, MSG_LINK_FAILED, owner_.GetGlobalID());
    return;
  case DevsimLink::Ok:
    linkUp_ = true;
    owner_.SetLoginHandle(handle_);
    break;
  default: linkUp_ = false; break;
  }
  const long code = state == DevsimLink::Ok           ? MSG_LINK_OK
                    : state == DevsimLink::Connecting ? MSG_LINK_CONNECTING
                                                      : MSG_LINK_RECONNECT;
  std::vector<long> channels = OpenChannels();
  // Channels whose start was refused for want of a link are not open, so OpenChannels does not
  // list them; they hear only of the link's return.
  if (state == DevsimLink::Ok)
    std::ranges::copy(TakeChannelsAwaitingLink(), std::back_inserter(channels));
  for (long channel : channels)
    RaiseDeviceEvent(this, code, ChannelGlobalId(&owner_, channel));
}
