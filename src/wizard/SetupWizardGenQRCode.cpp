/*
 * Turns the row clicked in a device list into a QR picture of that device's domain name. Rows and
 * logins are filled together from the database and share one index, which is how a click finds its
 * login. An address that already is a domain goes straight to the encoder; any other is asked on a
 * worker thread, whose answer returns to the user interface thread before it touches the page.
 * Encoding replaces the stored picture and requests a repaint.
 */
#include "wizard/SetupWizardGenQRCode.h"

#include "adapters/ZelkSdk.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "foundation/LeadingNumber.h"
#include "foundation/WidgetHelpers.h"
#include "platform/Thread.h"
#include "platform/ThreadHandoff.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/DialogLook.h"
#include "wizard/QrEncoder.h"
#include "wizard/VisibleDevices.h"
#include "wizard/WizardPageLook.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include <cstring>
#include <memory>

namespace {

constexpr int kNarrowBuffer = 260; // an address, user or password: at most 259 bytes
constexpr QChar kPasswordMask = u'*';
constexpr int kPasswordMaskLength = 6; // the same whatever the password's length

QString NarrowField(const QByteArray& record, int offset, int size) {
  const QByteArray field = record.mid(offset, size);
  const qsizetype end = field.indexOf('\0');
  return QString::fromUtf8(end < 0 ? field : field.left(end));
}

QByteArray Narrow(const QString& text) { return text.toUtf8().left(kNarrowBuffer - 1); }

// A field label's text as a column heading: without its closing colon.
QString ColumnHeading(QString label) {
  while (label.endsWith(u':') || label.endsWith(QChar(0xFF1A)))
    label.chop(1);
  return label.trimmed();
}

} // namespace

bool IsWizardDomainAddress(const QString& address) {
  const QString last = address.right(3);
  return address.size() >= 3 && (last == QLatin1String(".cn") || last == QLatin1String("net") ||
                                 last == QLatin1String("com"));
}

QString DomainOfConfigRecord(const QByteArray& record) {
  // The first field is bytes 76 to 139, 64 bytes, and the second is bytes 140 to 727, 588 bytes.
  return NarrowField(record, 76, 140 - 76) + '.' +
         NarrowField(record, 140, CSetupWizardGenQRCode::kDomainConfigSize - 140);
}

QByteArray QrBytesOfDomain(const QString& domain) {
  bool ascii = true;
  for (QChar c : domain)
    ascii = ascii && c.unicode() < 0x80;
  if (ascii)
    return domain.toLatin1();
  // toAce gives an empty result for a name it cannot convert; the UTF-8 bytes are then encoded
  // instead.
  const QByteArray ace = QUrl::toAce(domain);
  return ace.isEmpty() ? domain.toUtf8() : ace;
}

CSetupWizardGenQRCode::CSetupWizardGenQRCode(QWidget* parent)
    : QWidget(parent), m_list(CreateControl<CCheckListCtrl>(this, 16258)),
      m_domainEdit(CreateControl<QLineEdit>(this, 16261)) {
  setObjectName(QString::number(IDD));
  resize(kWizardPageWidth, kWizardPageHeight);
  AddWizardSteps(this, 2);
  MakeWizardGroup(this, 16268, 10920, {10, 70, 430, 400});
  MakeWizardGroup(this, 16267, 11289, {447, 70, 303, 400});
  MakeWizardLabel(this, 16269, 11225, {kQrLeft, 100, 70, 24});
  m_domainEdit->setReadOnly(true);
  m_domainEdit->setGeometry(kQrLeft + 72, 100, kQrSide - 72, 24);

  m_list->setGeometry(20, 95, 410, 365);
  m_list->SetHeadings(GetLanText(10096) + ",40;" + GetLanText(10565) + ",130;" + GetLanText(11257) +
                      ",60;" + ColumnHeading(GetLanText(10572)) + ",80;" + GetLanText(10543) +
                      ",80");
  for (int column = 0; column < m_list->GetColumnCount(); ++column)
    m_list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
  FitColumnsToHeadings(m_list, 0, {QString(), QStringLiteral("255.255.255.255")});
  connect(m_list, &QTreeWidget::itemClicked, this, [this] { OnClickDeviceList(); });

  m_domain.clear();
  // The page opens with a code for the fixed host name while m_domain stays empty, so DomainText
  // reports a domain only after a click has supplied one.
  EncodeAndDraw(FixedHostName());
}

QWidget* CSetupWizardGenQRCode::GetDlgItem(int id) const { return GetControl(this, id); }

