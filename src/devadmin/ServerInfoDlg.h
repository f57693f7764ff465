#pragma once
// The device form (dialog 165), the page beside the device-management tree: it shows the device
// of the selected node for editing, or a new device (defaults, or one found by a search page) to
// add under the selected area; it deletes devices and carries the area and remote-configuration
// commands of the tree.
//
// An edit writes only the columns the form shows; arming, schedules, transfer server, off-line
// handling and sound stay. The network steps of an addition or an edit (login probes, the
// platform look-up) run on a worker behind a busy note, never on the user-interface thread.

#include "devadmin/DeviceAddition.h"
#include "devadmin/DeviceFormRules.h"
#include "platform/WinTypes.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CDeviceBase;
class CIDevice;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TConfigTree;

class TServerInfoDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr UINT IDD = 165;
  enum : int {
    IDC_NAME = 1157,
    IDC_ADDRESS = 1161,
    IDC_IP = 16192,
    IDC_PORT = 1158,
    IDC_USER = 1135,
    IDC_PASSWORD = 1138,
    IDC_CHANNELS = 1159,
    IDC_AREA = 1141,
    IDC_PROTOCOL = 1164,
    IDC_KIND_IP = 16190,
    IDC_KIND_DOMAIN = 16191,
    IDC_KIND_P2P = 16193,
    IDC_NEW = 16185,
    IDC_DELETE = 1086,
    IDC_ADD_AREA = 16182,
    IDC_RENAME_AREA = 16183,
    IDC_DELETE_AREA = 16184,
    IDC_REMOTE_CONFIG = 16180
  };

  explicit TServerInfoDlg(QWidget* parent = nullptr);

  void SetConfigTree(TConfigTree* tree) { m_tree = tree; }
  // The probes that decide a typed-in device's type; the adapters' login probes by default.
  void SetProbe(std::function<bool(LoginProbe, const NEW_DEVICE&)> probe) {
    m_probe = std::move(probe);
  }

  // Fills the form: null a new device, a device in add mode one found by a search page, else the
  // device to edit. flag: the device-model flag (1 from back-connect).
  void ShowDevice(CIDevice* device, int flag);
  void OnOK();
  void OnNewDevice();
  void OnDeleteDevice();
  void OnAddArea();
  void OnModifyArea();
  void OnDeleteArea();
  void OnSelectIpAddress();
  void OnSelectDomain();
  void OnSelectP2P();
  // The chosen protocol's factory port and login into the fields.
  void OnSelectProtocol();
  void OnRemoteConfig();
  int GetSelectedDeviceType() const;
  void AddNewDevice();
  // Nothing calls it: the factory defaults of the address kind.
  void ResetLoginDefaults();

  BOOL m_bAddMode = 1;
  BOOL m_bProtocolCombo = 0;
  int m_nDevModel = 0;
  // The device added last (null when the addition stopped).
  CIDevice* LastAdded() const { return m_lastAdded; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct FIELDS {
    QString name, address, port = "8200", user, password, channels = "1", area, httpPort = "80",
                           mac;
  };
  void BuildControls();
  void LoadDeviceForEdit();
  void ShowFoundDevice(CIDevice* device);
  void ShowNewDevice();
  void SetAddressKind(AddressKind kind, bool onlyThis);
  AddressKind CheckedKind() const;
  void ReadControls();
  void WriteControls();
  QString EnclosingAreaName() const;
  CDeviceBase* EnclosingArea(HTREEITEM* node) const;
  FORM_REFUSAL Validate(const QString& keptAddress);
  void EditDevice();
  bool RefuseUnknownDomain(int operation, const TYPE_DECISION& decision);
  void Log(const QString& text);
  void ShowMessage(int text, int caption, int prefix = 0);

  TConfigTree* m_tree = nullptr;
  std::function<bool(LoginProbe, const NEW_DEVICE&)> m_probe;
  FIELDS m_fields;
  FIELDS m_saved;
  CIDevice* m_edited = nullptr;
  CIDevice* m_lastAdded = nullptr;
  QImage m_background;

  QLineEdit* m_name = nullptr;
  QLineEdit* m_address = nullptr;
  QLineEdit* m_ip = nullptr;
  QLineEdit* m_port = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QLineEdit* m_channels = nullptr;
  QLineEdit* m_area = nullptr;
  QComboBox* m_protocol = nullptr;
  QRadioButton* m_kindIp = nullptr;
  QRadioButton* m_kindDomain = nullptr;
  QRadioButton* m_kindP2P = nullptr;
  QLabel* m_ipLabel = nullptr;
  QLabel* m_domainLabel = nullptr;
  QLabel* m_protocolLabel = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_new = nullptr;
  QPushButton* m_delete = nullptr;
};
