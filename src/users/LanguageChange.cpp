#include "users/LanguageChange.h"

#include "foundation/DebugTrace.h"
#include "foundation/UiLanguage.h"
#include "platform/Format.h"
#include "platform/SettingsStore.h"
#include "users/RestartFlag.h"
#include "users/SystemSettingsHost.h"
#include "users/UserDialogs.h"

QString LanguageRegistryText(int index) {
  static const char* const texts[] = {"2052", "1033", "1046", "1049"};
  return QString::fromLatin1(index >= 0 && index < 4 ? texts[index] : texts[0]);
}

bool RunLanguageChange(ISystemSettingsHost* host, int index, QWidget* parent) {
  SettingsStore::RegSetString(FormatText(kInstallLanguageKey, kProgramName), QStringLiteral("LANG"),
                              LanguageRegistryText(index));
  // A question, not an error: captioned as every question is.
  if (ShowTextBox(10610, 10292, 1, parent) != IDOK) {
    host->SaveSystemConfig();
    return false;
  }
  DebugTrace(u"Language change to %d: restarting\n", index);
  host->SetLanguageIndex(index);
  host->SaveSystemConfig();
  // The main frame's close removes the tray icon, stores the exit entry and starts the program
  // again; the database stays as it is.
  RequestProgramRestart();
  return true;
}
