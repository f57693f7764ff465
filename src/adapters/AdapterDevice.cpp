/*
 * Maps a device type code to a new adapter object, and hooks that factory, a session reset and a
 * channel ID lookup into the device cache and the device events.
 */
#include "adapters/AdapterDevice.h"

#include "adapters/DeviceEvents.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"

CIDevice* CreateAdapterDevice(int type, const _tagDEV_DATA* data) {
  switch (type) {
  case DEVTYPE_VORN: return new TVornDevice(data);
  case DEVTYPE_ONVIF: return new TOnvifDevice(data);
  case DEVTYPE_TUTKP2P: return new TTUTKP2PDevice(data);
  case DEVTYPE_TOPSEE: return new TTopSeeDevice(data);
  case DEVTYPE_XM: return new TXMDevice(data);
  case DEVTYPE_ZHINUO: return new TZhiNuoDevice(data);
  case DEVTYPE_LTP2P: return new TLTP2PDevice(data);
  case DEVTYPE_DVR: return new TDVRDevice(data);
  default: return nullptr;
  }
}

DevsimDevice* AdapterEngine(CIDevice* device) {
  // A cross-cast between two base classes, so a null device or an object that is no adapter gives
  // null.
  auto* adapter = dynamic_cast<IAdapterDevice*>(device);
  return adapter ? &adapter->Engine() : nullptr;
}

void InstallAdapterDevices() {
  TDeviceCache::SetDeviceMaker(CreateAdapterDevice);
  TDeviceCache::SetDeviceDisconnector([](CIDevice* device) {
    if (DevsimDevice* engine = AdapterEngine(device))
      engine->Reset();
  });
  SetChannelIdLookup([](const CIDevice* device, long channel) -> unsigned long {
    // Fetched on each call, so an event raised while there is no cache gets ID 0.
    TDeviceCache* cache = GetDeviceCache();
    return cache ? cache->ChannelGlobalIDOf(device, channel) : 0;
  });
}
