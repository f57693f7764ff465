#pragma once
// The configuration window of the other devices of the SDK (1714): the configuration module on
// the device's own login, which the window does not close. Its title names the device and its
// channel count as the device reports them.

#include "platform/WindowMessages.h"
#include "widgets/FramedDialog.h"

#include <QString>

class CConfigModule;

class CDMSRemoteCfgDlg : public CFramedDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1714;

  explicit CDMSRemoteCfgDlg(QWidget* parent = nullptr);
  ~CDMSRemoteCfgDlg() override { DetachMessages(); }

  void SetDeviceInfo(long loginHandle, const QString& user, const QString& password,
                     int streamMode);
  void OnInitDialog();
  int DoModal();

  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
  CConfigModule* Module() const { return m_module; }

private:
  static int OnConfigGet(int command, long argument, void* out, int length, void* user);
  static int OnConfigSet(int command, long argument, const void* data, int length, void* user);

  long m_handle = 0;
  QString m_user;
  QString m_password;
  int m_streamMode = 0;
  CConfigModule* m_module = nullptr;
};

// The language value the module takes for a language index.
int DmsLanguageCode(int language);
