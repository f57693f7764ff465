#pragma once
// What the system settings page uses of the application object, which lies above it: the
// settings it edits (the application's system-configuration record, by their Systemcfg.xml
// names), the language, saving the record and the effects of a save on the running program.
// The application provides it; tests provide their own.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

class CComMng;

struct SystemSettingsValues {
  int AlarmLogSaved = 20;
  int OperateLogSaved = 30;
  int ConnectionTime = -1;
  int AutoRun = 0;
  int AutoLogin = 0;
  int PreviewWndSave = 0;
  int ShowPicture = 1;
  int PopupAlarmWnd = 0;
  int MainStreamOnDbClick = 0;
  int ComPortOpen = 0;
  int StartupDisplayWizard = 0;
  int DefaultOpenVideo = 0;
  int TimedCapture = 5;
  int ClearAlarmStatusTime = 5;
  int ShowAlarmStatus = 1;
  int StartNotifyServer = 1;
  int AutoSearchAddDevice = 0;
  int NotifyServerPort = 5566;
  QString Picture;    // snapshot folder
  QString DownRecord; // download folder
  QString RecordCut;  // clip folder
  QStringList Disk;   // the recording folders in use
  unsigned ResSize = 10240;
  unsigned SwitchTime = 30;
  int NormalRecSaved = 30;
  int AlarmRecSaved = 30;
  int ProcDiskFull = 0;
  int RecordStreamType = 0;

  friend bool operator==(const SystemSettingsValues&, const SystemSettingsValues&) = default;
};

class ISystemSettingsHost {
public:
  virtual ~ISystemSettingsHost() = default;
  // The application's record and its new values (the page stores what a save has accepted).
  virtual SystemSettingsValues Settings() const = 0;
  virtual void StoreSettings(const SystemSettingsValues& values) = 0;
  // Writes the record into Systemcfg.xml (CQelDvrClientApp::SaveSystemConfig); false when the
  // file did not take it.
  virtual bool SaveSystemConfig() = 0;
  // The interface language index (0-3) and its change before a save.
  virtual int LanguageIndex() const = 0;
  virtual void SetLanguageIndex(int index) = 0;
  virtual void ApplyConnectionTime(int value) = 0;
  virtual HWND MainWindow() const = 0;
  // The user-interface thread's serial-port settings dialog; null when the program has none.
  virtual CComMng* SerialSettingsDialog() = 0;
};
