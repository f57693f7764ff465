/*
 * Maps Windows language ids to Qt locales, makes a recognised one the process default, and reads
 * the installation's own id, as text, from the settings store.
 */
#include "foundation/UiLanguage.h"

#include "platform/Format.h"
#include "platform/SettingsStore.h"

QLocale LocaleOfLanguageId(int id) {
  switch (id) {
  case 2052: return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
  case 1033: return QLocale(QLocale::English, QLocale::UnitedStates);
  case 2070: return QLocale(QLocale::Portuguese, QLocale::Portugal);
  case 1046: return QLocale(QLocale::Portuguese, QLocale::Brazil);
  case 1049: return QLocale(QLocale::Russian, QLocale::Russia);
  default: return QLocale::c();
  }
}

void SetUiLanguage(int id) {
  const QLocale locale = LocaleOfLanguageId(id);
  // The C locale marks an unknown id, so id 1031 for example leaves the earlier default in place.
  if (locale.language() != QLocale::C)
    QLocale::setDefault(locale);
}

bool ReadInstallLanguageValue(QString* value) {
  return SettingsStore::RegQueryString(FormatText(kInstallLanguageKey, kProgramName), "LANG",
                                       value);
}
