#include "liveview/PresetDlg.h"

#include "device/IDevice.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"
#include "liveview/PtzTarget.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SortListCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kNamedPresets = 8;

} // namespace

QString PresetNumberText(int row) {
  return row < 10 ? QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'))
                  : QString::number(row + 1);
}

CPresetDlg::CPresetDlg(QWidget* parent)
    : QWidget(parent), m_background(Skin::MainPath(QStringLiteral("bg.png"))) {
  setObjectName(QStringLiteral("CPresetDlg"));
}

CPresetDlg::~CPresetDlg() { DetachMessages(); }

BOOL CPresetDlg::OnInitDialog() {
  m_list = new CSortListCtrl(this);
  m_list->setObjectName(QStringLiteral("PresetList"));
  StylePtzPageList(m_list);
  m_list->SetHeadings(GetLanText(10096) + QStringLiteral(",45;") + GetLanText(10097) +
                      QStringLiteral(",200"));
  for (int i = 0; i < kPresets; ++i) {
    const int row = m_list->InsertItem(i, PresetNumberText(i));
    m_list->SetItemText(row, 1, GetLanText(10969) + QString::number(i + 1));
  }
  m_edit = new QLineEdit(QStringLiteral("1"), this);
  m_edit->setObjectName(QStringLiteral("PresetNumber"));
  m_call = new QPushButton(GetLanText(10336), this);
  m_set = new QPushButton(GetLanText(10337), this);
  m_delete = new QPushButton(GetLanText(10338), this);
  connect(m_call, &QPushButton::clicked, this, &CPresetDlg::OnCall);
  connect(m_set, &QPushButton::clicked, this, &CPresetDlg::OnSet);
  connect(m_delete, &QPushButton::clicked, this, &CPresetDlg::OnDelete);
  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    m_row = m_list->indexOfTopLevelItem(item);
    m_edit->setText(QString::number(m_row + 1));
  });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    m_row = m_list->indexOfTopLevelItem(item);
    m_edit->setText(QString::number(m_row + 1));
    OnCall();
  });
  installEventFilter(this);
  m_edit->installEventFilter(this);
  m_list->installEventFilter(this);
  return TRUE;
}

QPushButton* CPresetDlg::Button(int id) const {
  return id == kCallId ? m_call : id == kSetId ? m_set : id == kDeleteId ? m_delete : nullptr;
}

void CPresetDlg::OnCall() { SendPreset(15); }
void CPresetDlg::OnSet() { SendPreset(17); }
void CPresetDlg::OnDelete() { SendPreset(16); }

void CPresetDlg::SendPreset(int command) {
  bool ok = false;
  const int n = m_edit->text().trimmed().toInt(&ok);
  // Delete takes 0 (the camera decides); call and store start at 1.
  const int lowest = command == 16 ? 0 : 1;
  if (!ok || n < lowest || n > kPresets) {
    MyMessageBox::Show(GetLanText(11232), GetLanText(10292));
    return;
  }
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  const int speed = SpeedSource ? SpeedSource() : 0;
  RunPtzCall<int>(this, [target, command, n, speed] {
    if (command == 16)
      return target.parent->PTZCommand(16, n, 0, target.number);
    if (!target.parent->IsPlaying(target.number))
      return 0;
    return target.parent->PTZCommand(command, speed, n, target.number);
  });
}

void CPresetDlg::ReloadNames() {
  for (int i = 0; i < kPresets; ++i)
    m_list->SetItemText(i, 1, QString());
  const PTZ_TARGET target = SelectedPtzTarget();
  if (!target)
    return;
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng] where ChannelID = ?"),
                         {target.channel->GetDevID()});
       !rs.IsEOF(); rs.MoveNext())
    for (int p = 1; p <= kNamedPresets; ++p)
      m_list->SetItemText(p - 1, 1, VariantToString(rs.Field(QStringLiteral("Preset%1").arg(p))));
}

LRESULT CPresetDlg::WindowProc(UINT message, WPARAM, LPARAM) {
  if (message == 2029)
    ReloadNames();
  return 0;
}

void CPresetDlg::resizeEvent(QResizeEvent*) {
  const int cx = width(), cy = height();
  if (!m_list)
    return;
  m_list->setGeometry(1, 3, cx - 3, cy - 38);
  m_edit->setGeometry(5, cy - 30, 30, 23);
  m_set->setGeometry(50, cy - 30, 60, 23);
  m_call->setGeometry(120, cy - 30, 60, 23);
  m_delete->setGeometry(190, cy - 30, 60, 23);
}

void CPresetDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(69, 106, 187));
  if (!m_background.isNull())
    painter.drawImage(rect(), m_background);
}

bool CPresetDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
      return true; // the page lives in a panel: these keys close nothing
  }
  return QWidget::eventFilter(watched, event);
}
