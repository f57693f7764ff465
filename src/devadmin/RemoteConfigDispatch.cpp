/*
 * Chooses the configuration window for a device and passes it a request holding the device's
 * address and login. Device types with a fixed window are served at once; VORN and ONVIF devices
 * are first asked for their server kind, and the choice is finished in the callback.
 * RemoteConfigOfShown is the entry for a shown object: it finds the device to configure and hands
 * it to RemoteConfigOfDevice.
 */
#include "devadmin/RemoteConfigDispatch.h"

#include "device/DeviceTypes.h"
#include "device/HostClassifier.h"
#include "device/IDevice.h"
#include "device/tree/DeviceRight.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/LanTable.h"
#include "widgets/MyMessageBox.h"

#include <QPointer>
#include <QWidget>

namespace {

// A recorder named by a domain is reached at the address the information platform knows; false
// when the platform does not know it.
bool ResolveRecorderHost(CIDevice* device, QString* host) {
  // Other host name types keep the host as it is.
  if (device->GetHostNameType() != 2)
    return true;
  const HOST_SERVICES services = GetHostServices();
  DOMAIN_DEVICE_INFO info;
  // A service that is not set counts as failure too, and the host is then left unchanged.
  if (!services.DeviceInfo || services.DeviceInfo(*host, &info) != 1)
    return false;
  *host = info.IP;
  return true;
}

} // namespace

// A device that is not a camera stands for itself. A camera leads to its parent, but only while
// the parent is playing the camera's channel; otherwise there is nothing to configure and the
// result is null.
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

// For VORN and ONVIF devices a return of 1 means only that the question was sent; whether a window
// opened is told through done. The other types return the same value that done receives.
int RemoteConfigOfDevice(CIDevice* device, RemoteConfigEntry entry, CIDevice* valuesOf,
                         QWidget* setupControl, std::function<void(int)> done) {
  const auto told = [&done](int opened) {
    if (done)
      done(opened);
    return opened;
  };
  // Every road here (key, preview menu, device form) is a device action: its window saves to
  // the device.
  if (!IsShownToUser(device) || !CheckDeviceRight())
    return told(0);
  REMOTE_CONFIG_REQUEST request;
  request.Entry = entry;
  request.Device = device;
  request.HostName = device->GetHostName();
  request.Port = device->GetRTSPPort();
  request.UserName = device->GetUserNameW();
  request.Password = device->GetPassword();
  switch (device->GetDevType()) {
  case DEVTYPE_DVR:
    request.Host = RemoteConfigHost::DvrConfig;
    if (!ResolveRecorderHost(device, &request.HostName))
      return told(0);
    break;
  case DEVTYPE_TOPSEE: request.Host = RemoteConfigHost::TopSeeConfig; break;
  case DEVTYPE_ZHINUO: request.Host = RemoteConfigHost::SurveillanceControl; break;
  case DEVTYPE_XM:
    if (entry == RemoteConfigEntry::Key)
      return told(0); // the key leaves these alone; the tree and the preview menu open them
    request.Host = RemoteConfigHost::XMConfig;
    request.LoginHandle = device->GetLoginHandle();
    break;
  case DEVTYPE_VORN:
  case DEVTYPE_ONVIF: {
    request.LoginHandle = device->GetLoginHandle();
    request.StreamMode = int(device->GetPlayStreamMode());
    QPointer<QWidget> control(setupControl);
    // Remembered apart from the QPointer, which is null both when no control was given and when
    // the control has since been destroyed.
    const bool hadControl = setupControl != nullptr;
    const bool asked =
        QueryServerKindThen(device, [device, entry, valuesOf, control, hadControl, request,
                                     done](int queried, const SERVER_KIND_BLOCK& block) mutable {
          // The callback needs its own helper and its own copy of done, because told refers to a
          // parameter that may be gone by then.
          const auto finish = [&done](int opened) {
            if (done)
              done(opened);
          };
          // Checked again because the device may have left the user's view, or the control been
          // destroyed, while the answer was awaited.
          if (!IsShownToUser(device) || (hadControl && control.isNull()))
            return finish(0);
          request.Host = ServerKindHost(queried, block);
          if (request.Host == RemoteConfigHost::DeviceSetup)
            return finish(ShowOwnSetup(device, control, entry, queried != 0));
          // Only address and login are replaced; request.Device remains the device that was asked.
          // From the preview menu, a camera's window thus opens for the recorder with the camera's
          // login.
          if (request.Host == RemoteConfigHost::TsConfig && valuesOf) {
            request.HostName = valuesOf->GetHostName();
            request.Port = valuesOf->GetRTSPPort();
            request.UserName = valuesOf->GetUserNameW();
            request.Password = valuesOf->GetPassword();
          }
          const REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
          finish(services.OpenHost ? services.OpenHost(request) : 0);
        });
    // When the question went out done is left to the callback; when it could not be sent, done
    // gets 0 here.
    return asked ? 1 : told(0);
  }
  default: return told(0);
  }
  const REMOTE_CONFIG_SERVICES services = GetRemoteConfigServices();
  return told(services.OpenHost ? services.OpenHost(request) : 0);
}

// A null device from the lookup is passed on to the first check in RemoteConfigOfDevice.
int RemoteConfigOfShown(CDeviceBase* shown, RemoteConfigEntry entry, QWidget* setupControl) {
  CIDevice* device = RemoteConfigDeviceOf(shown);
  // The preview menu gives the module window the login of the window's channel.
  CIDevice* values = entry == RemoteConfigEntry::Preview ? dynamic_cast<CIDevice*>(shown) : nullptr;
  return RemoteConfigOfDevice(device, entry, values, setupControl);
}
