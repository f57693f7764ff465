#pragma once
// The user-interface language: the locale that number, date and text formatting follow.

#include <QLocale>

// The locale of a Windows language id of the interface: 2052 Simplified Chinese, 1033
// English, 2070 Portuguese (Portugal), 1046 Portuguese (Brazil), 1049 Russian. Other ids give
// the C locale.
QLocale LocaleOfLanguageId(int id);

// Makes the interface follow the language id. Unknown ids change nothing. The locale is the
// process's default, which every thread of the interface shares.
void SetUiLanguage(int id);
