#pragma once
// Start with the system: an XDG autostart entry "TavmoClient_V6.desktop" in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart) that starts the program with its program folder. The entry
// is written whole or not at all; removing a missing entry is no error.

#include <QString>

inline constexpr char kAutoRunEntryName[] = "TavmoClient_V6.desktop";

QString AutoRunEntryPath();
// The entry's text: the program with "--home" and the program folder, that folder as working
// folder. Arguments are quoted as the desktop entry format asks.
QString AutoRunEntryText(const QString& program, const QString& programDir);
bool CreateAutoRunEntry(const QString& program, const QString& programDir);
bool RemoveAutoRunEntry();
