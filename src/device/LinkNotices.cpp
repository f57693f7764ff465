#include "device/LinkNotices.h"

#include "device/IDevice.h"
#include "foundation/DebugTrace.h"

#include <QString>

#include <set>

namespace {

std::set<QString>& Told() {
  static std::set<QString> told;
  return told;
}

// The device a loss belongs to: a channel's parent, or the device itself.
const CDeviceBase* DeviceOf(const CDeviceBase* object) {
  if (const auto* device = dynamic_cast<const CIDevice*>(object))
    if (const CIDevice* parent = device->GetParentDevice())
      return parent;
  return object;
}
QString DeviceKey(const CDeviceBase* object) {
  const CDeviceBase* device = DeviceOf(object);
  return device ? device->GetDeviceGuid() : QString();
}

} // namespace

bool LinkLossNoticeDue(const CDeviceBase* object) {
  return Told().insert(DeviceKey(object)).second;
}

bool LinkLossTold(const CDeviceBase* object) { return Told().count(DeviceKey(object)) > 0; }

void LinkRestored(const CDeviceBase* object) {
  // The trace marks the end of a told loss: a later loss is a cause of its own.
  if (Told().erase(DeviceKey(object)))
    DebugTrace(u"Notice cause over: %s\n", DeviceOf(object)->GetDeviceName());
}

void ForgetToldLinkLosses() { Told().clear(); }
