#pragma once
// The configuration windows that device administration offers to the remote-configuration
// dispatch (the opener of its services): a family whose window is not built here gets 0, and the
// dispatch then says that the control is unavailable.
//
// The ZhiNuo devices have no window of their own: their surveillance control logs in and shows
// the settings itself. Each entry point keeps its own control, made as the rules below say.

#include "device/tree/RemoteConfig.h"

#include <QRect>

class CSurveillancectrlctrl1;

// Shows the request's window modally; 1 when the family has one here.
int OpenRemoteConfigHost(const REMOTE_CONFIG_REQUEST& request);
// Gives the remote-configuration dispatch its services: the SDK's kind query, which tells the
// system's own devices apart, these windows, and the own devices' setup window.
void InstallRemoteConfigHosts();

// What an entry point does with its surveillance control before using it.
enum class ControlStep { Use, Create, Nothing };
// made: the entry once made a control; alive: that control's window still exists.
ControlStep SurveillanceControlStep(RemoteConfigEntry entry, bool made, bool alive);
// Where an entry point's control stands (in the main window's coordinates).
QRect SurveillanceControlRect(RemoteConfigEntry entry);
// The entry point's control, or null.
CSurveillancectrlctrl1* SurveillanceControlOf(RemoteConfigEntry entry);
