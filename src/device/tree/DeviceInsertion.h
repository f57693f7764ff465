#pragma once
// Makes a device or channel that a dialog has just written to the database live: the object is
// built, listed in the device cache and given a node in the registered main tree (as the last
// child of its parent). The callers fill the records (GUID and a new GlobalID included) and set
// the device's channel count themselves.

#include "device/DeviceData.h"

class CIDevice;

// parent: the node of the receiving area. Null for a type without a device class (and for 4).
// Devices of types 64 and 18 are armed in DevMng and in the object.
CIDevice* InsertDev(const _tagDEV_DATA* record, int type, HTREEITEM parent);
// record: the channel (type 2, DevID = ChannelID). Null for a parent type without channels of its
// own (1, -1).
CIDevice* InsertAvChannel(const _tagDEV_DATA* record, CIDevice* device);
