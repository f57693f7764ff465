#pragma once
// The configuration module of the system's own devices, which the configuration host embeds: it
// shows the device's settings and its firmware upgrade, and reaches the device only through the
// host's two callbacks (get and set a block by command). The settings it offers: the device's
// name (command kCommandDeviceName, a NUL-padded text of kDeviceNameSize bytes).

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

class CConfigModule : public QWidget {
  Q_OBJECT

public:
  using GetHandler = int (*)(int command, long argument, void* out, int length, void* user);
  using SetHandler = int (*)(int command, long argument, const void* data, int length,
                              void* user);
  static constexpr int kCommandDeviceName = 1;
  static constexpr int kCommandUpgrade = 0x3D;
  static constexpr int kDeviceNameSize = 32;

  explicit CConfigModule(QWidget* parent = nullptr);

  void LanguageInit(const QString& file) { m_languageFile = file; }
  void SetLanguageCode(int code) { m_languageCode = code; }
  int LanguageCode() const { return m_languageCode; }
  void SetCallback(GetHandler get, SetHandler set, void* user);
  void SetCurUserNameAndIp(const QString& user, const QString& host, const QString& date);
  // Reads the settings from the device.
  void Refush();
  // Writes the settings to the device; the set callback's answer.
  int Apply();
  // Hands the firmware file to the host; the set callback's answer.
  int Upgrade();

  const QString& LanguageFile() const { return m_languageFile; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* FirmwareEdit() const { return m_firmware; }
  int LastResult() const { return m_lastResult; }

private:
  GetHandler m_get = nullptr;
  SetHandler m_set = nullptr;
  void* m_user = nullptr;
  QString m_languageFile;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_firmware = nullptr;
  QLineEdit* m_login = nullptr;
  int m_lastResult = 0;
  int m_languageCode = 0;
};

// The language index of the interface: 0 Simplified Chinese, 1 English, 2 Portuguese, 3 Russian.
int ConfigLanguageIndex();
