/*
 * Hosts the configuration module in a dialog and connects it to a device through the SDK.
 * OnInitDialog prepares the module and sends the login to a worker; its answer stores m_handle,
 * which the static get and set callbacks then use for the module's requests. SetDeviceInfo must
 * come before that, as the login copies its values. A firmware upgrade runs on a thread of its own
 * and reports through posted messages, which WindowProc turns into progress, status text or
 * closing. Closing and destruction both end in CloseDevice, which logs out.
 */
#include "devadmin/TsConfig.h"

#include "devadmin/ConfigModule.h"
#include "devadmin/DlgDVRConfig.h"
#include "devadmin/ModulePassThrough.h"
#include "devadmin/SetupCalls.h"
#include "devadmin/UpgradeProgressDlg.h"
#include "foundation/LanTable.h"
#include "platform/Folders.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>

#include <cstring>
#include <thread>

namespace {

constexpr UINT kWmClose = 0x0010;
constexpr int kPathMax = 259;
// The module names its build by a date; the device does not read it.
constexpr char kModuleDate[] = "20150601";

HWND HostOf(void* user) { return HWND(reinterpret_cast<std::uintptr_t>(user)); }

// A logout waits for the device's answer.
void CloseServer(long handle) {
  if (handle)
    SubmitSetupCall([handle] { ZELK_CloseServer(handle); });
}

} // namespace

QString ConfigModuleLanguageFile(const QString& programDir, int language) {
  static const char* const files[] = {"SimpChinese.lang", "English.lang", "Portugal.lang",
                                      "Russian.lang"};
  // An index outside 0 to 3 falls back to English, so -1 and 4 both give "English.lang", while 2
  // gives "Portugal.lang".
  const char* file = language >= 0 && language < 4 ? files[language] : "English.lang";
  return Folders::Join(programDir, QStringLiteral("Language/") + QString::fromLatin1(file));
}

CTsConfig::CTsConfig(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("CTsConfig"));
  m_module = new CConfigModule(this);
  SetContent(m_module);
  resize(1000, 600);
}

CTsConfig::~CTsConfig() {
  DetachMessages();
  CloseDevice();
}

void CTsConfig::SetDeviceInfo(const QString& host, int port, const QString& user,
                              const QString& password) {
  m_host = host;
  m_port = port;
  m_user = user;
  m_password = password;
}

void CTsConfig::OnInitDialog() {
  setWindowTitle(GetLanText(10629));
  // The callbacks get the host's window handle, never the object: a message from the library
  // after the host has gone finds no window and is dropped.
  void* self = reinterpret_cast<void*>(GetSafeHwnd().value());
  QString programDir = Folders::ProgramDir();
  if (!programDir.endsWith(QLatin1Char('/')))
    programDir += QLatin1Char('/');
  m_module->LanguageInit(ConfigModuleLanguageFile(programDir, ConfigLanguageIndex()));
  m_module->SetCallback(&CTsConfig::OnConfigGet, &CTsConfig::OnConfigSet, self);
  m_module->SetCurUserNameAndIp(m_user, m_host, QString::fromLatin1(kModuleDate));
  m_progress = new CUpgradeProgressDlg(this);
  m_progress->hide();
  // The module waits for the login, which runs on a worker: a device that does not answer holds
  // only this window.
  m_module->setEnabled(false);
  m_loggingIn = true;
  // The call owns UTF-8 copies of the login data, so the pointers given to the SDK stay valid on
  // the worker even when the dialog is gone.
  RunSetupCall(
      [host = m_host.toUtf8(), port = m_port, user = m_user.toUtf8(),
       password = m_password.toUtf8()] {
        long handle = 0;
        return ZELK_OpenServer(host.constData(), port, user.constData(), password.constData(),
                               &handle) == 0
                   ? handle
                   : 0;
      },
      [window = QPointer<CTsConfig>(this), self](long handle) {
        // The dialog may have been destroyed (null window) or closed (m_loggingIn cleared by
        // CloseDevice) while the login ran. Nobody else knows this handle then, so it is logged
        // out here; a failed login's 0 is ignored by CloseServer.
        if (!window || !window->m_loggingIn) {
          CloseServer(handle);
          return;
        }
        window->m_loggingIn = false;
        // The handle is stored before the module refreshes, because the module's requests go out
        // with m_handle. After a failed login it is 0: no message callback is set, but the module
        // is still enabled and refreshed.
        window->m_handle = handle;
        if (handle)
          ZELK_SetMessageEx(handle, &CTsConfig::OnDeviceMessage, self);
        window->m_module->setEnabled(true);
        window->m_module->Refush();
      });
}

int CTsConfig::DoModal() {
  return RunConfigHost(this, [this] {
    OnInitDialog();
    return true;
  });
}

int CTsConfig::OnConfigGet(int command, long argument, void* out, int length, void* user) {
  // The handle is looked up on each call, and the cast turns down a target of another class;
  // without a host the module gets 0.
  auto* host = dynamic_cast<CTsConfig*>(TargetFromHandle(HostOf(user)));
  return host ? ModuleConfigGet(host->m_handle, command, argument, out, length) : 0;
}

