#pragma once
// The LAN search engines of the search pages (device management's and the wizard's), apart from
// the pages: the own SDK's search, ONVIF discovery with its queue and worker, and the one-shot A5
// and A6 searches. Each turns what
// it receives into a SearchDeviceInfo and hands it to the sink, on the engine's own thread; the
// page moves it to the user-interface thread. No engine shows a message: refused packets are
// traced and dropped.
//
// Shutdown (also the destructor) stops the SDK searches, wakes the ONVIF worker and joins every
// thread; after it the sink is never called again.

#include "devadmin/SearchDeviceInfo.h"
#include "platform/TimerHost.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The methods of a search page's combo: item text, the engines it starts and the kind filter.
enum SearchEngine {
  kEngineOwnSdk = 1,
  kEngineOnvif = 2,
  kEngineIpc = 4,
  kEngineA5 = 8,
  kEngineA6 = 16
};
struct SEARCH_METHOD {
  int textId;
  int engines;
  int filter;
};
inline constexpr SEARCH_METHOD kSearchMethods[] = {
    {11155, kEngineOwnSdk | kEngineOnvif, 0}, {11236, kEngineOwnSdk, kSearchKindVezidivu},
    {11237, kEngineOwnSdk, kSearchKindDvr},   {11238, kEngineIpc, kSearchKindA3},
    {11239, kEngineOnvif, kSearchKindOnvif},  {11268, kEngineA5, kSearchKindA5},
    {11269, kEngineA6, kSearchKindA6},
};
// The method of a combo index; a index out of range is held to the nearest.
const SEARCH_METHOD& SearchMethodAt(int index);

class CLanSearchEngines {
public:
  using Sink = std::function<void(const SearchDeviceInfo& record, const SearchRowExtra& extra)>;

  // onvifLogin: the user name the ONVIF worker tries on every camera, as name and password.
  CLanSearchEngines(Sink sink, QString onvifLogin);
  ~CLanSearchEngines();
  CLanSearchEngines(const CLanSearchEngines&) = delete;
  CLanSearchEngines& operator=(const CLanSearchEngines&) = delete;

  void StartOwnSdk();
  void StopOwnSdk();
  void StartOnvif();
  void ClearOnvifQueue();
  // Start the one-shot vendor searches in a thread of their own (a running one ends first).
  void StartA5();
  void StartA6();
  // The IP-camera search runs in its library from SetIpcSearch(true) to SetIpcSearch(false),
  // shared by every page that searches; switching it on starts it over where no other page
  // shares it. PollIpcSearch hands the cameras found since the last poll to the sink, on the
  // caller's thread.
  // The poller, when given, gets its timer kIpcPollTimer every kIpcPollMs while the search is on.
  static constexpr UINT_PTR kIpcPollTimer = 2024;
  static constexpr UINT kIpcPollMs = 1000;
  void SetIpcSearch(bool on, TimerHost* poller = nullptr);
  bool IpcRunning() const { return ipcOn_; }
  void PollIpcSearch();
  // Stops the own-SDK search and refuses later packets.
  void Close();
  void Shutdown();

  // One own-SDK packet (at least its 108 bytes readable): 0 when it was used, 1 when refused.
  int TakePacket(const void* packet);
  // One ONVIF discovery answer, queued for the worker unless its address is queued already.
  void TakeOnvifAnswer(const char* scopes, const char* xaddrs);
  size_t QueuedOnvifEntries();
  // Packets refused as malformed so far.
  int RefusedPackets() const { return refused_; }

  static int SearchPacketCallback(void* packet, void* value, void* page);
  static void OnvifFoundCallback(void* text, const char* scopes, const char* addresses, void* text2,
                                 void* page);

private:
  // A one-shot search thread with its own stop flag.
  struct OneShot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void SwitchIpcSearch(bool on);
  void OnvifProbeWorker();
  void A5SearchThread(const std::atomic<bool>& cancel);
  void A6SearchThread(const std::atomic<bool>& cancel);
  void ProbeOnvifEntry(ONVIF_FOUND_ENTRY entry);
  void StartOneShot(OneShot& slot, const char* name,
                    std::function<void(const std::atomic<bool>&)> body);
  static void EndOneShot(OneShot& slot);

  Sink sink_;
  QByteArray onvifLogin_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closing_{false};
  std::atomic<int> refused_{0};
  int ipcTaken_ = 0; // the IP-camera search's cameras handed on so far
  bool ipcOn_ = false;
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<std::unique_ptr<ONVIF_FOUND_ENTRY>> queue_;
  std::thread onvifWorker_;
  std::mutex oneShotMutex_;
  OneShot a5_;
  OneShot a6_;
};

// Gathers the whole records of a vendor search that waits waitMs, in short rounds so that cancel
// ends it soon; each record once, at most bufferSize bytes. search is the library's call.
QByteArray GatherSearchRecords(const std::function<int(char*, int, int*, int)>& search,
                               int recordSize, int bufferSize, int waitMs,
                               const std::atomic<bool>& cancel);
