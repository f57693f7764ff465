#pragma once
// Which losses of a device's link the operator hears of by notice. One outage reaches the screen
// on several roads at once (the device's link report, each window whose channel cannot open):
// the log keeps every one, the notice tells the device's loss once, until the device or one of
// its channels links again.
//
// User-interface thread only.

class CDeviceBase;

// Whether the loss of the link of the object's device is told by notice now; it counts as told.
bool LinkLossNoticeDue(const CDeviceBase* object);
// Whether a loss of the object's device was told and it has not linked since.
bool LinkLossTold(const CDeviceBase* object);
// The object's device (or a channel of it) linked: its next loss is told.
void LinkRestored(const CDeviceBase* object);
// A main frame that starts has told no loss yet.
void ForgetToldLinkLosses();
