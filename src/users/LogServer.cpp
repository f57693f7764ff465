#include "users/LogServer.h"

#include "foundation/DbHelpers.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

TLogServer& TLogServer::Instance() {
  static TLogServer server;
  return server;
}

TLogServer::~TLogServer() { Stop(); }

void TLogServer::InitRecordPool() {
  std::lock_guard lock(mutex_);
  pool_.resize(kLogPoolSize);
}

int TLogServer::StartDiskSrvr() {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = StartProgramThread("log server", [this] { Run(); });
  }
  return 1;
}

void TLogServer::SetCurrentUser(const QString& userName, int userId) {
  std::lock_guard lock(mutex_);
  userName_ = userName;
  userId_ = userId;
}

void TLogServer::WriteLog(const QString& detail, int logType, int logSubType) {
  const QString time = Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  std::lock_guard lock(mutex_);
  Entry entry;
  if (!pool_.empty()) {
    entry = std::move(pool_.front());
    pool_.pop_front();
  }
  entry.time = time;
  entry.userName = userName_;
  entry.userId = userId_;
  entry.type = logType;
  entry.subType = logSubType;
  entry.detail = detail.left(kLogDetailMax);
  queue_.push_back(std::move(entry));
  wake_.notify_one();
}

bool TLogServer::Flush(int timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable())
    return queue_.empty();
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [this] { return queue_.empty() && !writing_; });
}

void TLogServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable())
    thread_.join();
}

void TLogServer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      return; // stopping, and everything queued is written
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    Insert(entry);
    lock.lock();
    writing_ = false;
    if (pool_.size() < kLogPoolSize)
      pool_.push_back(Entry{});
    if (queue_.empty())
      idle_.notify_all();
  }
}

void TLogServer::Insert(const Entry& entry) {
  ExecuteInsert(
      QStringLiteral("insert into [Log](OperationTime,UserName,LogType,LogSubType,"
                     "DETAIL,UserID) values(?,?,?,?,?,?)"),
      {entry.time, entry.userName, entry.type, entry.subType, entry.detail, entry.userId});
}
