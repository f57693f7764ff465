#include "devadmin/DeviceSetupForm.h"

#include "adapters/SdkConnections.h"
#include "devadmin/SetupCalls.h"
#include "foundation/LanTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The keys under which the devices keep the settings of this page (channel 0).
const QString kNameKey = QStringLiteral("setup.name");
const QString kStandardKey = QStringLiteral("setup.videoStandard");
constexpr int kSetupNameMax = 31;
constexpr int kFormWidth = 440;

// A logout waits for the device's answer, so it goes to the workers too.
void CloseOwnConnection(long handle) {
  if (handle)
    SubmitSetupCall([handle] { SdkConnections::Remove(handle, true); });
}

} // namespace

CDeviceSetupForm::CDeviceSetupForm(QWidget* parent) : CSetupComponent(parent) {
  setObjectName(QStringLiteral("DeviceSetupForm"));
  m_login = new QLabel(this);
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("DeviceName"));
  m_name->setMaxLength(kSetupNameMax);
  m_standard = new QComboBox(this);
  m_standard->setObjectName(QStringLiteral("VideoStandard"));
  m_standard->addItems({QStringLiteral("PAL"), QStringLiteral("NTSC")});
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("Status"));
  auto* refresh = new QPushButton(GetLanText(13071), this);
  refresh->setObjectName(QStringLiteral("Refresh"));
  auto* save = new QPushButton(GetLanText(10584), this);
  save->setObjectName(QStringLiteral("Save"));
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(m_name, &QLineEdit::textEdited, this, [this] { m_unsaved = true; });
  connect(m_standard, &QComboBox::activated, this, [this] { m_unsaved = true; });
  m_controls = {m_name, m_standard, refresh, save};
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(refresh);
  buttons->addWidget(save);
  // The settings keep a readable width however large the host's window is.
  auto* box = new QWidget(this);
  box->setMinimumWidth(kFormWidth);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(24, 24, 24, 24);
  page->addWidget(box, 0, Qt::AlignLeft | Qt::AlignTop);
  page->addStretch(1);
  auto* form = new QFormLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow(GetLanText(10539), m_login);
  form->addRow(GetLanText(11866), m_name);
  form->addRow(GetLanText(13070), m_standard);
  form->addRow(buttons);
  form->addRow(m_status);
}

CDeviceSetupForm::~CDeviceSetupForm() { Disconnect(); }

bool CDeviceSetupForm::Connect(const QString& host, int port, const QString& user,
                               const QString& password, int family) {
  Disconnect();
  m_login->setText(host);
  if (port <= 0 || port > 65535) {
    m_status->setText(GetLanText(10697));
    return false;
  }
  m_status->clear();
  SetBusy(true);
  QList<std::uint32_t> families;
  if (family)
    families << std::uint32_t(family);
  RunSetupCall(
      [host, port, user, password, families] {
        int error = 0;
        return SdkConnections::Open(host, std::uint16_t(port), user, password, families, &error);
      },
      [page = QPointer<CDeviceSetupForm>(this), generation = m_generation](long handle) {
        if (!page || page->m_generation != generation) {
          CloseOwnConnection(handle);
          return;
        }
        page->SetBusy(false);
        if (!handle) {
          page->m_status->setText(GetLanText(10697));
          return;
        }
        page->m_handle = handle;
        page->m_ownConnection = true;
        page->Refresh();
      });
  return true;
}

bool CDeviceSetupForm::Attach(long handle, const QString& host) {
  Disconnect();
  m_login->setText(host);
  if (!handle || !SdkConnections::Session(handle)) {
    m_status->setText(GetLanText(10697));
    return false;
  }
  m_handle = handle;
  m_status->clear();
  return true;
}

void CDeviceSetupForm::Disconnect() {
  if (m_ownConnection)
    CloseOwnConnection(m_handle);
  m_handle = 0;
  m_ownConnection = false;
  m_answered = true;
  ++m_generation;
  SetBusy(false);
}

void CDeviceSetupForm::SetBusy(bool busy) {
  m_busy = busy;
  for (QWidget* control : m_controls)
    control->setEnabled(!busy);
}

void CDeviceSetupForm::RunCall(Call call, Apply apply) {
  SetBusy(true);
  struct Answer {
    bool ok = false;
    devsim::ConfigValues values;
  };
  RunSetupCall(
      [session = SdkConnections::Session(m_handle), call = std::move(call)] {
        Answer answer;
        answer.ok = session && call(*session, &answer.values);
        return answer;
      },
      [apply = std::move(apply), page = QPointer<CDeviceSetupForm>(this),
       generation = m_generation](const Answer& answer) {
        if (!page || page->m_generation != generation)
          return;
        page->SetBusy(false);
        page->m_answered = answer.ok;
        apply(answer.ok, answer.values);
      });
}

bool CDeviceSetupForm::Refresh() {
  if (m_busy)
    return false;
  if (!m_handle) {
    m_status->setText(GetLanText(10697));
    return false;
  }
  RunCall(
      [](DevsimSession& session, devsim::ConfigValues* values) {
        return session.GetConfig(0, {kNameKey, kStandardKey}, values);
      },
      [this](bool ok, const devsim::ConfigValues& values) {
        if (!ok) {
          m_status->setText(GetLanText(10697));
          return;
        }
        for (const auto& [key, value] : values.entries) {
          if (key == kNameKey)
            m_name->setText(QString::fromUtf8(value).left(kSetupNameMax));
          else if (key == kStandardKey && m_standard->findText(QString::fromUtf8(value)) >= 0)
            m_standard->setCurrentText(QString::fromUtf8(value));
        }
        m_status->clear();
        m_unsaved = false;
      });
  return true;
}

bool CDeviceSetupForm::Save() {
  if (m_busy)
    return false;
  if (!m_handle) {
    m_status->setText(GetLanText(13073));
    return false;
  }
  const devsim::ConfigValues values{
      0, {{kNameKey, m_name->text().toUtf8()}, {kStandardKey, m_standard->currentText().toUtf8()}}};
  RunCall(
      [values](DevsimSession& session, devsim::ConfigValues*) { return session.SetConfig(values); },
      [this](bool saved, const devsim::ConfigValues&) {
        m_status->setText(GetLanText(saved ? 13072 : 13073));
        if (saved)
          m_unsaved = false;
      });
  return true;
}
