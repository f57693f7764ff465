#pragma once
// The device simulator: any number of simulated devices, a control port and a LAN search port.
//
// Tests run it in-process (free ports: port 0) or start the devsim program; operators use the
// program with a configuration file. Every socket is bound to a loopback address. The control
// port speaks the line protocol of ControlCommand.h; Execute() runs the same commands directly.

#include "DeviceConfig.h"
#include "SimDevice.h"
#include "adapters/DevsimSearch.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class DeviceSimulator {
public:
  explicit DeviceSimulator(const SimulatorConfig& config = {});
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Opens the control and search ports (those configured, port >= 0) and starts the devices of
  // the configuration. False with a reason when any of them cannot start.
  bool Start(QString* error);
  void Stop();

  // Starts one more device; its index, or -1 with a reason.
  int AddDevice(const DeviceConfig& config, QString* error);
  int DeviceCount() const;
  // The device at an index (from 0), or null.
  SimDevice* Device(int index) const;
  // A device by index, name, address or "address:port"; -1 when none or ambiguous.
  int FindDevice(const QString& reference) const;

  std::uint16_t ControlPort() const { return controlPort_; }
  std::uint16_t SearchPort() const { return searchPort_; }

  // Runs one control command; the answer line ("OK ..." or "ERR ...") without line end.
  QString Execute(const QString& line);
  // Adds a raw record to the answers of the next probe of a method (malformed-answer tests).
  void InjectSearchAnswer(devsim::SearchMethod method, const QByteArray& record);
  // The answers a probe gets, as datagrams.
  std::vector<QByteArray> SearchAnswers(const devsim::SearchProbe& probe);
  // A network change arriving at the search port: the device with the record's MAC takes it.
  devsim::NetChangeReply ChangeNetwork(const devsim::NetChangeRequest& request);
  // Set by the "shutdown" command; the program then ends.
  void RequestShutdown();
  bool ShutdownRequested() const;
  bool WaitShutdown(int ms);

private:
  struct Hub;
  SimulatorConfig config_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<SimDevice>> devices_;
  std::vector<std::pair<devsim::SearchMethod, QByteArray>> injected_;
  std::uint16_t controlPort_ = 0;
  std::uint16_t searchPort_ = 0;
  std::unique_ptr<Hub> hub_;
};
