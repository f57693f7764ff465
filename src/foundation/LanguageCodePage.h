#pragma once
// The narrow character set of an interface language, for peers that speak the language's code
// page rather than UTF-8: GBK for Simplified Chinese (index 0), windows-1252 for English and
// Portuguese (1, 2), windows-1251 for Russian (3). A character the code page lacks becomes '?'.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QByteArray ToLanguageCodePage(const QString& text, int languageIndex);
// Valid UTF-8 is taken as such (what current clients send); other bytes are read in the
// language's code page.
QString FromPeerText(QByteArrayView bytes, int languageIndex);
