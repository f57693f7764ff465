#pragma once
// The device simulator serving the demonstration devices of "--demo", for whole-program runs.

#include "shell/DemoDevices.h"
#include "support/FreePort.h"
#include "support/Invariants.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>

#include <memory>
#include <vector>

// A port on which every address can listen at the moment; 0 when none is found.
inline int FreePortOn(const QStringList& addresses) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    QTcpServer first;
    if (!first.listen(QHostAddress(addresses.value(0)), 0))
      return 0;
    const quint16 port = first.serverPort();
    std::vector<std::unique_ptr<QTcpServer>> others;
    bool free = true;
    for (qsizetype i = 1; i < addresses.size() && free; ++i) {
      others.push_back(std::make_unique<QTcpServer>());
      free = others.back()->listen(QHostAddress(addresses[i]), port);
    }
    if (free)
      return port;
  }
  return 0;
}

// One command through "devsim --send" to the simulator on the control port, as an operator gives
// it; the answer.
inline QString SendToSimulator(int controlPort, const QString& command) {
  QProcess send;
  send.start(VZ_DEVSIM_PROGRAM,
             {"--control-port", QString::number(controlPort), "--send", command});
  send.waitForFinished(10000);
  return QString::fromUtf8(send.readAllStandardOutput() + send.readAllStandardError());
}

// The simulator as a process of the run's own, with the arguments given; ended when it goes.
class SimulatorProcess {
public:
  explicit SimulatorProcess(const QStringList& arguments) {
    NoteProgramRuns(); // its devices are the program's
    process_.start(VZ_DEVSIM_PROGRAM, arguments);
  }
  ~SimulatorProcess() {
    process_.terminate();
    if (!process_.waitForFinished(5000))
      process_.kill();
    process_.waitForFinished();
  }
  // Waits until every device listens: the ports line follows the last device's.
  bool Serving(int devices) {
    return WaitUntil(
               [&] {
                 output_ += QString::fromUtf8(process_.readAllStandardError() +
                                              process_.readAllStandardOutput());
                 return output_.contains(", search port ") ||
                        process_.state() == QProcess::NotRunning;
               },
               20000) &&
           process_.state() == QProcess::Running &&
           output_.count(QRegularExpression(" type \\d+ on ")) == devices;
  }
  QString Output() const { return output_; }
  // The program's arguments that send its LAN searches to this simulator.
  QStringList SearchArguments() const {
    return {"--search-at", QString("127.0.0.1:%1").arg(SearchPort())};
  }
  // The search port the simulator listens on; 0 before it says so.
  int SearchPort() const {
    const QRegularExpressionMatch m = QRegularExpression("search port (\\d+)").match(output_);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

private:
  QProcess process_;
  QString output_;
};

// The simulator serving the demonstration devices, on addresses and ports of the test's own (a
// demo started by "./run.sh --demo" may hold the documented ones). The program finds them through
// Arguments().
class DemoSimulator {
public:
  // A control port or search port of -1 opens none; with a search port (0: a free one) it answers
  // LAN searches. Spares are devices of the same type served after the demonstration ones, which a
  // search finds but no home stores.
  explicit DemoSimulator(int controlPort = -1, int searchPort = -1, int spares = 0)
      : controlPort_(controlPort),
        devices_(int(std::size(kDemoDeviceNames)) + spares), place_{kFirstAddress,
                                                                    FreePortOn(
                                                                        Addresses(devices_))},
        process_(Arguments(controlPort, searchPort, place_, devices_)) {}
  // Waits until every device listens.
  bool Serving() { return process_.Serving(devices_); }
  int Devices() const { return devices_; }
  QString Output() const { return process_.Output(); }
  // The address and data port of the demonstration device at `index`.
  QString Address(int index) const { return DemoAddress(place_, index); }
  int DataPort() const { return place_.port; }
  // The program's arguments that add the demonstration devices at this simulator's places.
  QStringList DemoArguments() const {
    return {"--demo", "--demo-at", QString("%1:%2").arg(place_.address).arg(place_.port)};
  }
  QStringList SearchArguments() const { return process_.SearchArguments(); }
  int SearchPort() const { return process_.SearchPort(); }
  // One command through "devsim --send", as an operator gives it; the answer.
  QString Send(const QString& command) const { return SendToSimulator(controlPort_, command); }

private:
  static constexpr const char* kFirstAddress = "127.0.0.232";
  static QStringList Addresses(int devices) {
    QStringList addresses;
    for (int i = 0; i < devices; ++i)
      addresses << DemoAddress({kFirstAddress, 0}, i);
    return addresses;
  }
  static QStringList Arguments(int controlPort, int searchPort, const SimulatorPlace& place,
                               int devices) {
    QStringList arguments{"--control-port", QString::number(controlPort), "--search-port",
                          QString::number(searchPort)};
    const int demo = int(std::size(kDemoDeviceNames));
    for (int i = 0; i < devices; ++i)
      arguments << "--device"
                << QString("type=%1,name=%2,address=%3,dataPort=%4,httpPort=-1")
                       .arg(kDemoDeviceType)
                       .arg(i < demo ? QString(kDemoDeviceNames[i])
                                     : QString("Spare %1").arg(i - demo + 1),
                            DemoAddress(place, i))
                       .arg(place.port);
    return arguments;
  }

  int controlPort_;
  int devices_;
  SimulatorPlace place_;
  SimulatorProcess process_;
};
