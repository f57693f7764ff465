#pragma once
// The one notice that areas, devices or channels have left the system (deleted, or dropped from
// the main tree): every view that holds them (map pins, view groups, device lists and trees, the
// playback page) listens here and lets them go at once. It is told on the UI thread once their
// rows, the main tree's nodes and the cache's entries are gone. The objects are given to be
// compared, never read: a deleted area is freed, and the cache may reuse a device for another.

#include "platform/WinTypes.h"

#include <QSet>

#include <functional>

class CDeviceBase;
class QObject;

struct REMOVED_OBJECTS {
  QSet<const CDeviceBase*> objects; // the areas, devices and channels themselves
  QSet<unsigned long> globalIds;    // theirs, for views that keep ids
  QSet<UINT> devIds;                // DevMng keys
  QSet<UINT> channelIds;            // ChannelMng keys
  // False when they only left the main tree (its second list cleared) and their rows stay.
  bool rowsDeleted = true;

  bool Holds(const CDeviceBase* object) const { return object && objects.contains(object); }
  bool HoldsGlobalID(unsigned long globalId) const { return globalIds.contains(globalId); }
  bool IsEmpty() const { return objects.isEmpty() && devIds.isEmpty(); }
  // The object with everything below it: a device brings its channels.
  void Add(CDeviceBase* object);
  // The object alone, no row ids.
  void AddObject(const CDeviceBase* object);
};

using DeviceRemovalListener = std::function<void(const REMOVED_OBJECTS&)>;

// The listener hears every notice while its owner lives.
void ListenToDeviceRemoval(QObject* owner, DeviceRemovalListener listener);
void AnnounceDeviceRemoval(const REMOVED_OBJECTS& removed);