int CTsConfig::OnConfigSet(int command, long argument, const void* data, int length, void* user) {
  auto* host = dynamic_cast<CTsConfig*>(TargetFromHandle(HostOf(user)));
  // A null pointer is accepted with length 0 alone, so the copies below never read from null.
  if (!host || length < 0 || (length > 0 && !data))
    return 0;
  const char* bytes = static_cast<const char*>(data);
  // The upgrade's answer reads differently from the channel command's: 0 means started and
  // kFileCannotOpen refused, whereas a channel command returns 1 for success.
  if (command == CConfigModule::kCommandUpgrade)
    return host->StartUpgrade(QByteArray(bytes, length));
  if (command == kCommandChannel) {
    // The block's first four bytes select the action: 1 opens the channel, another value closes
    // it. A block shorter than four bytes leaves open at 0 and therefore closes. memcpy is used
    // because the block need not be aligned for an integer. The open call fills m_channelHandle,
    // which the later close needs.
    std::int32_t open = 0;
    if (length >= 4)
      std::memcpy(&open, bytes, 4);
    const int result = open == 1 ? ZELK_OpenChannel(host->m_handle, int(argument), 0, 0, 1, length,
                                                    0, 0, &host->m_channelHandle)
                                 : ZELK_CloseChannel(host->m_channelHandle);
    return result == 0 ? 1 : 0;
  }
  return ModuleConfigSet(host->m_handle, command, argument, data, length);
}

int CTsConfig::StartUpgrade(const QByteArray& path) {
  // The device is given at most kPathMax bytes: a longer path would check one file and send
  // another.
  if (path.size() > kPathMax)
    return kFileCannotOpen;
  QFile file(QString::fromUtf8(path));
  // The file is opened to prove it readable and to take its size; the SDK gets the path, not the
  // contents. An empty path fails here as well.
  if (!file.open(QIODevice::ReadOnly))
    return kFileCannotOpen;
  m_fileSize = file.size();
  file.close();
  // The progress window is created in OnInitDialog, so that must have run before an upgrade is
  // requested.
  m_progress->show();
  m_progress->SetRange();
  m_progress->SetProgress(0);
  m_upgradeResult = -1;
  // The worker holds its own copies: the host may close while the device installs.
  const long handle = m_handle;
  const QByteArray firmware = path;
  const HWND self = GetSafeHwnd();
  // The thread is detached and reports by window handle, so it never touches this object. The 0
  // returned below means that the upgrade has started; its outcome arrives later in
  // WM_UPGRADE_RESULT.
  std::thread([handle, firmware, self] {
    const int result = ZELK_UpdateServer(handle, firmware.constData());
    PostMessage(self, WM_UPGRADE_RESULT, WPARAM(result));
  }).detach();
  m_progress->SetTitle(GetLanText(11296));
  m_progress->SetStatus(GetLanText(11297));
  return 0;
}

int CTsConfig::OnDeviceMessage(long, const ZELK_MESSAGE* message, void* user) {
  if (!user || !message)
    return 0;
  // The value is copied into the posted message, so nothing refers to *message after this returns.
  if (message->code == ZELK_MSG_UPGRADE_PROGRESS)
    PostMessage(HostOf(user), WM_UPGRADE_PROGRESS, WPARAM(message->value));
  else if (message->code == ZELK_MSG_UPGRADE_CLOSED)
    PostMessage(HostOf(user), kWmClose);
  return 0;
}

LRESULT CTsConfig::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_UPGRADE_PROGRESS:
    if (!m_progress)
      return 0;
    m_progress->SetProgress(int(wParam));
    // 99 keeps the window open and 100 closes the host. The comparison is unsigned, so a negative
    // value closes it too: -1 becomes 4294967295.
    if (unsigned(wParam) >= 100) {
      m_progress->hide();
      close();
    }
    return 0;
  case kWmClose: close(); return 0;
  case WM_UPGRADE_RESULT:
    m_upgradeResult = int(wParam);
    // A failure replaces the status text and leaves the windows open. Success changes nothing
    // here: the host closes on progress of 100 or on the device's closed message.
    if (m_upgradeResult != 0 && m_progress)
      m_progress->SetStatus(GetLanText(11887));
    return 0;
  default: return 0;
  }
}

void CTsConfig::closeEvent(QCloseEvent* event) {
  if (m_progress)
    m_progress->hide();
  CloseDevice();
  CFramedDialog::closeEvent(event);
}

void CTsConfig::CloseDevice() {
  // Cleared before the handle is tested, because during a login m_handle is still 0 and this flag
  // is what tells the pending answer to log out again.
  m_loggingIn = false;
  if (!m_handle)
    return;
  // The callback is removed before the logout is queued. Zeroing m_handle afterwards makes a
  // second call harmless, as when the destructor follows closeEvent.
  ZELK_SetMessageEx(m_handle, nullptr, nullptr);
  CloseServer(m_handle);
  m_handle = 0;
}
