#pragma once
// The operations on the main device tree's nodes that the rest of the system calls: channel and
// device images by state, opening devices in the grid, refreshing nodes after edits, re-opening
// channels after a stream-server change and stopping the video below a node. Each works on the
// registered main tree (RegisterQelTree) unless it names a tree.

#include "device/DeviceRemoval.h"
#include "device/DeviceTypes.h"

#include <QString>

#include <vector>

class CDeviceBase;
class IPreviewWnd;
class TBaseTree;

// Link states of SetDeviceLinkIcon.
inline constexpr int kLinkStateOnline = 11;
inline constexpr int kLinkStateOffline = 12;

// Channel statuses of ChangeChIcon.
inline constexpr int kChannelConnected = 2;
inline constexpr int kChannelConnecting = 3;
inline constexpr int kChannelReconnecting = 4;
inline constexpr int kChannelLinked = 5;
inline constexpr int kChannelRecording = 6;

// The image a channel's node takes for a status, or -1 for no change.
int ChannelImageFor(int status, int set, bool playing);
// Whether the channel's device plays it.
bool ChannelPlays(const CDeviceBase* channel);

void ChangeChIcon(int status, CDeviceBase* channel, int set);
void SetDeviceLinkIcon(CDeviceBase* device, TBaseTree* tree, int state);
void PreviewAllDevices(TBaseTree* tree);
void PlayDeviceFromTree(CDeviceBase* object);
CDeviceBase* RefreshDeviceNode(CDeviceBase* device);
CDeviceBase* RefreshChannelNode(CDeviceBase* channel);
BOOL SetDeviceVtdu(UINT devId, UINT vtduId);
BOOL ReopenDeviceChannels(UINT devId);
// The preview window that shows the channel or still keeps it after its open failed or while it
// waits (it then no longer stands in the channel's window index), or null.
IPreviewWnd* WindowKeeping(const CDeviceBase* channel);
// A channel that plays takes a changed stream setting: closed and opened again in its preview
// window, or its live view stopped when no window shows it.
void ReopenPlayingChannel(CDeviceBase* channel);
CDeviceBase* ClearChannelRecSchedule(UINT channelId);
CDeviceBase* ApplyRecSchedule(CDeviceBase* channel);
// Before a node and what it holds are removed: their recordings end (as deleted) and their video
// stops.
void StopNodeVideo(HTREEITEM item);
// The node's object and every object below it, for the removal notice (DeviceRemoval.h).
void AddNodeObjects(HTREEITEM item, REMOVED_OBJECTS& removed);
// An object that the main tree does not show (a non-administrator's unassigned area, device or
// channel) leaves the cache directly, a device with its channels; one on a node, or one removed
// already, stays.
void RemoveHiddenObject(CDeviceBase* object);

// Assignments are access rights: whether the logged-in user's main tree holds the object (a
// channel through its device). Administrators hold every object. Video, alarms and device actions
// of an object the user is not given stay away from them.
bool IsShownToUser(const CDeviceBase* object);
// The same by the id of a row. The one rule of every save that writes rows of many objects: it
// touches only the rows of what the user is given (an administrator every row, listed or not);
// the rest stays as it was.
bool IsChannelIdShownToUser(UINT channelId);
bool IsDeviceIdShownToUser(UINT devId);
// The objects of a list the user is given, in their order.
std::vector<CDeviceBase*> ShownToUser(std::vector<CDeviceBase*> objects);

// The operation-log entry and the pop-up (none when empty) of an event of the object. Of an object
// the user is not given, the entry is kept for the administrators only and nothing is shown.
void ReportObjectEvent(const CDeviceBase* object, const QString& entry, int type, int subType,
                       const QString& popup);

// The operation-log text of a tree change: the operation's text, then "name (host_port)", or
// the name alone for an object without an address (an area).
QString DeviceOperationText(int operation, const QString& name, const QString& host, int port);
// Writes a configuration change (type 1, subtype 10003) to the operation log and shows it in the
// notification pop-up.
void WriteTreeOperation(const QString& text);
