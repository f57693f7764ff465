#pragma once
// The remote-configuration dispatch of the live view: the preview window's command and the F5
// key reach the configuration window of the device whose channel the selected window plays. The
// device-management tree has its own dispatch (TConfigTree::RemoteConfig), with its online check
// and its messages; these entry points say nothing when no window opens, except when the device's
// own setup cannot open after a failed kind query. The key leaves XM devices alone. Every family
// that has a configuration window gets it from here too. Without the device-management right the
// refusal is all that happens, whichever road asked.

#include "device/tree/RemoteConfig.h"

#include <functional>

class CDeviceBase;
class CIDevice;
class QWidget;

// The device of a preview window's object: a channel's parent device (none without one), any
// other object itself. Null when the window shows nothing or the channel does not play.
CIDevice* RemoteConfigDeviceOf(CDeviceBase* shown);
// Opens the configuration window of the device's family, if one is offered. 1 when one opened.
// valuesOf: whose login the configuration-module window takes (null: the device's);
// setupControl: the entry point's configuration control, in which a device shows its own setup.
// The families whose window depends on the device's kind ask it off the user-interface thread:
// 1 once asked, the window opens with the answer; 0 while a query of the device still waits.
// done, when given, hears at the end whether a window opened (1) or not (0).
int RemoteConfigOfDevice(CIDevice* device, RemoteConfigEntry entry = RemoteConfigEntry::Key,
                         CIDevice* valuesOf = nullptr, QWidget* setupControl = nullptr,
                         std::function<void(int)> done = {});
// The entry point of a preview window's object (its menu command or the F5 key).
int RemoteConfigOfShown(CDeviceBase* shown, RemoteConfigEntry entry,
                        QWidget* setupControl = nullptr);
