#include "events/ChannelLoop.h"

#include "device/IDevice.h"
#include "liveview/VideoMngDlg.h"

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
  return window && window->ShownChannel() == channel ? window : nullptr;
}
