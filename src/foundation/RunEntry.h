#pragma once
// The program's own start-with-the-session entry "VornZUD": an XDG autostart file
// "$XDG_CONFIG_HOME/autostart/VornZUD.desktop" that starts this executable.

#include "platform/WinTypes.h"

#include <QString>

QString RunEntryPath();
BOOL AddRunEntry();
// TRUE when no entry is left.
BOOL RemoveRunEntry();
