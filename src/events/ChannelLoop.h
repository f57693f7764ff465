#pragma once
// The channels an event of a device concerns: with channels, its sub-channels 0 .. count - 1,
// else the object itself. False when the count lies outside 1 to 32 or a channel is missing or
// no channel object (type 2); the event case then ends at once.

#include <vector>

class CIDevice;
class CVideoPViewDlg;

bool ChannelsOf(CIDevice* device, bool hasChannels, std::vector<CIDevice*>* channels);
// Types 64, 128, 16 and 256 have channels in the link-state and channel-open loops.
bool HasTypedChannels(const CIDevice* device);
// The channel object of a GlobalID in the device cache, or null.
CIDevice* ChannelOfId(unsigned long id);
// The channel's parent device; a device is its own.
CIDevice* ParentOf(CIDevice* channel);
// The channel's number on its parent; a device stands for its first channel.
long NumberOf(const CIDevice* channel);
// The preview window that shows the channel, or null.
CVideoPViewDlg* WindowShowing(const CIDevice* channel);
