/*
 * Gives the wizard's pages a working copy of the recording settings. TakeFromApp fills the copy
 * from the application's record, the pages edit it through Settings, and SaveSystemConfig writes
 * it back and saves. Until then the application keeps its old values, except for the start-up
 * flag, which goes to both at once.
 */
#include "shell/AppWizardHost.h"

#include "shell/MainFrame.h"
#include "shell/QelDvrClientApp.h"

CAppWizardHost::CAppWizardHost() { TakeFromApp(); }

void CAppWizardHost::TakeFromApp() {
  const SystemConfig& c = TheApp().m_SysConfig;
  // Starting from a new struct keeps the disk list from growing with each reload, since folders
  // are appended.
  WizardRecordSettings s;
  s.Picture = c.Picture;
  s.DownRecord = c.DownRecord;
  s.RecordCut = c.RecordCut;
  // Entries that yield no folder are left out, and later ones move up.
  for (const QString& entry : c.RecordConfig.Disk)
    if (const QString folder = RecordDiskFolder(entry); !folder.isEmpty())
      s.Disk << folder;
  s.ResSize = unsigned(c.RecordConfig.ResSize);
  s.SwitchTime = unsigned(c.RecordConfig.SwitchTime);
  s.NormalRecSaved = c.RecordConfig.NormalRecSaved;
  s.AlarmRecSaved = c.RecordConfig.AlarmRecSaved;
  s.ProcDiskFull = c.RecordConfig.ProcDiskFull;
  s.RecordStreamType = c.RecordConfig.RecordStreamType;
  s.DefaultOpenVideo = c.DefaultOpenVideo;
  s.PreviewWndSave = c.PreviewWndSave;
  s.StartupDisplayWizard = c.StartupDisplayWizard;
  m_settings = s;
}

void CAppWizardHost::SaveSystemConfig() {
  SystemConfig& c = TheApp().m_SysConfig;
  const WizardRecordSettings& s = m_settings;
  c.Picture = s.Picture;
  c.DownRecord = s.DownRecord;
  c.RecordCut = s.RecordCut;
  // Every slot is written: with two folders, slots 0 and 1 receive them and the rest become empty.
  for (std::size_t i = 0; i < c.RecordConfig.Disk.size(); ++i)
    c.RecordConfig.Disk[i] = i < std::size_t(s.Disk.size()) ? s.Disk[qsizetype(i)] : QString();
  c.RecordConfig.ResSize = int(s.ResSize);
  c.RecordConfig.SwitchTime = int(s.SwitchTime);
  c.RecordConfig.NormalRecSaved = s.NormalRecSaved;
  c.RecordConfig.AlarmRecSaved = s.AlarmRecSaved;
  c.RecordConfig.ProcDiskFull = s.ProcDiskFull;
  c.RecordConfig.RecordStreamType = s.RecordStreamType;
  c.DefaultOpenVideo = s.DefaultOpenVideo;
  c.PreviewWndSave = s.PreviewWndSave;
  TheApp().SaveSystemConfig();
}

HWND CAppWizardHost::MainWindow() const {
  // A missing main window and one of another type both give null here, and so an empty handle.
  auto* frame = dynamic_cast<CMainFrame*>(TheApp().m_pMainWnd.data());
  return frame ? frame->GetSafeHwnd() : HWND();
}

void CAppWizardHost::ReloadSystemConfig() {
  TheApp().LoadSystemConfig();
  TakeFromApp();
}

void CAppWizardHost::SetWizardFlag(int flag) {
  TheApp().m_bWizardAdding = flag;
  // The flag is already cleared when the frame is told to open the video held back during the
  // wizard.
  if (flag == 0)
    if (auto* frame = dynamic_cast<CMainFrame*>(TheApp().m_pMainWnd.data()))
      frame->OpenVideoHeldByWizard();
}

void CAppWizardHost::SetStartupDisplayWizard(int show) {
  m_settings.StartupDisplayWizard = show;
  TheApp().m_SysConfig.StartupDisplayWizard = show;
}

int ShowSetupWizard() {
  // Every road in (start-up, the tray menu) passes here: the wizard's steps add and change
  // devices.
  if (!TheApp().CheckRight(kRightDeviceManagement))
    return IDCANCEL;
  // Outlives the wizard's pages, which keep it; each showing starts from the current settings.
  static CAppWizardHost host;
  // The constructor runs only for the first showing, so later ones depend on this reload to drop
  // edits left unsaved.
  host.ReloadSystemConfig();
  return TheApp().m_SetupWizard.DoModal(&host, TheApp().m_pMainWnd.data());
}
