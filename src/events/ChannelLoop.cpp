/*
 * Small lookups between devices, their channels and the preview windows that show them; the
 * pointers handed out stay owned elsewhere.
 */
#include "events/ChannelLoop.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "liveview/VideoMngDlg.h"

#include <algorithm>

CIDevice* ChannelOfId(unsigned long id) {
  TDeviceCache* cache = GetDeviceCache();
  // An object of another type under this id gives null, as does a missing cache.
  return cache ? dynamic_cast<CIDevice*>(cache->FindByGlobalID(id)) : nullptr;
}

CIDevice* ParentOf(CIDevice* channel) {
  CIDevice* parent = channel->GetParentDevice();
  return parent ? parent : channel;
}

// Numbers below 1 count as 1.
long NumberOf(const CIDevice* channel) { return std::max(1L, long(channel->GetChannelNumber())); }

// All or nothing: one missing or non-camera channel fails the call, and the list may then hold the
// channels before it, so use it only on true.
bool ChannelsOf(CIDevice* device, bool hasChannels, std::vector<CIDevice*>* channels) {
  channels->clear();
  if (!hasChannels) {
    if (!device->IsCamera())
      return false;
    channels->push_back(device);
    return true;
  }
  const long count = device->GetChannelCount();
  if (count < 1 || count > kMaxChannels)
    return false;
  for (int i = 0; i < count; ++i) {
    CIDevice* channel = device->GetSubChannel(i);
    if (!channel || !channel->IsCamera())
      return false;
    channels->push_back(channel);
  }
  return true;
}

bool HasTypedChannels(const CIDevice* device) {
  switch (device->GetDevType()) {
  case DEVTYPE_VORN:
  case DEVTYPE_TUTKP2P:
  case DEVTYPE_DVR:
  case DEVTYPE_ONVIF: return true;
  default: return false;
  }
}

CVideoPViewDlg* WindowShowing(const CIDevice* channel) {
  CVideoPViewDlg* window = GetPreviewWnd(channel->GetWndIndex());
  // The stored index alone is not enough, as that window may show another channel.
  return window && window->ShownChannel() == channel ? window : nullptr;
}
