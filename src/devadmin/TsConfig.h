#pragma once
// The configuration host of the devices that carry the configuration module (1734): it logs in
// to the device with the SDK, embeds the module, passes the module's get and set blocks through
// to the device, and runs the firmware upgrade the module asks for with its progress window.
//
// The device library reports upgrade progress on its own thread; that thread only posts messages
// to the host (WM_UPGRADE_PROGRESS, WM_CLOSE), which works them on the user-interface thread. The
// upgrade worker holds copies only, so closing the host never waits for it; its result comes
// back as WM_UPGRADE_RESULT, and a failure stays on the progress window.

#include "adapters/ZelkSdk.h"
#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

#include <QString>

class CConfigModule;
class CUpgradeProgressDlg;

// wParam: the SDK's result of the upgrade (0 installed).
inline constexpr UINT WM_UPGRADE_RESULT = 11025;

class CTsConfig : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1734;
  static constexpr int kFileCannotOpen = 0x10000017;
  static constexpr int kCommandChannel = 0x47; // 'G'

  explicit CTsConfig(QWidget* parent = nullptr);
  ~CTsConfig() override;

  void SetDeviceInfo(const QString& host, int port, const QString& user, const QString& password);
  // Sets the module up, creates the hidden progress window and starts the login; the module
  // waits disabled until the device answers, then reads its settings.
  void OnInitDialog();
  int DoModal();

  static int OnConfigGet(int command, long argument, void* out, int length, void* user);
  static int OnConfigSet(int command, long argument, const void* data, int length, void* user);
  static int OnDeviceMessage(long handle, const ZELK_MESSAGE* message, void* user);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  long LoginHandle() const { return m_handle; }
  // The login is on its way to the device.
  bool LoggingIn() const { return m_loggingIn; }
  CConfigModule* Module() const { return m_module; }
  CUpgradeProgressDlg* Progress() const { return m_progress; }
  int UpgradeResult() const { return m_upgradeResult; }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  int StartUpgrade(const QByteArray& path);
  void CloseDevice();

  QString m_host;
  int m_port = 0;
  QString m_user;
  QString m_password;
  long m_handle = 0;
  bool m_loggingIn = false;
  long m_channelHandle = 0;
  qint64 m_fileSize = 0;
  int m_upgradeResult = -1; // none yet
  CConfigModule* m_module = nullptr;
  CUpgradeProgressDlg* m_progress = nullptr;
};

// The module's language file for a language index, below the program folder.
QString ConfigModuleLanguageFile(const QString& programDir, int language);
