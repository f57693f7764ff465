/*
 * Takes log entries from any thread and writes them to the database on a thread of its own, so
 * that callers do not wait for the insert. Entries go from the writing methods through Queue into
 * a deque guarded by mutex_, and Run takes them out one at a time. Alarm records pass through a
 * second queue with its own mutex, thread and conditions, so neither queue holds up the other.
 * Entries may be queued before the consumers start; they wait until StartDiskSrvr is called.
 */
#include "users/LogServer.h"

#include "foundation/DbHelpers.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

TLogServer& TLogServer::Instance() {
  static TLogServer server;
  return server;
}

// Destroying a std::thread that is still joinable ends the program, so both consumers are joined
// first.
TLogServer::~TLogServer() { Stop(); }

void TLogServer::InitRecordPool() {
  std::lock_guard lock(mutex_);
  pool_.resize(kLogPoolSize);
}

int TLogServer::StartDiskSrvr() {
  std::lock_guard lock(mutex_);
  // A running consumer is left alone. After Stop the thread is no longer joinable, so a new call
  // clears the flags and starts both again.
  if (!thread_.joinable()) {
    stopping_ = false;
    {
      std::lock_guard alarmLock(alarmMutex_);
      alarmStopping_ = false;
    }
    thread_ = StartProgramThread("log server", [this] { Run(); });
    alarmThread_ = StartProgramThread("alarm log", [this] { AlarmLogProc(); });
  }
  return 1;
}

size_t TLogServer::PoolSize() {
  std::lock_guard lock(mutex_);
  return pool_.size();
}

void TLogServer::SetCurrentUser(const QString& userName, int userId) {
  std::lock_guard lock(mutex_);
  userName_ = userName.left(kLogUserNameMax);
  userId_ = userId;
}

// Tries three cuts in turn. With max 254, a detail of 300 whose last slash is at 280 keeps 20
// characters behind and 254 - 20 - 1 = 233 in front, 254 with the ellipsis. A cut that would leave
// fewer than 8 characters for the shortened part is passed over for the next.
QString FitLogDetail(const QString& detail, qsizetype max) {
  if (detail.size() <= max)
    return detail;
  const qsizetype reason = detail.endsWith(u')') ? detail.lastIndexOf(u" (") : -1;
  // A file's name (after the last slash) stays whole with the reason after it: the folders in
  // front of it give way.
  const qsizetype end = reason > 0 ? reason : detail.size();
  // Searches backwards from just before the reason, so a slash inside the reason is not taken for
  // the path's.
  const qsizetype name = end > 0 ? detail.lastIndexOf(u'/', end - 1) : -1;
  if (name > 0) {
    const qsizetype front = max - (detail.size() - name) - 1; // one for the ellipsis
    if (front >= 8)
      return detail.left(front) + QChar(0x2026) + detail.mid(name);
  }
  const qsizetype room = max - (detail.size() - reason) - 1;
  if (reason <= 0 || room < 8)
    return detail.left(max);
  // Two thirds of the room go to the start, the rest to the text just before the reason. For a
  // length of 300 with the reason at 270, room is 223: 148 in front, 75 behind, then the 30 of the
  // reason, 254 with the ellipsis.
  const qsizetype front = room * 2 / 3;
  return detail.left(front) + QChar(0x2026) + detail.mid(reason - (room - front), room - front) +
         detail.mid(reason);
}

int TLogServer::WriteLog(const QString& detail, int logType, int logSubType) {
  return Queue(detail, logType, logSubType, true);
}

int TLogServer::WriteUnownedLog(const QString& detail, int logType, int logSubType) {
  return Queue(detail, logType, logSubType, false);
}

int TLogServer::WriteLogAt(const QString& detail, int logType, int logSubType, bool ofUser,
                           const QDateTime& at) {
  return Queue(detail, logType, logSubType, ofUser, at);
}

