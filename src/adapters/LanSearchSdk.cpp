/*
 * Serves two kinds of search. The A5 and A6 calls block their caller and copy the matching records
 * back to back into its buffer. The A3 calls share one process-wide state: the callback of a
 * SearchRunner files new cameras there under a mutex, and the count and index calls read them. The
 * list outlives a stop and is emptied by the next start or by cleanup.
 */
#include "adapters/LanSearchSdk.h"

#include "adapters/DevsimDevice.h"
#include "adapters/SearchRunner.h"

#include <QStringList>

#include <cstring>
#include <mutex>
#include <vector>

using namespace devsim;

namespace {

constexpr int kIpcRepeatMs = 1000;

struct IpcSearch {
  std::mutex mutex;
  bool started = false;
  std::vector<QByteArray> records; // in the order found
  QStringList macs;
  SearchRunner runner;
};

IpcSearch& Ipc() {
  static IpcSearch state;
  return state;
}

// The records of one search of a method, each of recordSize bytes, into the caller's buffer.
int SearchInto(SearchMethod method, int recordSize, char* buffer, int bufferSize, int* length,
               int waitMs) {
  if (length)
    *length = 0;
  // Room for one record is checked up front because the callback below copies first and tests for
  // more room afterwards.
  if (!buffer || bufferSize < recordSize || !length)
    return 0;
  int written = 0;
  DevsimDevice::Search(
      SearchProbe{method, {}}, std::max(0, waitMs), [&](const SearchAnswer& answer) {
        if (answer.record.size() == recordSize) {
          std::memcpy(buffer + written, answer.record.constData(), size_t(recordSize));
          written += recordSize;
        }
        // Goes on only while another whole record fits: with 156-byte records and a 400-byte
        // buffer, 312 bytes are written after two, and 468 would not fit.
        return written + recordSize <= bufferSize;
      });
  *length = written;
  return written > 0 ? 1 : 0;
}

} // namespace

int IP_NET_DVR_Init() {
  IpcSearch& s = Ipc();
  std::lock_guard lock(s.mutex);
  s.started = true;
  return 0;
}

int IP_NET_DVR_Cleanup() {
  IpcSearch& s = Ipc();
  // Called without the mutex, which the search callback takes: a Stop that waits for a running
  // callback would deadlock if it were held.
  s.runner.Stop();
  std::lock_guard lock(s.mutex);
  s.started = false;
  s.records.clear();
  s.macs.clear();
  return 0;
}

int IP_NET_DVR_StartSearchIPC() {
  IpcSearch& s = Ipc();
  {
    std::lock_guard lock(s.mutex);
    if (!s.started)
      return DevsimError::Failed;
  }
  s.runner.Stop();
  {
    std::lock_guard lock(s.mutex);
    s.records.clear();
    s.macs.clear();
  }
  const bool running = s.runner.Start(
      SearchProbe{SearchMethod::A3, {}}, 0, kIpcRepeatMs, [&s](const SearchAnswer& answer) {
        std::lock_guard lock(s.mutex);
        // A camera that gives no MAC is told apart by its whole record in hex.
        const QString mac = answer.info.mac.isEmpty() ? QString::fromLatin1(answer.record.toHex())
                                                      : answer.info.mac;
        if (!s.macs.contains(mac)) {
          s.macs << mac;
          s.records.push_back(answer.record);
        }
      });
  return running ? 0 : DevsimError::Failed;
}

int IP_NET_DVR_StopSearchIPC() {
  Ipc().runner.Stop();
  return 0;
}

int IP_NET_DVR_GetSearchIPCCount() {
  IpcSearch& s = Ipc();
  std::lock_guard lock(s.mutex);
  return int(s.records.size());
}

int IP_NET_DVR_GetIPCInfo(int index, IPC_SEARCH_INFO* info) {
  IpcSearch& s = Ipc();
  std::lock_guard lock(s.mutex);
  // The callback stores records of every size, so the size is checked before the fixed-size copy.
  if (!info || index < 0 || index >= int(s.records.size()) ||
      s.records[size_t(index)].size() != qsizetype(sizeof(IPC_SEARCH_INFO)))
    return DevsimError::Failed;
  std::memcpy(info, s.records[size_t(index)].constData(), sizeof(IPC_SEARCH_INFO));
  // The texts end within their fields, whatever the device sent.
  info->mac[sizeof info->mac - 1] = '\0';
  info->ip[sizeof info->ip - 1] = '\0';
  return 0;
}

int ZLNET_SearchDevice(char* buffer, int bufferSize, int* length, int waitMs, int) {
  return SearchInto(SearchMethod::A5, ZLNET_RECORD_SIZE, buffer, bufferSize, length, waitMs);
}

int NETSDK_SearchDevice(char* buffer, int bufferSize, int* length, int waitMs) {
  return SearchInto(SearchMethod::A6, NETSDK_RECORD_SIZE, buffer, bufferSize, length, waitMs);
}
