#pragma once
// What the benchmarks of simulated devices share: the devsim program with its devices and the
// process's CPU time.

#include "BenchRun.h"

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The devsim program with devices of type 64, on the CPUs given to it (those the client does not
// use); it ends with the benchmark.
class Simulator {
public:
  bool Start(int devices, int fps, QSize main, QString* error, int channelsPerDevice = 4,
             const std::vector<int>& cpus = {}) {
    QStringList args{"--control-port", "0", "--search-port", "-1"};
    for (int i = 0; i < devices; ++i)
      args << "--device"
           << QStringLiteral("type=64,address=127.0.1.%1,dataPort=0,httpPort=-1,channels=%2,"
                             "sub=352x288@%3,main=%4x%5@%3,audio=false")
                  .arg(i + 1)
                  .arg(channelsPerDevice)
                  .arg(fps)
                  .arg(main.width())
                  .arg(main.height());
    process_.setProgram(QStringLiteral(VZ_DEVSIM_PROGRAM));
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    BindChild(process_, cpus);
    process_.start();
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(10000)) {
      *error = QStringLiteral("devsim did not start");
      return false;
    }
    const QString banner = QString::fromUtf8(process_.readLine());
    const qsizetype at = banner.indexOf(QLatin1String("control port "));
    controlPort_ = at < 0 ? 0 : banner.mid(at + 13).section(QLatin1Char(','), 0, 0).toUShort();
    const QString list = Command(QStringLiteral("list"));
    for (const QString& row : list.mid(3).split(QStringLiteral("; "))) {
      const QString endpoint = row.section(QLatin1Char(' '), 3, 3);
      ports_.push_back(endpoint.section(QLatin1Char(':'), 1, 1).toUShort());
    }
    if (int(ports_.size()) != devices) {
      *error = QStringLiteral("devsim answered: ") + list;
      return false;
    }
    return true;
  }

  ~Simulator() {
    if (process_.state() == QProcess::NotRunning)
      return;
    Command(QStringLiteral("shutdown"));
    if (!process_.waitForFinished(5000))
      process_.kill();
    process_.waitForFinished(5000);
  }

  QString Command(const QString& line) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), controlPort_);
    if (!socket.waitForConnected(3000))
      return {};
    socket.write(line.toUtf8() + '\n');
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(3000))
      answer += socket.readAll();
    return QString::fromUtf8(answer).trimmed();
  }
  void CommandAll(const QString& verb) {
    for (int d = 0; d < int(ports_.size()); ++d)
      Command(verb + QLatin1Char(' ') + QString::number(d));
  }

  // A number of the "stats" answer of a device.
  std::uint64_t Stat(int device, const QString& key) {
    const QString answer = Command(QStringLiteral("stats %1").arg(device));
    const qsizetype at = answer.indexOf(QLatin1Char(' ') + key + QLatin1Char('='));
    return at < 0 ? 0
                  : answer.mid(at + key.size() + 2).section(QLatin1Char(' '), 0, 0).toULongLong();
  }

  std::uint16_t Port(int device) const { return ports_[size_t(device)]; }
  std::uint16_t ControlPort() const { return controlPort_; }

private:
  QProcess process_;
  std::uint16_t controlPort_ = 0;
  std::vector<std::uint16_t> ports_;
};
