#include "device/LinkNotices.h"

#include "device/IDevice.h"

#include <QString>

#include <set>

namespace {

std::set<QString>& Told() {
  static std::set<QString> told;
  return told;
}

// The device a loss belongs to: a channel's parent, or the device itself.
QString DeviceKey(const CDeviceBase* object) {
  if (const auto* device = dynamic_cast<const CIDevice*>(object))
    if (const CIDevice* parent = device->GetParentDevice())
      return parent->GetDeviceGuid();
  return object ? object->GetDeviceGuid() : QString();
}

} // namespace

bool LinkLossNoticeDue(const CDeviceBase* object) {
  return Told().insert(DeviceKey(object)).second;
}

void LinkRestored(const CDeviceBase* object) { Told().erase(DeviceKey(object)); }

void ForgetToldLinkLosses() { Told().clear(); }
