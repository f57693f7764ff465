/*
 * Copies the system settings between the application's configuration record and the value struct
 * that the settings page edits. Settings builds a new struct on each call, so edits to it change
 * nothing until StoreSettings copies them back. Saving is a separate call to SaveSystemConfig, and
 * the remaining methods pass straight through to the application.
 */
#include "shell/AppSettingsHost.h"

#include "device/ObjectRegistry.h"
#include "shell/QelDvrClientApp.h"

SystemSettingsValues CAppSettingsHost::Settings() const {
  const SystemConfig& c = TheApp().m_SysConfig;
  const RECORD_CONFIG& r = c.RecordConfig;
  SystemSettingsValues v;
  v.AlarmLogSaved = c.AlarmLogSaved;
  v.OperateLogSaved = c.OperateLogSaved;
  v.ConnectionTime = c.ConnectionTime;
  v.AutoRun = c.AutoRun;
  v.AutoLogin = c.AutoLogin;
  v.PreviewWndSave = c.PreviewWndSave;
  v.ShowPicture = c.ShowPicture;
  v.PopupAlarmWnd = c.PopupAlarmWnd;
  v.MainStreamOnDbClick = c.MainStreamOnDbClick;
  v.ComPortOpen = c.ComPortOpen;
  v.StartupDisplayWizard = c.StartupDisplayWizard;
  v.DefaultOpenVideo = c.DefaultOpenVideo;
  v.TimedCapture = c.TimedCapture;
  v.ClearAlarmStatusTime = c.ClearAlarmStatusTime;
  v.ShowAlarmStatus = c.ShowAlarmStatus;
  v.StartNotifyServer = c.StartNotifyServer;
  v.AutoSearchAddDevice = c.AutoSearchAddDevice;
  v.NotifyServerPort = c.NotifyServerPort;
  v.Picture = c.Picture;
  v.DownRecord = c.DownRecord;
  v.RecordCut = c.RecordCut;
  // Empty slots are skipped, so the list has no gaps: slots "D", "", "E" become a list of two, and
  // storing it puts "E" in slot 1.
  for (const QString& disk : r.Disk)
    if (!disk.isEmpty())
      v.Disk << disk;
  v.ResSize = unsigned(r.ResSize);
  v.SwitchTime = unsigned(r.SwitchTime);
  v.NormalRecSaved = r.NormalRecSaved;
  v.AlarmRecSaved = r.AlarmRecSaved;
  v.ProcDiskFull = r.ProcDiskFull;
  v.RecordStreamType = r.RecordStreamType;
  return v;
}

// AutoLogin and ComPortOpen go to the file only: the running program keeps its values.
void CAppSettingsHost::StoreSettings(const SystemSettingsValues& v) {
  // These are references to the live record, so each assignment takes effect in the running
  // program at once.
  SystemConfig& c = TheApp().m_SysConfig;
  RECORD_CONFIG& r = c.RecordConfig;
  c.AlarmLogSaved = v.AlarmLogSaved;
  c.OperateLogSaved = v.OperateLogSaved;
  c.ConnectionTime = v.ConnectionTime;
  c.AutoRun = v.AutoRun;
  c.PreviewWndSave = v.PreviewWndSave;
  c.ShowPicture = v.ShowPicture;
  c.PopupAlarmWnd = v.PopupAlarmWnd;
  c.MainStreamOnDbClick = v.MainStreamOnDbClick;
  c.StartupDisplayWizard = v.StartupDisplayWizard;
  c.DefaultOpenVideo = v.DefaultOpenVideo;
  c.TimedCapture = v.TimedCapture;
  c.ClearAlarmStatusTime = v.ClearAlarmStatusTime;
  c.ShowAlarmStatus = v.ShowAlarmStatus;
  c.StartNotifyServer = v.StartNotifyServer;
  c.AutoSearchAddDevice = v.AutoSearchAddDevice;
  c.NotifyServerPort = v.NotifyServerPort;
  c.Picture = v.Picture;
  c.DownRecord = v.DownRecord;
  c.RecordCut = v.RecordCut;
  // All slots are emptied first; otherwise a shorter list would leave old disks behind it. Entries
  // beyond kMaxRecordDisks are dropped.
  r.Disk = {};
  for (int i = 0; i < std::min(int(v.Disk.size()), kMaxRecordDisks); ++i)
    r.Disk[size_t(i)] = v.Disk[i];
  r.ResSize = int(v.ResSize);
  r.SwitchTime = int(v.SwitchTime);
  r.NormalRecSaved = v.NormalRecSaved;
  r.AlarmRecSaved = v.AlarmRecSaved;
  r.ProcDiskFull = v.ProcDiskFull;
  r.RecordStreamType = v.RecordStreamType;
}

bool CAppSettingsHost::SaveSystemConfig() { return TheApp().SaveSystemConfig(); }
int CAppSettingsHost::LanguageIndex() const { return TheApp().m_nLanguage; }
void CAppSettingsHost::SetLanguageIndex(int index) { TheApp().m_nLanguage = index; }
// The leading colons select the global function; without them the method would call itself without
// end.
void CAppSettingsHost::ApplyConnectionTime(int value) { ::ApplyConnectionTime(value); }
HWND CAppSettingsHost::MainWindow() const { return GetMainWindow(); }

CAppSettingsHost& AppSettingsHost() {
  // Made on the first call and shared by all callers, so a dialog handed to
  // SetSerialSettingsDialog is the one the settings page gets.
  static CAppSettingsHost host;
  return host;
}
