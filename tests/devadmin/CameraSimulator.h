#pragma once
// IP cameras of the simulator for the camera-command tests: each on a loopback address of this
// process with free ports and its family's default login.

#include "DeviceSimulator.h"
#include "adapters/FamilySimulator.h"

#include <gtest/gtest.h>

#include <memory>

class CameraSimulator {
public:
  // count ONVIF cameras whose replies are held back delayMs each.
  explicit CameraSimulator(int count, int delayMs = 0) {
    sim_ = std::make_unique<DeviceSimulator>();
    QString error;
    EXPECT_TRUE(sim_->Start(&error)) << error.toStdString();
    for (int i = 0; i < count; ++i) {
      DeviceConfig device = DeviceConfig::ForType(256, i);
      device.address = FamilySimulator::Address(100 + i);
      device.dataPort = 0;
      device.httpPort = 0;
      device.httpDelayMs = delayMs;
      EXPECT_EQ(sim_->AddDevice(device, &error), i) << error.toStdString();
    }
  }

  SimDevice& Device(int index) { return *sim_->Device(index); }
  DeviceConfig Config(int index) { return Device(index).Config(); }
  DeviceStats Stats(int index) { return Device(index).Stats(); }

private:
  std::unique_ptr<DeviceSimulator> sim_;
};
