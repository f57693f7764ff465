/*
 * Runs several kinds of device search side by side and hands each device found to one sink.
 * Own-SDK packets are passed on from the library's callback, while ONVIF answers are queued and
 * probed by a worker thread. The IP-camera search is polled by a timer, and A5 and A6 searches run
 * on short-lived threads, so the sink must cope with calls from different threads. stop_ and
 * closing_ turn late results away; Shutdown raises both, ends the searches and joins the threads.
 */
#include "devadmin/LanSearchEngines.h"

#include "adapters/LanSearchSdk.h"
#include "adapters/OnvifSdk.h"
#include "adapters/ZelkSearch.h"
#include "devadmin/SearchRecordParser.h"
#include "foundation/DebugTrace.h"
#include "platform/Thread.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr int kA5BufferBytes = 15600;
constexpr int kA5WaitMs = 1000;
constexpr int kA6BufferBytes = 14400;
constexpr int kA6WaitMs = 5000;
// The length of one search call at most; cancelling is noticed between calls, so this bounds how
// long a cancelled search goes on if the library keeps to its wait.
constexpr int kRoundMs = 200;
constexpr int kMaxOnvifChannels = 32;
constexpr int kOnvifDataPort = 554;
constexpr size_t kMaxQueuedOnvif = 256;

} // namespace

// Asks the library again and again until the time is up, and keeps each distinct record once,
// compared byte for byte. bufferSize limits both one answer and the total: with 100-byte records
// and 250 bytes, two are kept. recordSize must be positive, since the loops step by it.
QByteArray GatherSearchRecords(const std::function<int(char*, int, int*, int)>& search,
                               int recordSize, int bufferSize, int waitMs,
                               const std::atomic<bool>& cancel) {
  QByteArray gathered;
  QByteArray round(bufferSize, '\0');
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started)
        .count();
  };
  while (!cancel && elapsed() < waitMs && gathered.size() + recordSize <= bufferSize) {
    int length = 0;
    round.fill('\0');
    const long long before = elapsed();
    // The last round gets only the time that is left: 900 ms into a 1000 ms search it waits 100
    // ms. At least 1 ms is asked for, as the clock may have moved on since the loop's test.
    const int wait = std::max(1, int(std::min<long long>(kRoundMs, waitMs - before)));
    if (!search(round.data(), bufferSize, &length, wait)) {
      // A library that fails at once is not asked again before the round is over.
      if (elapsed() - before < wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait - (elapsed() - before)));
      continue;
    }
    // The reported length steers the reads below, so it is held within the buffer. An incomplete
    // record at the end is dropped.
    length = std::clamp(length, 0, bufferSize);
    for (int at = 0; at + recordSize <= length; at += recordSize) {
      const QByteArray record = round.mid(at, recordSize);
      bool known = false;
      for (int i = 0; i < gathered.size() && !known; i += recordSize)
        known = gathered.mid(i, recordSize) == record;
      if (!known && gathered.size() + recordSize <= bufferSize)
        gathered += record;
    }
  }
  return gathered;
}

// An index outside the table is pulled to its nearest end: -1 gives the first method.
const SEARCH_METHOD& SearchMethodAt(int index) {
  return kSearchMethods[std::clamp(index, 0, int(std::size(kSearchMethods)) - 1)];
}

namespace {
// The library's IP-camera search is one for the process: the pages that search share it, and
// only the last one to stop ends it.
std::mutex ipcUsersLock;
// Counts the objects whose ipcOn_ is true; both change together under ipcUsersLock.
int ipcUsers = 0;
} // namespace

// The timer is stopped before the search ends and started after it has begun, so no poll is due
// while this page has no search. Without a poller only the search is switched.
void CLanSearchEngines::SetIpcSearch(bool on, TimerHost* poller) {
  if (poller && !on)
    poller->KillTimer(kIpcPollTimer);
  SwitchIpcSearch(on);
  if (poller && on)
    poller->SetTimer(kIpcPollTimer, kIpcPollMs);
}

