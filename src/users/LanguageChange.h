#pragma once
// The change of the interface language, the last step of saving the system settings page: the
// installation's "LANG" value names the new language, the operator confirms (text 10610), and the
// program stores the new index and starts anew in that language with its database, devices,
// users and logs kept. Cancel stores the record with the old index and restarts nothing. Only an
// administrator may change the language.

#include <QString>

class ISystemSettingsHost;
class QWidget;

inline constexpr int kLanguageAdminOnlyText = 11761;

// The installation's language id of an index: 0 "2052", 1 "1033", 2 "1046", 3 "1049"; any other
// "2052".
QString LanguageRegistryText(int index);
// True when the program restarts in the new language.
bool RunLanguageChange(ISystemSettingsHost* host, int index, QWidget* parent);
