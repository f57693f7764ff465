#pragma once
// The device simulator serving the demonstration devices of "--demo", for whole-program runs.

#include "shell/DemoDevices.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QString>
#include <QTcpServer>

// A loopback port free at the moment, for the simulator's control port; 0 when none is.
inline quint16 FreePort() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The simulator serving the demonstration devices.
class DemoSimulator {
public:
  // A control port or search port of -1 opens none; with a search port it answers LAN searches.
  explicit DemoSimulator(int controlPort = -1, int searchPort = -1) : controlPort_(controlPort) {
    QStringList arguments{"--control-port", QString::number(controlPort), "--search-port",
                          QString::number(searchPort)};
    for (const DemoDevice& d : kDemoDevices)
      arguments << "--device"
                << QString("type=%1,name=%2,address=%3,dataPort=%4,httpPort=-1")
                       .arg(kDemoDeviceType)
                       .arg(d.name, d.address)
                       .arg(kDemoDataPort);
    process_.start(VZ_DEVSIM_PROGRAM, arguments);
  }
  ~DemoSimulator() {
    process_.terminate();
    if (!process_.waitForFinished(5000))
      process_.kill();
    process_.waitForFinished();
  }
  // Waits until every device listens.
  bool Serving() {
    return WaitUntil(
               [&] {
                 output_ += QString::fromUtf8(process_.readAllStandardError());
                 return output_.count(" type 64 on ") == int(std::size(kDemoDevices)) ||
                        process_.state() == QProcess::NotRunning;
               },
               20000) &&
           process_.state() == QProcess::Running;
  }
  QString Output() const { return output_; }
  // One command through "devsim --send", as an operator gives it; the answer.
  QString Send(const QString& command) const {
    QProcess send;
    send.start(VZ_DEVSIM_PROGRAM,
               {"--control-port", QString::number(controlPort_), "--send", command});
    send.waitForFinished(10000);
    return QString::fromUtf8(send.readAllStandardOutput() + send.readAllStandardError());
  }

private:
  int controlPort_;
  QProcess process_;
  QString output_;
};