int TLogServer::Queue(const QString& detail, int logType, int logSubType, bool ofUser,
                      const QDateTime& at) {
  // An invalid time, the default, means now; a given one is stored as local time.
  const QString time = (at.isValid() ? at.toLocalTime() : Clock::instance().now())
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  std::lock_guard lock(mutex_);
  Entry entry;
  // With the pool used up, a new record is simply made, so a burst is neither refused nor made to
  // wait.
  if (!pool_.empty()) {
    entry = std::move(pool_.front());
    pool_.pop_front();
  }
  entry.time = time;
  // The user is copied at queueing time, so a later change of user does not alter entries still
  // waiting.
  entry.userName = ofUser ? userName_ : QString();
  entry.userId = ofUser ? userId_ : 0;
  entry.type = logType;
  entry.subType = logSubType;
  entry.detail = FitLogDetail(detail);
  queue_.push_back(std::move(entry));
  wake_.notify_one();
  return 1;
}

// An empty queue is not enough, as the last entry may have been taken out but not yet inserted;
// writing_ covers that gap. Without a running consumer nothing would ever signal, so the state is
// returned at once.
bool TLogServer::Flush(int timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable())
    return queue_.empty();
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return queue_.empty() && !writing_; });
}

// The flags are set under the mutexes so that a consumer about to sleep cannot miss them. The
// locks are released before joining, because the consumers need them to empty their queues and
// leave.
void TLogServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  {
    std::lock_guard lock(alarmMutex_);
    alarmStopping_ = true;
    alarmWake_.notify_one();
  }
  if (thread_.joinable())
    thread_.join();
  if (alarmThread_.joinable())
    alarmThread_.join();
}

int TLogServer::WriteAlarmLog(const AlarmRecord& alarm) {
  std::lock_guard lock(alarmMutex_);
  // Takes a record out of the pool for the one that AlarmLogProc will put back, which keeps the
  // pool from growing with each alarm.
  if (!alarmPool_.empty())
    alarmPool_.pop_front();
  alarmQueue_.push_back(alarm);
  alarmWake_.notify_one();
  return 1;
}

bool TLogServer::FlushAlarms(int timeoutMs) {
  std::unique_lock lock(alarmMutex_);
  if (!alarmThread_.joinable())
    return alarmQueue_.empty();
  // The consumer moves a record while holding the lock, so an empty queue means done here and no
  // writing flag is needed.
  return alarmIdle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return alarmQueue_.empty(); });
}

void TLogServer::AlarmLogProc() {
  std::unique_lock lock(alarmMutex_);
  for (;;) {
    alarmWake_.wait(lock, [this] { return alarmStopping_ || !alarmQueue_.empty(); });
    // Waking with an empty queue can only mean stopping; records still queued are handled first.
    if (alarmQueue_.empty())
      return;
    alarmPool_.push_back(std::move(alarmQueue_.front()));
    alarmQueue_.pop_front();
    if (alarmQueue_.empty())
      alarmIdle_.notify_all();
  }
}

void TLogServer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      return; // stopping, and everything queued is written
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // Set before the lock is released, or Flush could see an empty queue and return during the
    // insert.
    writing_ = true;
    // The insert runs without the lock, so other threads can go on queueing while the database
    // works.
    lock.unlock();
    Insert(entry);
    lock.lock();
    writing_ = false;
    // Gives back a blank record for the one taken, so the pool ends larger only after more entries
    // were in flight than it held.
    pool_.push_back(Entry{});
    if (queue_.empty())
      idle_.notify_all();
  }
}

// The values are bound by position and must stay in the order of the column list.
void TLogServer::Insert(const Entry& entry) {
  ExecuteInsert(
      QStringLiteral("insert into [Log](OperationTime,UserName,LogType,LogSubType,"
                     "DETAIL,UserID) values(?,?,?,?,?,?)"),
      {entry.time, entry.userName, entry.type, entry.subType, entry.detail, entry.userId});
}
