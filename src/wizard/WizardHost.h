#pragma once
// What the wizard's pages use of the application object, which lies above the wizard: the
// settings of the system configuration that the base configuration page edits, by their
// Systemcfg.xml names, and the saving of the whole configuration. The application provides it
// when it shows the wizard; tests provide their own.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

struct WizardRecordSettings {
  QString Picture;    // snapshot folder
  QString DownRecord; // download folder
  QString RecordCut;  // clip folder
  QStringList Disk;   // the recording folders in use, each ending with '/'
  unsigned ResSize = 0;
  unsigned SwitchTime = 0;
  int NormalRecSaved = 0;
  int AlarmRecSaved = 0;
  int ProcDiskFull = 0;
  int RecordStreamType = 0;
  int DefaultOpenVideo = 0;
  int PreviewWndSave = 0;
  int StartupDisplayWizard = 1;
};

class IWizardHost {
public:
  virtual ~IWizardHost() = default;
  // The application's record; the pages change it in place.
  virtual WizardRecordSettings& Settings() = 0;
  // Writes the record into Systemcfg.xml (CQelDvrClientApp::SaveSystemConfig).
  virtual void SaveSystemConfig() = 0;
  virtual HWND MainWindow() const = 0;
  // Reads Systemcfg.xml into the record again (CQelDvrClientApp::LoadSystemConfig).
  virtual void ReloadSystemConfig() {}
  // CQelDvrClientApp::WizardFlag.
  virtual void SetWizardFlag(int) {}
  // The application takes the start-up choice that the wizard wrote into Systemcfg.xml.
  virtual void SetStartupDisplayWizard(int show) { Settings().StartupDisplayWizard = show; }
};