void CSetupWizardGenQRCode::LoadDeviceList() {
  db::Recordset rs = OpenVisibleDevices();
  for (int number = 1; rs.IsOpen() && !rs.IsEOF(); rs.MoveNext(), ++number) {
    Login login{VariantToString(rs.Field("DevIP")), VariantToInt(rs.Field("DevPort")),
                VariantToString(rs.Field("LoginName")), VariantToString(rs.Field("LoginPsw"))};
    // Each row is appended together with one entry of m_logins, so row n and login n are the same
    // device. Sorting the list or inserting elsewhere would make a click use another device's
    // login.
    const int row = m_list->InsertItem(m_list->GetItemCount(), QString::number(number));
    m_list->SetItemText(row, 1, login.address);
    m_list->SetItemText(row, 2, VariantToString(rs.Field("DevPort")));
    m_list->SetItemText(row, 3, login.user);
    m_list->SetItemText(
        row, 4, login.password.isEmpty() ? QString() : QString(kPasswordMaskLength, kPasswordMask));
    for (int column = 0; column < 5; ++column)
      m_list->topLevelItem(row)->setTextAlignment(column, Qt::AlignCenter);
    m_logins.push_back(std::move(login));
  }
}

void CSetupWizardGenQRCode::ClearDeviceList() {
  m_list->DeleteAllItems();
  m_logins.clear();
}

void CSetupWizardGenQRCode::OnClickDeviceList() {
  const int row = m_list->GetNextSelectedItem();
  if (row < 0 || row >= int(m_logins.size()))
    return;
  const Login& login = m_logins[size_t(row)];
  if (IsWizardDomainAddress(login.address)) {
    m_domain = login.address;
    ShowDomainText(m_domain);
    if (!m_domain.isEmpty())
      EncodeAndDraw(m_domain);
    return;
  }
  ShowDomainText(GetLanText(11290));
  AskDevice(login);
}

// The device is asked on a worker; only the answer to the latest click is shown.
void CSetupWizardGenQRCode::AskDevice(const Login& login) {
  // The number travels with the question. With two quick clicks the questions carry 1 and 2; when
  // the answer to 1 arrives, m_asked is already 2 and that answer is dropped.
  const int asked = ++m_asked;
  // The login is copied into the thread because the list may be cleared while the device is asked.
  // The QPointer is tested only back on the user interface thread, so the answer for a destroyed
  // page does nothing.
  StartProgramThread("domain question", [login, asked, page = QPointer(this)] {
    // Three outcomes are kept apart: no value when the login failed, an empty text when the
    // configuration could not be read after a login, and otherwise the domain.
    std::optional<QString> domain;
    long handle = 0;
    if (ZELK_OpenServer(Narrow(login.address).constData(), login.port,
                        Narrow(login.user).constData(), Narrow(login.password).constData(),
                        &handle) == 0) {
      QByteArray record(kDomainConfigSize, '\0');
      const quint32 size = kDomainConfigSize;
      // The record starts with its own size, written before the call: 728 is 0x2D8, stored as D8
      // 02 00 00 on a little-endian machine.
      std::memcpy(record.data(), &size, sizeof size);
      domain = ZELK_GetServerConfig(handle, kDomainConfig, record.data(), kDomainConfigSize) == 0
                   ? DomainOfConfigRecord(record)
                   : QString();
      ZELK_CloseServer(handle);
    }
    PostToUiThread([page, asked, domain] {
      if (page && asked == page->m_asked)
        page->TakeDomain(domain);
    });
  }).detach();
}

// A text longer than the field shows its start, and whole in the tool tip.
void CSetupWizardGenQRCode::ShowDomainText(const QString& text) {
  m_domainEdit->setText(text);
  m_domainEdit->setCursorPosition(0);
  m_domainEdit->setToolTip(text);
}

void CSetupWizardGenQRCode::TakeDomain(const std::optional<QString>& domain) {
  if (!domain) {
    ShowDomainText(GetLanText(11291));
    return;
  }
  m_domain = *domain;
  ShowDomainText(m_domain);
  if (!m_domain.isEmpty())
    EncodeAndDraw(m_domain);
}

void CSetupWizardGenQRCode::EncodeAndDraw(const QString& text) {
  auto encoder = std::make_unique<TQrEncoder>();
  if (!encoder->Encode(m_level, m_version, m_autoExtend, m_mask, QrBytesOfDomain(text).constData()))
    return;
  const int size = encoder->SymbolSize();
  // Four light modules on each side add 8 to the symbol: 21 modules give a picture of 29 by 29
  // pixels. Colour index 0 is white and 1 is black, so after the fill only dark modules have to be
  // set.
  QImage picture(size + 8, size + 8, QImage::Format_Mono);
  picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  picture.fill(0);
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      if (encoder->Module(x, y))
        picture.setPixel(x + 4, y + 4, 1);
  m_qr = picture;
  update();
}

void CSetupWizardGenQRCode::paintEvent(QPaintEvent*) {
  if (m_qr.isNull())
    return;
  QPainter painter(this);
  // Smoothing stays off so that module edges remain sharp when enlarged; 29 pixels drawn over 281
  // make about 9.7 a module.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(kQrLeft, kQrTop, kQrSide, kQrSide), m_qr);
}
