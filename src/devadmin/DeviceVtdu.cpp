#include "devadmin/DeviceVtdu.h"

#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"

#include <utility>

namespace {

LiveViewRestarter& Restarter() {
  static LiveViewRestarter restarter = [](UINT devId) { ReopenDeviceChannels(devId); };
  return restarter;
}

} // namespace

LiveViewRestarter SetLiveViewRestarter(LiveViewRestarter restarter) {
  return std::exchange(Restarter(), std::move(restarter));
}

void RestartDeviceLiveViews(UINT devId) {
  if (Restarter())
    Restarter()(devId);
}

void ChangeDeviceVtdu(UINT devId, UINT vtduId) {
  TDeviceCache* cache = GetDeviceCache();
  CDeviceBase* device = cache ? cache->FindDeviceByID(devId) : nullptr;
  if (!device || device->GetVtduID() == vtduId)
    return;
  device->SetVtduID(vtduId);
  RestartDeviceLiveViews(devId);
}
