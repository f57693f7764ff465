#include "foundation/SystemInfo.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <mutex>

BOOL GetFileVersionText(QString* out) {
  if (!out)
    return FALSE;
  *out = QString::asprintf("%d.%d.%d.%d", kFileVersion[0], kFileVersion[1], kFileVersion[2],
                           kFileVersion[3]);
  return TRUE;
}

void OrderLocalAddresses(const std::vector<InterfaceAddress>& all, std::vector<std::string>* out) {
  if (!out)
    return;
  for (const bool loopback : {false, true})
    for (const InterfaceAddress& a : all)
      if (a.up && a.loopback == loopback)
        out->push_back(a.address);
}

void GetLocalIpList(std::vector<std::string>* out) {
  ifaddrs* list = nullptr;
  if (!out || ::getifaddrs(&list) != 0)
    return;
  std::vector<InterfaceAddress> all;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
      continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
      all.push_back({text, (i->ifa_flags & IFF_UP) != 0, (i->ifa_flags & IFF_LOOPBACK) != 0});
  }
  ::freeifaddrs(list);
  OrderLocalAddresses(all, out);
}

int CpuUsageMeter::Sample(std::uint64_t processTime, std::uint64_t totalTime) {
  const auto process = std::int64_t(processTime - lastProcess_);
  const auto total = std::int64_t(totalTime - lastTotal_);
  lastProcess_ = processTime;
  lastTotal_ = totalTime;
  if (total <= 0)
    return 0;
  // Another process asked last time, or this one is gone: no share can be told.
  return int(std::clamp<std::int64_t>(100 * process / total, 0, 100));
}

namespace {

QList<QByteArray> readFields(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readLine().simplified().split(' ');
}

// All processor time of the machine, idle included, in clock ticks.
std::uint64_t machineTime() {
  const QList<QByteArray> fields = readFields("/proc/stat");
  if (fields.isEmpty() || fields[0] != "cpu")
    return 0;
  std::uint64_t sum = 0;
  // user nice system idle iowait irq softirq steal; the guest times are inside user and nice.
  for (qsizetype i = 1; i <= 8 && i < fields.size(); ++i)
    sum += fields[i].toULongLong();
  return sum;
}

// User plus kernel time of a process, in clock ticks; 0 for an unknown process.
std::uint64_t processTime(DWORD pid) {
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray line = f.readAll();
  // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
  const qsizetype end = line.lastIndexOf(')');
  if (end < 0)
    return 0;
  const QList<QByteArray> fields = line.mid(end + 2).simplified().split(' ');
  // From the state on: utime and stime are the 12th and 13th.
  return fields.size() > 12 ? fields[11].toULongLong() + fields[12].toULongLong() : 0;
}

} // namespace

int GetProcessCpuUsage(DWORD processId) {
  static std::mutex mutex;
  static CpuUsageMeter meter;
  const std::uint64_t process = processTime(processId);
  const std::uint64_t total = machineTime();
  std::lock_guard lock(mutex);
  return meter.Sample(process, total);
}
