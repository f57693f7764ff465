#pragma once
// The DevMng rows the logged-in user may see: all of them for an administrator, the assigned
// devices for anyone else (assignments are access rights).

#include "foundation/DbHelpers.h"

db::Recordset OpenVisibleDevices();
