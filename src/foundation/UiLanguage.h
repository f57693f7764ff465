#pragma once
// The user-interface language: the locale that number, date and text formatting follow.

#include <QLocale>
#include <QString>

// Where the installation's interface language is kept: value "LANG" of this key, formatted with
// the program's name.
inline constexpr char16_t kInstallLanguageKey[] = u"Software\\TAVMOSOFT\\%s";
inline constexpr char16_t kProgramName[] = u"VornZUD";

// The installation's "LANG" value (a Windows language id as text); false when there is none.
bool ReadInstallLanguageValue(QString* value);

// The locale of a Windows language id of the interface: 2052 Simplified Chinese, 1033
// English, 2070 Portuguese (Portugal), 1046 Portuguese (Brazil), 1049 Russian. Other ids give
// the C locale.
QLocale LocaleOfLanguageId(int id);

// Makes the interface follow the language id. Unknown ids change nothing. The locale is the
// process's default, which every thread of the interface shares.
void SetUiLanguage(int id);