// Switching on again while alone takes the count from 1 to 0 and back, which restarts the
// library's search. With a second user the search is left running and only this page's position
// goes back to 0. Switching off with two users lowers the count to 1 and stops nothing.
void CLanSearchEngines::SwitchIpcSearch(bool on) {
  std::lock_guard lock(ipcUsersLock);
  if (on)
    ipcTaken_ = 0; // a new search lists every camera found, also those found for another page
  if (ipcOn_ && (!on || ipcUsers == 1)) {
    ipcOn_ = false; // off, or alone: start it over
    if (--ipcUsers == 0)
      IP_NET_DVR_StopSearchIPC();
  }
  if (!on || ipcOn_)
    return;
  if (ipcUsers == 0)
    IP_NET_DVR_StartSearchIPC();
  ++ipcUsers;
  ipcOn_ = true;
}

// ipcTaken_ is the index of the next entry to read. With 3 taken and a count of 5, entries 3 and 4
// are read and the position becomes 5. An entry that cannot be read is passed over and not tried
// again.
void CLanSearchEngines::PollIpcSearch() {
  const int count = IP_NET_DVR_GetSearchIPCCount();
  for (int i = ipcTaken_; i < count; ++i) {
    IPC_SEARCH_INFO info{};
    if (IP_NET_DVR_GetIPCInfo(i, &info) == 0)
      sink_(ParseIpcInfo(info), SearchRowExtra{});
  }
  ipcTaken_ = std::max(ipcTaken_, count);
}

CLanSearchEngines::CLanSearchEngines(Sink sink, QString onvifLogin)
    : sink_(std::move(sink)), onvifLogin_(onvifLogin.toUtf8()) {
  // Started in the body, when all members are initialised, because the worker uses the queue, the
  // login and the sink.
  onvifWorker_ = StartProgramThread("search-onvif", [this] { OnvifProbeWorker(); });
}

CLanSearchEngines::~CLanSearchEngines() { Shutdown(); }

void CLanSearchEngines::StartOwnSdk() {
  ZELK_SearchServerEx(&CLanSearchEngines::SearchPacketCallback, this);
}

// Only this page's search: another page's search runs on.
void CLanSearchEngines::StopOwnSdk() { ZELK_SearchServerEx(nullptr, this); }

// The object itself is the last argument, which comes back to OnvifFoundCallback as its page;
// Shutdown passes it with null callbacks to end the search.
void CLanSearchEngines::StartOnvif() {
  ZELK_SearchDevice(&CLanSearchEngines::OnvifFoundCallback, nullptr, nullptr, nullptr, this);
}

// Drops only the answers still waiting; an entry the worker has already taken is probed to its
// end.
void CLanSearchEngines::ClearOnvifQueue() {
  std::lock_guard lock(queueMutex_);
  queue_.clear();
}

size_t CLanSearchEngines::QueuedOnvifEntries() {
  std::lock_guard lock(queueMutex_);
  return queue_.size();
}

// Ends the own-SDK search without waiting for any thread; joining them is left to Shutdown.
void CLanSearchEngines::Close() {
  StopOwnSdk();
  closing_ = true;
}

// The flags go up first, so that callbacks and StartOneShot turn away new work while the rest is
// ended. The destructor calls this as well; a repeated call finds no thread left to join.
void CLanSearchEngines::Shutdown() {
  stop_ = true;
  closing_ = true;
  StopOwnSdk();
  SetIpcSearch(false);
  ZELK_SearchDevice(nullptr, nullptr, nullptr, nullptr, this);
  {
    // stop_ is set without this mutex. Taking it before the signal ensures the worker is not
    // between testing the condition and falling asleep, where it would miss the wake-up and the
    // join would hang.
    std::lock_guard lock(queueMutex_);
    queueSignal_.notify_all();
  }
  if (onvifWorker_.joinable())
    onvifWorker_.join();
  std::lock_guard lock(oneShotMutex_);
  EndOneShot(a5_);
  EndOneShot(a6_);
}

int CLanSearchEngines::SearchPacketCallback(void* packet, void*, void* page) {
  if (!packet || !page)
    return 1;
  return static_cast<CLanSearchEngines*>(page)->TakePacket(packet);
}

