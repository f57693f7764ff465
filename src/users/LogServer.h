#pragma once
// TLogServer: the operation log. WriteLog queues an entry and returns at once; one consumer
// thread inserts the entries into the Log table in the order they were queued. Flush waits, for
// a bounded time, until the queue is empty, so the exit entry is stored before the process ends.
// Records come from a free pool that only grows, to the most entries in flight at once.
//
// Beside it stands the alarm-log queue, which takes whole alarm records and whose consumer only
// hands them back to their pool: the alarm rows themselves are written by the alarm handling.

#include <QDateTime>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

inline constexpr int kLogDetailMax = 254;
inline constexpr int kLogUserNameMax = 63;
inline constexpr int kLogPoolSize = 1024;

// The detail as it fits in max characters. A file's name (what follows the last slash) and a
// "(reason)" at the end stay whole: the folders before the name give way, marked by an ellipsis,
// so that the detail's start and the name stay. Else a reason stays whole and what stands
// before it gives way in its middle; any other detail is cut at its end.
QString FitLogDetail(const QString& detail, qsizetype max = kLogDetailMax);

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
  // Queues one entry: time now, the type and subtype, the current user, the detail fitted to
  // kLogDetailMax characters. Returns 1: the entry is queued.
  int WriteLog(const QString& detail, int logType, int logSubType);
  // The same under no user (id 0, no name): an event of an object the user is not given, which
  // only administrators list.
  int WriteUnownedLog(const QString& detail, int logType, int logSubType);
  // An entry of an event that happened at a time of its own (a run that ended without saying so):
  // under the current user (ofUser) or none.
  int WriteLogAt(const QString& detail, int logType, int logSubType, bool ofUser,
                 const QDateTime& at);
  // The user written with every entry from now on.
  void SetCurrentUser(const QString& userName, int userId);
  // Waits until every queued entry was written, at most timeoutMs; true when the queue is empty.
  bool Flush(int timeoutMs);
  // Stops the consumers after the entries already queued.
  void Stop();
  int StopDiskSrvr() {
    Stop();
    return 1;
  }
  size_t PoolSize();

  // One alarm as the alarm handling knows it.
  struct AlarmRecord {
    QString time;
    int alarmType = 0;
    QString userName;
    QString detail;
    int userId = 0;
  };
  // Queues a copy of the alarm; returns 1.
  int WriteAlarmLog(const AlarmRecord& alarm);
  // Waits until the alarm queue is empty, at most timeoutMs.
  bool FlushAlarms(int timeoutMs);

private:
  struct Entry {
    QString time;
    QString userName;
    int userId = 0;
    int type = 0;
    int subType = 0;
    QString detail;
  };
  int Queue(const QString& detail, int logType, int logSubType, bool ofUser,
            const QDateTime& at = {});
  void Run();
  void AlarmLogProc();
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

  std::mutex alarmMutex_;
  std::condition_variable alarmWake_;
  std::condition_variable alarmIdle_;
  std::deque<AlarmRecord> alarmQueue_;
  std::deque<AlarmRecord> alarmPool_;
  bool alarmStopping_ = false;
  std::thread alarmThread_;
};
