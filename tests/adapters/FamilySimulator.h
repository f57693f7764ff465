#pragma once
// A simulator with one device of every family the adapters know, each on a loopback address of
// its own with free ports and its family's default login, and the adapter layer pointed at its
// search port with short session time-outs. The addresses are the process's own, so tests that
// run at the same time never reach each other's devices.

#include "DeviceSimulator.h"
#include "adapters/AdapterDevice.h"
#include "adapters/DevsimDevice.h"
#include "support/TestTime.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>

class FamilySimulator {
public:
  static constexpr int kFamilies[] = {16, 18, 20, 22, 64, 128, 256, 288};

  FamilySimulator() {
    SimulatorConfig config;
    config.searchPort = 0;
    sim_ = std::make_unique<DeviceSimulator>(config);
    QString error;
    EXPECT_TRUE(sim_->Start(&error)) << error.toStdString();
    int index = 0;
    for (int type : kFamilies) {
      DeviceConfig device = DeviceConfig::ForType(std::uint32_t(type), index);
      device.address = Address(20 + index);
      device.dataPort = 0;
      device.httpPort = 0;
      device.channels = type == 16 ? 4 : 1;
      device.main = {352, 288, 10};
      device.upgradeMs = 200;
      device.rebootMs = 100;
      const int at = sim_->AddDevice(device, &error);
      EXPECT_EQ(at, index) << error.toStdString();
      index_[type] = at;
      ++index;
    }
    DevsimOptions options;
    options.connectTimeoutMs = Scaled(1000);
    options.requestTimeoutMs = Scaled(2000);
    options.keepAliveMs = Scaled(200);
    options.linkTimeoutMs = Scaled(1500);
    options.reconnectIntervalMs = Scaled(100);
    options.reconnectAttempts = 3;
    DevsimDevice::SetSessionOptions(options);
    DevsimDevice::SetSearchEndpoint(QStringLiteral("127.0.0.1"), sim_->SearchPort());
  }

  // An address of 127.0.0.0/8 that belongs to this process, ending in last.
  static QString Address(int last) {
    const int pid = int(QCoreApplication::applicationPid());
    return QStringLiteral("127.%1.%2.%3").arg(1 + pid % 250).arg(1 + (pid / 250) % 250).arg(last);
  }

  DeviceSimulator& Sim() { return *sim_; }
  SimDevice& Device(int type) { return *sim_->Device(index_.at(type)); }
  DeviceConfig Config(int type) { return Device(type).Config(); }

  // An adapter device object of the family for its simulated device, with the device's login or
  // another password.
  std::unique_ptr<CIDevice> AdapterDevice(int type, const QString& password) {
    const DeviceConfig c = Config(type);
    _tagDEV_DATA data;
    data.DevType = type;
    data.HostName = c.address;
    data.RTSPPort = c.dataPort;
    data.UserName = c.user;
    data.Password = password;
    return std::unique_ptr<CIDevice>(CreateAdapterDevice(type, &data));
  }
  std::unique_ptr<CIDevice> AdapterDevice(int type) {
    return AdapterDevice(type, Config(type).password);
  }

private:
  std::unique_ptr<DeviceSimulator> sim_;
  std::map<int, int> index_;
};
