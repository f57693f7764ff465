#pragma once
// CSetupWizardManualAddServer: the wizard's dialog that adds one device by hand (name, address of
// an IP, domain or P2P kind, ports, channels, login), or, in correction mode, a found device
// whose default login the device refused, with the values found. The login is proved before
// anything is stored; then the device goes the one road of a device addition into the area that
// is current in the device-management tree.
//
// Probes and platform look-ups run on a worker behind a busy note; the dialog takes no input
// meanwhile. Passwords are never traced or shown outside the password edit.

#include "devadmin/DeviceAddSteps.h"
#include "platform/WinTypes.h"
#include "wizard/WizardAddRules.h"

#include "widgets/FramedDialog.h"

#include <functional>

class CIDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// What a login probe of the dialog gave: success, the library's code, or a domain that the
// platform does not know.
struct MANUAL_PROBE_RESULT {
  bool ok = false;
  int error = 0;
  bool unknownDomain = false;
};

// The adapters' probe for the choice: the own, DVR or camera family's probe of the address and
// port, the ONVIF probe of the address with the port, or the platform look-up of a domain followed
// by the P2P probe of the platform's id (of the address itself when the platform does not answer).
MANUAL_PROBE_RESULT RunManualProbe(ManualProbe choice, const NEW_DEVICE& device);

class CSetupWizardManualAddServer : public CFramedDialog {
  Q_OBJECT

public:
  static constexpr UINT IDD = 1732;
  enum : int {
    IDC_KIND_IP = 16190,
    IDC_KIND_DOMAIN = 16191,
    IDC_KIND_P2P = 16193,
    IDC_PROTOCOL = 16274,
    IDC_NAME = 16275,
    IDC_ADDRESS = 16276,
    IDC_PORT = 16277,
    IDC_CHANNELS = 16278,
    IDC_USER = 16279,
    IDC_PASSWORD = 16280,
    IDC_ADD_CLOSE = 16260,
    IDC_ADDRESS_LABEL = 1226,
    IDC_PROTOCOL_LABEL = 1236
  };
  enum : int { kCorrectionMode = 0, kManualMode = 1 };

  explicit CSetupWizardManualAddServer(QWidget* parent = nullptr);

  // Takes the values of a found device; the caption becomes text 11305. The mode stays manual
  // until SetMode.
  void FillFromDevice(CIDevice* device);
  void SetMode(int mode) { m_nMode = mode; }
  int Mode() const { return m_nMode; }
  int GetSelectedDeviceType() const;
  void OnAddAndClose();
  void OnSelectKind(AddressKind kind);
  // Stores the proved device under the current area of the device-management tree.
  void AddDevice();

  // Runs after a successful add, before the dialog ends (the search page's list reload).
  std::function<void()> onAdded;
  // The probes of the dialog and of the type decision; the adapters' by default.
  std::function<MANUAL_PROBE_RESULT(ManualProbe, const NEW_DEVICE&)> probe;
  DeviceProbe typeProbe;
  // The device added last; null when nothing was added.
  CIDevice* LastAdded() const { return m_lastAdded; }

private:
  struct FIELDS {
    QString name, address, port = "8200", channels = "1", user, password, httpPort = "80", mac;
  };
  void BuildControls();
  // The port and login fields take the defaults of the type chosen.
  void ApplyTypeDefaults();
  void ReadControls();
  void WriteControls();
  AddressKind CheckedKind() const;
  bool ProveLogin();
  void Log(const QString& text);
  void ShowMessage(int text, int caption, int prefix = 0);

  FIELDS m_fields;
  int m_nMode = kManualMode;
  int m_deviceType = 0;
  CIDevice* m_lastAdded = nullptr;
  QRadioButton* m_kindIp = nullptr;
  QRadioButton* m_kindDomain = nullptr;
  QRadioButton* m_kindP2P = nullptr;
  QComboBox* m_protocol = nullptr;
  QLabel* m_protocolLabel = nullptr;
  QLabel* m_addressLabel = nullptr;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLineEdit* m_port = nullptr;
  QLineEdit* m_channels = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
};
