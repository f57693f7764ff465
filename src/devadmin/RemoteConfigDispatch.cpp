#include "devadmin/RemoteConfigDispatch.h"

#include "device/DeviceTypes.h"
#include "device/IDevice.h"
#include "device/tree/RemoteConfig.h"

CIDevice* RemoteConfigDeviceOf(CDeviceBase* shown) {
  auto* object = dynamic_cast<CIDevice*>(shown);
  if (!object)
    return nullptr;
  if (!object->IsCamera())
    return object;
  CIDevice* parent = object->GetParentDevice();
  if (!parent || !parent->IsPlaying(long(object->GetChannelNumber())))
    return nullptr;
  return parent;
}

int RemoteConfigOfDevice(CIDevice* device) {
  if (!device)
    return 0;
  REMOTE_CONFIG_REQUEST request;
  request.Device = device;
  request.HostName = device->GetHostName();
  request.Port = device->GetRTSPPort();
  request.UserName = device->GetUserNameW();
  request.Password = device->GetPassword();
  switch (device->GetDevType()) {
  case DEVTYPE_DVR: request.Host = RemoteConfigHost::DvrConfig; break;
  case DEVTYPE_TOPSEE: request.Host = RemoteConfigHost::TopSeeConfig; break;
  case DEVTYPE_ZHINUO: request.Host = RemoteConfigHost::SurveillanceControl; break;
  case DEVTYPE_XM:
    request.Host = RemoteConfigHost::XMConfig;
    request.LoginHandle = device->GetLoginHandle();
    break;
  case DEVTYPE_VORN:
  case DEVTYPE_ONVIF: {
    request.LoginHandle = device->GetLoginHandle();
    SERVER_KIND_BLOCK block = NewServerKindBlock();
    request.Host = ServerKindHost(QueryServerKind(request.LoginHandle, &block), block);
    request.StreamMode = int(device->GetPlayStreamMode());
    if (request.Host == RemoteConfigHost::DeviceSetup)
      return device->ShowSetup(0) != 0 ? 1 : 0;
    break;
  }
  default: return 0;
  }
  const REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
  return services.OpenHost ? services.OpenHost(request) : 0;
}