// The packet must be kSearchPacketBytes long, as that many bytes are copied from it. The result is
// 0 only when a row reached the sink; refused_ counts just the packets that could not be parsed.
int CLanSearchEngines::TakePacket(const void* packet) {
  if (closing_) {
    DebugTrace(u"search packet after the search closed\n");
    stop_ = true;
    return 1;
  }
  SearchDeviceInfo record;
  SearchRowExtra extra;
  QString why;
  if (!ParseSearchPacket(QByteArray(static_cast<const char*>(packet), kSearchPacketBytes), &record,
                         &extra.entry.net, &why)) {
    DebugTrace(u" %s\n", why);
    ++refused_;
    return 1;
  }
  extra.kind = SearchRowExtra::Network;
  if (stop_)
    return 1;
  sink_(record, extra);
  return 0;
}

void CLanSearchEngines::OnvifFoundCallback(void*, const char* scopes, const char* addresses, void*,
                                           void* page) {
  if (!scopes || !addresses || !*scopes || !*addresses || !page) {
    DebugTrace(u"OnvifDevice Addrs Is Null\n");
    return;
  }
  static_cast<CLanSearchEngines*>(page)->TakeOnvifAnswer(scopes, addresses);
}

// Parsing happens before the lock is taken, so the worker is not held up by it.
void CLanSearchEngines::TakeOnvifAnswer(const char* scopes, const char* xaddrs) {
  auto entry = std::make_unique<ONVIF_FOUND_ENTRY>();
  if (!ParseOnvifAnswer(QByteArray(scopes), QByteArray(xaddrs), entry.get())) {
    DebugTrace(u"OnvifDevice Addrs Is Null\n");
    return;
  }
  std::lock_guard lock(queueMutex_);
  // An answer is a repeat if a waiting entry's service address contains its address text. Entries
  // already taken by the worker are not compared, so a camera that answers again later is queued
  // again.
  for (const auto& queued : queue_)
    if (std::strstr(queued->serviceAddress, xaddrs))
      return;
  if (queue_.size() >= kMaxQueuedOnvif || stop_)
    return;
  queue_.push_back(std::move(entry));
  queueSignal_.notify_one();
}

void CLanSearchEngines::OnvifProbeWorker() {
  while (!stop_) {
    std::unique_ptr<ONVIF_FOUND_ENTRY> entry;
    {
      std::unique_lock lock(queueMutex_);
      queueSignal_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_)
        return;
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    // Probed outside the lock, so that a slow camera does not keep new answers from being queued.
    ProbeOnvifEntry(*entry);
  }
}

// Completes an answer by asking the camera itself. One that cannot be opened still gets its row,
// with one channel and an all-zero MAC. The entry is a copy of its own because its network fields
// are filled in here.
void CLanSearchEngines::ProbeOnvifEntry(ONVIF_FOUND_ENTRY entry) {
  SearchDeviceInfo record;
  record.kind = kSearchKindOnvif;
  record.name = FieldText(entry.net.name, sizeof entry.net.name);
  long handle = 0;
  const bool opened = ZELK_OpenOnvifDevice(entry.serviceAddress, onvifLogin_.constData(),
                                           onvifLogin_.constData(), &handle) == 0;
  record.channels = 1;
  std::memset(entry.net.mac, 0, sizeof entry.net.mac);
  if (opened) {
    Onvif_DeviceIO io;
    DeviceInformation info;
    ZELK_OnvifGetDeviceIO(handle, &io);
    if (ZELK_OnvifGetDeviceInfo(handle, &info) == 0 && info.MacAddress) {
      // strnlen keeps the read within 64 bytes if the text has no terminator.
      record.mac =
          ParseMacText(QString::fromUtf8(info.MacAddress, qsizetype(strnlen(info.MacAddress, 64))));
      std::memcpy(entry.net.mac, record.mac.data(), sizeof entry.net.mac);
    }
    // Counts outside 1 to 32 are taken as unusable: 0 and 33 both give 1, while 32 stays.
    record.channels =
        io.VideoSources > kMaxOnvifChannels || io.VideoSources < 1 ? 1 : io.VideoSources;
  }
  QString host;
  int port = 0;
  OnvifServiceHostPort(FieldText(entry.serviceAddress, sizeof entry.serviceAddress), &host, &port);
  record.ip = host;
  record.webPort = std::uint32_t(port);
  // The row shows, stores and codes the port the camera streams on: the camera tells it for its
  // web port; one that does not answer keeps the usual one.
  QString located;
  std::uint16_t dataPort = 0;
  // The port told by the camera counts only if it is neither 0 nor the web port. With web port 80,
  // an answer of 8554 is used and an answer of 80 gives 554.
  const bool found = LocateOnvifCamera(FieldText(entry.serviceAddress, sizeof entry.serviceAddress),
                                       port, &located, &dataPort) &&
                     dataPort != 0 && int(dataPort) != port;
  record.dataPort = found ? dataPort : kOnvifDataPort;
  entry.net.ip = ::inet_addr(host.toUtf8().constData());
  entry.net.webPort = std::uint32_t(port);
  SearchRowExtra extra;
  extra.kind = SearchRowExtra::Onvif;
  extra.entry = entry;
  // Tested again because the calls above can take long enough for a shutdown to begin meanwhile.
  if (!stop_)
    sink_(record, extra);
  if (opened)
    ZELK_OnvifRelease(handle);
}

