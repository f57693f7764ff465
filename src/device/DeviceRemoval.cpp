/*
 * Gathers the objects and ids that a removal takes away, then passes the set to the registered
 * listeners whose owner still lives. The listener list is shared without a lock, so registering
 * and announcing belong on one thread.
 */
#include "device/DeviceRemoval.h"

#include "device/IDevice.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

struct REMOVAL_LISTENER {
  QPointer<QObject> owner;
  DeviceRemovalListener listener;
};

std::vector<REMOVAL_LISTENER>& RemovalListeners() {
  static std::vector<REMOVAL_LISTENER> listeners;
  return listeners;
}

} // namespace

void REMOVED_OBJECTS::Add(CDeviceBase* object) {
  // An object already in the set ends the recursion here, and a null channel is skipped.
  if (!object || objects.contains(object))
    return;
  AddObject(object);
  if (object->IsRegion())
    return;
  if (object->IsCamera()) {
    channelIds.insert(object->GetDevID());
    return;
  }
  devIds.insert(object->GetDevID());
  // The count is capped as a long, before the cast to int.
  if (auto* device = dynamic_cast<CIDevice*>(object))
    for (int i = 0; i < int(std::min<long>(device->GetChannelCount(), kMaxChannels)); ++i)
      Add(device->GetSubChannel(i));
}

void REMOVED_OBJECTS::AddObject(const CDeviceBase* object) {
  if (!object)
    return;
  objects.insert(object);
  globalIds.insert(object->GetGlobalID());
}

void ListenToDeviceRemoval(QObject* owner, DeviceRemovalListener listener) {
  auto& listeners = RemovalListeners();
  // A QPointer turns null when its owner is destroyed; such entries are dropped at the next
  // registration.
  std::erase_if(listeners, [](const REMOVAL_LISTENER& l) { return !l.owner; });
  listeners.push_back({owner, std::move(listener)});
}

void AnnounceDeviceRemoval(const REMOVED_OBJECTS& removed) {
  if (removed.IsEmpty())
    return;
  // A listener may add listeners (a list refilled builds new widgets): the walk is over a copy.
  const std::vector<REMOVAL_LISTENER> listeners = RemovalListeners();
  // The owner is tested just before its call, since an earlier listener may have destroyed it.
  for (const REMOVAL_LISTENER& l : listeners)
    if (l.owner)
      l.listener(removed);
}
