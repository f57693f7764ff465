#pragma once
// A load on the program that only some of its threads feel: the threads of a name are moved onto
// one CPU of the test's own at the idle policy, where busy threads of the test run, so they get
// almost none of it and fall behind while the program's other threads run as before. Put back by
// Release, or when the object goes. Changing another process's threads needs root.

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

class StarvedThreads {
public:
  StarvedThreads(qint64 pid, const QByteArray& name) {
    cpu_set_t mine;
    CPU_ZERO(&one_);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
      return;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
      if (CPU_ISSET(cpu, &mine)) {
        CPU_SET(cpu, &one_);
        break;
      }
    // An idle-policy thread gets a share of the CPU by weight: 3 for its 1024 of one busy thread at
    // the default niceness. Raised, a few busy threads leave it so little that no machine is fast
    // enough to keep up with a device's frames on it.
    for (int i = 0; i < 4; ++i)
      busy_.emplace_back([this] {
        sched_setaffinity(0, sizeof one_, &one_);
        setpriority(PRIO_PROCESS, ::gettid(), kBusyNice);
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile comm(tasks + '/' + tid + "/comm");
      if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
        continue;
      Starved t{pid_t(tid.toInt()), {}};
      const sched_param idle{};
      if (sched_getaffinity(t.tid, sizeof t.cpus, &t.cpus) != 0)
        continue; // gone
      threads_.push_back(t);
      ok_ = ok_ && sched_setaffinity(t.tid, sizeof one_, &one_) == 0 &&
            sched_setscheduler(t.tid, SCHED_IDLE, &idle) == 0;
    }
    ok_ = ok_ && !threads_.empty();
  }
  ~StarvedThreads() { Release(); }
  StarvedThreads(const StarvedThreads&) = delete;
  StarvedThreads& operator=(const StarvedThreads&) = delete;

  // Whether every thread of the name (at least one) is starved.
  bool Ok() const { return ok_; }
  // Ends the load and gives the threads their CPUs and policy back; false when one kept them.
  bool Release() {
    stop_ = true;
    for (std::thread& busy : busy_)
      busy.join();
    busy_.clear();
    bool back = true;
    const sched_param normal{};
    for (const Starved& t : threads_) {
      const bool done = sched_setscheduler(t.tid, SCHED_OTHER, &normal) == 0 &&
                        sched_setaffinity(t.tid, sizeof t.cpus, &t.cpus) == 0;
      back = back && (done || errno == ESRCH);
    }
    threads_.clear();
    return back;
  }

private:
  static constexpr int kBusyNice = -10;
  struct Starved {
    pid_t tid;
    cpu_set_t cpus; // as they were
  };
  cpu_set_t one_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> busy_;
  std::vector<Starved> threads_;
  bool ok_ = true;
};
