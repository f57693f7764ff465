#pragma once
// Start with the system: an XDG autostart entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart) that starts the program with its program folder. Each program
// folder has an entry of its own, "TavmoClient_V6-<folder key>.desktop", so that two folders never
// undo each other's choice. The entry is written whole or not at all; removing a missing entry is
// no error.

#include <QString>

// The one entry that earlier versions shared between every program folder.
inline constexpr char kAutoRunEntryName[] = "TavmoClient_V6.desktop";

QString AutoRunEntryPath(const QString& programDir);
// The entry's text: the program with "--home" and the program folder, that folder as working
// folder. Arguments are quoted as the desktop entry format asks.
QString AutoRunEntryText(const QString& program, const QString& programDir);
bool CreateAutoRunEntry(const QString& program, const QString& programDir);
// Removes the folder's entry, and the shared entry of earlier versions when it starts this folder.
bool RemoveAutoRunEntry(const QString& programDir);
