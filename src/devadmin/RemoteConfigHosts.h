#pragma once
// The configuration windows that device administration offers to the remote-configuration
// dispatch (the opener of its services): a family whose window is not built here gets 0, and the
// dispatch then says that the control is unavailable.

#include "device/tree/RemoteConfig.h"

// Shows the request's window modally; 1 when the family has one here.
int OpenRemoteConfigHost(const REMOTE_CONFIG_REQUEST& request);
