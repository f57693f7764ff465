#include "devadmin/DMSRemoteCfgDlg.h"

#include "adapters/ZelkSdk.h"
#include "devadmin/ConfigModule.h"
#include "devadmin/ModulePassThrough.h"

#include <cstring>

namespace {

CDMSRemoteCfgDlg* HostOf(void* user) {
  return dynamic_cast<CDMSRemoteCfgDlg*>(
      TargetFromHandle(HWND(reinterpret_cast<std::uintptr_t>(user))));
}

} // namespace

int DmsLanguageCode(int language) {
  static constexpr int codes[] = {1, 0, 3, 4};
  return language >= 0 && language < 4 ? codes[language] : 4;
}

CDMSRemoteCfgDlg::CDMSRemoteCfgDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CDMSRemoteCfgDlg"));
  m_module = new CConfigModule(this);
  SetContent(m_module);
  resize(1000, 600);
}

void CDMSRemoteCfgDlg::SetDeviceInfo(long loginHandle, const QString& user,
                                     const QString& password, int streamMode) {
  m_handle = loginHandle;
  m_user = user;
  m_password = password;
  m_streamMode = streamMode;
}

void CDMSRemoteCfgDlg::OnInitDialog() {
  m_module->SetCallback(&CDMSRemoteCfgDlg::OnConfigGet, &CDMSRemoteCfgDlg::OnConfigSet,
                        reinterpret_cast<void*>(GetSafeHwnd().value()));
  m_module->SetLanguageCode(DmsLanguageCode(ConfigLanguageIndex()));
  m_module->SetCurUserNameAndIp(m_user, QString(), QString());
  m_module->Refush();
  ZELK_SERVER_INFO info;
  if (m_handle && ZELK_GetServerInfo(m_handle, &info) == 0)
    setWindowTitle(QStringLiteral("%1(%2)")
                       .arg(QString::fromUtf8(info.name, qsizetype(strnlen(info.name, sizeof info.name))))
                       .arg(info.number));
}

int CDMSRemoteCfgDlg::DoModal() {
  OnInitDialog();
  return exec();
}

int CDMSRemoteCfgDlg::OnConfigGet(int command, long argument, void* out, int length, void* user) {
  CDMSRemoteCfgDlg* host = HostOf(user);
  return host ? ModuleConfigGet(host->m_handle, command, argument, out, length) : 0;
}

int CDMSRemoteCfgDlg::OnConfigSet(int command, long argument, const void* data, int length,
                                  void* user) {
  CDMSRemoteCfgDlg* host = HostOf(user);
  // The upgrade belongs to the configuration-module host: this window has no upgrade.
  if (!host || command == CConfigModule::kCommandUpgrade)
    return 0;
  return ModuleConfigSet(host->m_handle, command, argument, data, length);
}