// A search still running in the slot is cancelled and joined first, so a slot has one thread at
// most. Testing stop_ under the same mutex that Shutdown takes for its final joins means no thread
// is started behind them.
void CLanSearchEngines::StartOneShot(OneShot& slot, const char* name,
                                     std::function<void(const std::atomic<bool>&)> body) {
  std::lock_guard lock(oneShotMutex_);
  EndOneShot(slot);
  if (stop_)
    return;
  // Each run gets a flag of its own, shared with the thread's closure, so it lives as long as the
  // thread and cancelling an old run cannot touch a new one.
  slot.cancel = std::make_shared<std::atomic<bool>>(false);
  slot.thread =
      StartProgramThread(name, [cancel = slot.cancel, body = std::move(body)] { body(*cancel); });
}

// The caller holds oneShotMutex_. The flag must be raised before the join, or the join would last
// for the whole search time.
void CLanSearchEngines::EndOneShot(OneShot& slot) {
  if (slot.cancel)
    *slot.cancel = true;
  if (slot.thread.joinable())
    slot.thread.join();
}

void CLanSearchEngines::StartA5() {
  StartOneShot(a5_, "search-a5",
               [this](const std::atomic<bool>& cancel) { A5SearchThread(cancel); });
}

void CLanSearchEngines::StartA6() {
  StartOneShot(a6_, "search-a6",
               [this](const std::atomic<bool>& cancel) { A6SearchThread(cancel); });
}

// Rows appear only once gathering has ended, not one by one. The flags are tested per record, so
// what a cancelled search had gathered is dropped.
void CLanSearchEngines::A5SearchThread(const std::atomic<bool>& cancel) {
  const QByteArray bytes =
      GatherSearchRecords([](char* b, int size, int* length,
                             int wait) { return ZLNET_SearchDevice(b, size, length, wait, 0); },
                          ZLNET_RECORD_SIZE, kA5BufferBytes, kA5WaitMs, cancel);
  for (const SearchDeviceInfo& record : ParseA5Records(bytes))
    if (!cancel && !stop_)
      sink_(record, SearchRowExtra{});
}

// Works as A5SearchThread does, but for up to five seconds, which is 25 rounds if each uses its
// full 200 ms.
void CLanSearchEngines::A6SearchThread(const std::atomic<bool>& cancel) {
  const QByteArray bytes = GatherSearchRecords(NETSDK_SearchDevice, NETSDK_RECORD_SIZE,
                                               kA6BufferBytes, kA6WaitMs, cancel);
  for (const SearchDeviceInfo& record : ParseA6Records(bytes))
    if (!cancel && !stop_)
      sink_(record, SearchRowExtra{});
}
