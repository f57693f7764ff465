#pragma once
// The configuration menu: the export of the whole configuration into one archive and the import
// of such an archive, offered by the settings panel and the system settings page alike.
//
// Export and import carry every password: both need an administrator with right 0x20, checked
// where the menu is asked for and again by each command. The export is built in a folder of its
// own, so a configuration waiting in "SystempConfig" for the next start is never touched by it.

#include "platform/WinTypes.h"
#include "users/PageRights.h"

#include <QString>

#include <functional>

class QWidget;

namespace ConfigurationMenu {

inline constexpr UINT kExport = 32943;
inline constexpr UINT kImport = 32944;
inline constexpr int kRight = GuardOf(GuardedPage::ConfigTransfer).right;

// The archive the user picks for saving or opening; empty when cancelled.
using ArchiveChooser = std::function<QString(bool save)>;

// Whether the current user may export and import.
bool Allowed();
// The missing-right box.
void Refuse();
// The menu at the button (its top-left corner 100 pixels left of the button, at its bottom edge);
// the command chosen, or 0.
UINT Track(QWidget* button);
// At a click on the button that offers the menu: the menu, and the command chosen in it; without
// the right, the missing-right box instead.
void Open(QWidget* button, const ArchiveChooser& choose);
// Runs an export or import command, or refuses it; FALSE for any other command.
BOOL Run(UINT command, const ArchiveChooser& choose);
// The file dialog of the archive, proposing "SysConfig.conf" in the program folder.
QString ChooseArchiveFile(QWidget* owner, bool save);

void Export(const ArchiveChooser& choose);
void Import(const ArchiveChooser& choose);

} // namespace ConfigurationMenu

// Fills folder with the configuration as an export carries it: "Systemcfg.xml", a consistent copy
// of the database "SoftData.ini" and the map pictures in "Map/"; a map-less installation gets no
// "Map/". Why a file could not be copied, in the operator's language; empty when all were.
QString CollectConfiguration(const QString& folder);
