#pragma once
// Devices of the own family for the frame tests: started in a simulator without control or search
// port, each on its own loopback address with a small picture, and stored as the DevMng row and
// ChannelMng rows the frame loads.
#include "DeviceSimulator.h"

#include "device/DeviceTypes.h"
#include "foundation/DbHelpers.h"

#include <memory>

// A running simulator with count devices of the own family; null, with the error, when it fails.
inline std::unique_ptr<DeviceSimulator> StartOwnDevices(int count, int channels, int fps,
                                                        QString* error) {
  SimulatorConfig config;
  config.controlPort = -1;
  config.searchPort = -1;
  auto sim = std::make_unique<DeviceSimulator>(config);
  if (!sim->Start(error))
    return nullptr;
  for (int i = 0; i < count; ++i) {
    DeviceConfig device = DeviceConfig::ForType(DEVTYPE_VORN, i);
    device.dataPort = 0;
    device.httpPort = -1;
    device.channels = channels;
    device.main = device.sub = {176, 144, fps};
    if (sim->AddDevice(device, error) < 0)
      return nullptr;
  }
  return sim;
}

// The DevMng row of a simulated device in the area; its DevID.
inline qint64 StoreOwnDevice(int area, const QString& name, const DeviceConfig& d, int channels) {
  return ExecuteInsert(
      "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,"
      "ChannelNum,LoginName,LoginPsw) values(?,?,?,?,?,?,?,?,?)",
      {area, name, d.address, d.dataPort, 80, DEVTYPE_VORN, channels, d.user, d.password});
}
