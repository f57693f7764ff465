#pragma once
// TLogServer: the operation log. WriteLog queues an entry and returns at once; one consumer
// thread inserts the entries into the Log table in the order they were queued. Flush waits, for
// a bounded time, until the queue is empty, so the exit entry is stored before the process ends.

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

inline constexpr int kLogDetailMax = 255;
inline constexpr int kLogPoolSize = 1024;

class TLogServer {
public:
  static TLogServer& Instance();
  TLogServer() = default;
  ~TLogServer();
  TLogServer(const TLogServer&) = delete;
  TLogServer& operator=(const TLogServer&) = delete;

  // The free pool of queue records (kLogPoolSize of them).
  void InitRecordPool();
  // Starts the consumer thread once; returns 1.
  int StartDiskSrvr();
  // Queues one entry: time now, the type and subtype, the current user, the detail cut to
  // kLogDetailMax characters. Never fails towards the caller.
  void WriteLog(const QString& detail, int logType, int logSubType);
  // The user written with every entry from now on.
  void SetCurrentUser(const QString& userName, int userId);
  // Waits until every queued entry was written, at most timeoutMs; true when the queue is empty.
  bool Flush(int timeoutMs);
  // Stops the consumer after the entries already queued.
  void Stop();

private:
  struct Entry {
    QString time;
    QString userName;
    int userId = 0;
    int type = 0;
    int subType = 0;
    QString detail;
  };
  void Run();
  static void Insert(const Entry& entry);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Entry> queue_;
  std::deque<Entry> pool_;
  bool writing_ = false;
  bool stopping_ = false;
  QString userName_;
  int userId_ = 0;
  std::thread thread_;
};
