#pragma once
// CSetupWizardGenQRCode: page 3 of the setup wizard. It lists the devices of the database and
// shows the QR code of a device's domain name, to be read from the screen with a phone. An
// address that already is a domain name is encoded as it is; for any other the device is asked,
// through the ZELK SDK, for its domain configuration. Device passwords never show: the list
// masks them and the page keeps them aside for the login.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class CCheckListCtrl;
class QLineEdit;

// The page's test of an address that is a domain name already: its last three characters are
// exactly ".cn", "net" or "com".
bool IsWizardDomainAddress(const QString& address);
// The domain of the 728-byte configuration record (ZELK command 0x20130): the text at byte 76,
// ".", the text at byte 140; each text ends at its zero byte or the end of its field.
QString DomainOfConfigRecord(const QByteArray& record);
// The bytes a domain text is encoded as: ASCII as it is, a name with other letters in its
// ASCII-compatible form, anything else in UTF-8.
QByteArray QrBytesOfDomain(const QString& domain);

class CSetupWizardGenQRCode : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1733;
  static constexpr unsigned kDomainConfig = 0x20130;
  static constexpr int kDomainConfigSize = 728;
  static constexpr int kQrLeft = 457;
  static constexpr int kQrTop = 160;
  static constexpr int kQrSide = 281;

  explicit CSetupWizardGenQRCode(QWidget* parent = nullptr);

  void LoadDeviceList();
  void ClearDeviceList();
  // The row selection of a click in the list: shows and encodes the domain of the first
  // selected row; nothing without a selection.
  void OnClickDeviceList();

  QWidget* GetDlgItem(int id) const;
  QString DomainText() const { return m_domain; }
  // The QR picture: one pixel a module with a light quiet zone of 4 modules.
  const QImage& QrPicture() const { return m_qr; }

  static QString FixedHostName() { return QStringLiteral("www.vornzud.com"); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Login {
    QString address;
    int port = 0;
    QString user;
    QString password;
  };
  void EncodeAndDraw(const QString& text);
  void AskDevice(const Login& login);
  // The device's answer: its domain, or nothing when it could not be logged in to.
  void TakeDomain(const std::optional<QString>& domain);
  void ShowDomainText(const QString& text);

  CCheckListCtrl* m_list;
  QLineEdit* m_domainEdit;
  std::vector<Login> m_logins; // one per row, the passwords kept out of the list
  QString m_domain;
  QImage m_qr;
  int m_level = 1;
  int m_version = 0;
  bool m_autoExtend = true;
  int m_mask = -1;
  int m_asked = 0; // the clicks that asked a device
};
