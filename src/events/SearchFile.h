#pragma once
// TSearchFile searches the local recording disks for the record files of one kind (normal or
// alarm), filtered by device folder, channel and size, on a thread of its own, and hands every
// file found to a callback on that thread. The owner window is sent WM_SEARCH_FILE_BEGIN before
// and posted WM_SEARCH_FILE_END after the search, the search id as wParam.
//
// Below each disk: "TavmoFile/REAL/Normal/" or "TavmoFile/REAL/Alarm/", one folder a device
// ("<name>(<host>)"), the request's sub-folder, the files (SearchFileRules.h). A request of
// layout 1 reads this system's own recordings instead: device folders by name, then day and
// channel folders (ReadRecordingName), any file length but 0. Each searcher
// creates an empty log file "ZUD_LOG/<Y-m-d>/<YmdHMS>.txt" below the program folder.

#include "platform/WinTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Thread.h"

#include <dirent.h>

inline constexpr UINT WM_SEARCH_FILE_BEGIN = 1327;
inline constexpr UINT WM_SEARCH_FILE_END = 1328;

struct SearchFileRequest {
  int mode = 0;                   // 0 by device name, 1 by host, other: by folder form only
  QString filterText;             // the name or host sought; empty: no text filter
  int kind = 1;                   // 1 normal recordings, 2 alarm recordings; others find nothing
  int channel = 0;                // 0: all
  QString subFolder;              // below each device folder; may be empty
  std::array<QString, 64> drives; // the disks' folders (absolute); empty entries are skipped
  int exact = 1;                  // 1: the text equals the folder's part; 0: is contained in it
  int searchId = -1;
  HWND owner = nullptr; // none: no messages
  // 0: the folder form above; 1: this system's recordings, of the device folders named (none:
  // all) and the days from firstDay to lastDay (an invalid day leaves that end open).
  int layout = 0;
  QStringList deviceFolders;
  QDate firstDay, lastDay;
};

struct SearchFileResult {
  QString fileName;
  QString prefix; // the name before its channel part and the "_" before that
  QString filePath;
  int kind = 0;
  int reserved[2] = {0, 0};
  std::int64_t creationTime = 0; // seconds since the epoch
  std::int64_t lastWriteTime = 0;
  std::uint32_t length = 0; // low 32 bits
  int searchId = 0;
  std::int64_t size = 0; // the whole length
  // Layout 1: the device folder, the channel and the start the names give.
  QString deviceFolder;
  int channel = 0;
  QDateTime start;
};

// Called on the search thread; the result is valid during the call only.
using SearchFileCallback = void (*)(const SearchFileResult* result, void* user);

class TSearchFile {
public:
  TSearchFile();
  // Stops a running search and waits for its thread, so that no callback outlives the searcher.
  ~TSearchFile();
  TSearchFile(const TSearchFile&) = delete;
  TSearchFile& operator=(const TSearchFile&) = delete;

  void SetSearchCB(SearchFileCallback callback, void* user);
  // Copies the request and starts the search thread; -1 when a search runs or no thread starts.
  int DoSearch(const SearchFileRequest& request);
  // Asks a running search to end after the folder or file at hand; does not wait.
  void StopSearch();
  bool IsRunning() const { return running_.load(); }
  // Appends "[Y-m-d H:M:S] text\r\n" to the log; 0, or the system's error number.
  int WriteLogLine(const QByteArray& text);
  QString LogFilePath() const { return logFile_; }
  static QString LogRoot();

  // Walks one disk as the search thread does, for the named device folder only: the one whose
  // name, with every "_" turned into "-", equals deviceName.
  void SearchNamedDevice(const QString& disk, const QString& deviceName);

private:
  void CreateLogFile();
  void SearchThreadFunc();
  void SearchDisk(const QString& disk, const QString* onlyDevice);
  void SearchFiles(const std::string& folder);
  void SearchRecordings(const std::string& deviceFolder, const QString& deviceName);
  // Hands the file to the callback when it is a regular file and longer than minBytes.
  void Report(DIR* dir, const dirent* entry, const std::string& folder, std::int64_t minBytes,
              SearchFileResult& result);

  SearchFileCallback callback_ = nullptr;
  void* user_ = nullptr;
  std::atomic<int> stop_{0};
  SearchFileRequest request_;
  ProgramThread thread_;
  std::atomic<int> running_{0};
  QString logFolder_, logFile_;
};
