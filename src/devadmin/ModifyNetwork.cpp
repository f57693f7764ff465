/*
 * Edits a found device's network record in a form and sends it to the device. The constructor
 * builds the fields and fills them from the caller's record through OnInitDialog; the record stays
 * unchanged until the user confirms in OnApply. OnApply then copies the fields into that same
 * record, sends it and, on success, removes the result row and closes. The dialog keeps plain
 * pointers to record and page, so both must outlive it.
 */
#include "devadmin/ModifyNetwork.h"

#include "adapters/ZelkSearch.h"
#include "devadmin/FoundDeviceRules.h"
#include "devadmin/ServerScanfDlg.h"
#include "foundation/LanTable.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr std::uint32_t kNetRecordBytes = 76;

} // namespace

// Copies the bytes as they lie in memory, so the text does not depend on the machine's byte order:
// C0 A8 01 0A gives 192.168.1.10.
QString NetOrderAddressText(std::uint32_t address) {
  std::uint8_t b[4];
  std::memcpy(b, &address, sizeof b);
  return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

bool ParseNetOrderAddress(const QString& text, std::uint32_t* address) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4)
    return false;
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const uint value = parts[i].toUInt(&ok);
    if (!ok || value > 255)
      return false;
    b[i] = std::uint8_t(value);
  }
  std::memcpy(address, b, sizeof b);
  return true;
}

CModifyNetwrok::CModifyNetwrok(TServerScanfDlg* page, int row, NETWORK_MODIFY_INFO* record)
    : CFramedDialog(page), m_page(page), m_row(row), m_record(record) {
  setObjectName(QString::number(IDD));
  setWindowTitle(GetLanText(11837));
  auto* form = new QFormLayout;
  m_dhcp = CreateControl<QCheckBox>(this, IDC_DHCP);
  connect(m_dhcp, &QCheckBox::clicked, this, &CModifyNetwrok::OnDhcp);
  form->addRow(m_dhcp);
  const auto edit = [this, form](int id, int labelId, int textId) {
    auto* e = CreateControl<QLineEdit>(this, id);
    auto* label = CreateControl<QLabel>(this, labelId);
    label->setText(GetLanText(textId));
    form->addRow(label, e);
    return e;
  };
  m_dataPort = edit(IDC_DATA_PORT, 16229, 11826);
  m_webPort = edit(IDC_WEB_PORT, 16230, 11827);
  const int ids[4] = {IDC_IP, IDC_MASK, IDC_GATEWAY, IDC_DNS};
  const int labels[4] = {16231, 16232, 16235, 16233};
  const int texts[4] = {11828, 11829, 11830, 11831};
  const QRegularExpression dotted(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}"));
  for (int i = 0; i < 4; ++i) {
    m_address[i] = edit(ids[i], labels[i], texts[i]);
    m_address[i]->setValidator(new QRegularExpressionValidator(dotted, m_address[i]));
  }
  for (QLineEdit* port : {m_dataPort, m_webPort})
    port->setValidator(new QIntValidator(0, 65535, port));
  m_mac = edit(IDC_MAC, 16234, 11832);
  m_mac->setReadOnly(true);

  auto* buttons = new QDialogButtonBox(this);
  // The click leads to OnApply rather than to accept, so the dialog closes with Accepted only
  // after the device took the record.
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::ActionRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CModifyNetwrok::OnApply);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, kCaptionHeight + 12, 16, 12);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(400);
  // Must come last, as it writes into the fields created above.
  OnInitDialog();
}

void CModifyNetwrok::OnInitDialog() {
  m_dhcp->setText(GetLanText(11825));
  MacBytes mac{};
  std::memcpy(mac.data(), m_record->mac, mac.size());
  m_mac->setText(MacText(mac));
  const std::uint32_t values[4] = {m_record->ip, m_record->mask, m_record->gateway, m_record->dns};
  for (int i = 0; i < 4; ++i)
    m_address[i]->setText(NetOrderAddressText(values[i]));
  m_dhcp->setChecked(m_record->dhcp != 0);
  m_dataPort->setText(QString::number(m_record->dataPort));
  m_webPort->setText(QString::number(m_record->webPort));
  // Needed because setChecked does not emit clicked, so OnDhcp does not run for the value loaded
  // from the record.
  EnableAddresses();
}

void CModifyNetwrok::EnableAddresses() {
  for (QLineEdit* e : m_address)
    e->setEnabled(!m_dhcp->isChecked());
}

void CModifyNetwrok::OnDhcp() { EnableAddresses(); }

// Gives the port typed, or reports a bad one, puts the previous port back in the field and returns
// that. The validator admits 0 and an empty field, so the lower limit of 1 is enforced here.
int CModifyNetwrok::ReadPort(QLineEdit* edit, std::uint32_t previous) {
  bool ok = false;
  const int port = edit->text().toInt(&ok);
  if (ok && port >= 1 && port <= 65535)
    return port;
  MyMessageBox::Show(GetLanText(11840), GetLanText(10292), 0);
  edit->setText(QString::number(previous));
  return int(previous);
}

void CModifyNetwrok::OnApply() {
  const int dataPort = ReadPort(m_dataPort, m_record->dataPort);
  const int webPort = ReadPort(m_webPort, m_record->webPort);
  if (MyMessageBox::Show(GetLanText(11833), GetLanText(10292), 1) != IDOK)
    return;
  // With DHCP on the disabled addresses are still sent, as the device expects a whole record.
  std::uint32_t* fields[4] = {&m_record->ip, &m_record->mask, &m_record->gateway, &m_record->dns};
  for (int i = 0; i < 4; ++i) {
    std::uint32_t value = 0;
    // A text that does not parse leaves the record's present address in place.
    if (ParseNetOrderAddress(m_address[i]->text(), &value))
      *fields[i] = value;
  }
  m_record->dhcp = m_dhcp->isChecked() ? 1 : 0;
  m_record->dataPort = std::uint32_t(dataPort);
  m_record->webPort = std::uint32_t(webPort);
  m_record->size = kNetRecordBytes;
  if (ZELK_ModifyNewWork(m_record, 1) != 0) {
    MyMessageBox::Show(GetLanText(11836), GetLanText(10292), 0);
    return;
  }
  if (m_page)
    m_page->RemoveRow(m_row);
  done(QDialog::Accepted);
}
