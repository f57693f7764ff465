/*
 * Builds the wizard page of recording settings and carries its values between three places: the
 * controls, the page's own members and the host's settings. ShowDataValues loads the settings into
 * the members, and UpdateData copies between members and controls in either direction. OnSave runs
 * the reverse path, checking the limits and the disks on the way and writing single configuration
 * elements as it goes. The rights of the current user decide which controls are enabled and
 * whether a save starts by reloading the stored values.
 */
#include "wizard/SetupWizardBaseConfig.h"

#include "events/RecordConfig.h"
#include "events/RecordSettingRules.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/XmlDom.h"
#include "platform/Format.h"
#include "platform/WindowMessages.h"
#include "users/RecordDiskList.h"
#include "users/UserDialogs.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/DialogLook.h"
#include "wizard/WizardPageLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>

namespace {

// Paths read back from the folder edits are cut to this many characters.
constexpr int kFolderLength = 259;
constexpr int kNotANumberText = 11420;

// Ties together the control ids of one folder row. textId serves twice, as the label's text and as
// the title of the folder browser.
struct FolderRow {
  int label, edit, button, textId;
};
// The order must match folderEdits in the constructor, which pairs the rows with the member edits
// by index.
constexpr FolderRow kFolderRows[] = {
    {1213, 1117, 1166, 10236},  // download
    {16226, 1110, 1171, 10239}, // snapshot
    {1336, 1111, 1335, 10240},  // clip
};

// Writes to value only on success, so a refused text leaves the caller's earlier number in place.
// Spaces around the number are ignored: " 30 " gives 30, while an empty text or "3a" shows the
// message.
template <class T> bool ParseNumber(const QLineEdit* edit, T* value, QWidget* page) {
  bool ok = false;
  const qlonglong parsed = edit->text().trimmed().toLongLong(&ok);
  // A minus sign parses as a qlonglong but would wrap in an unsigned target. So "-5" is refused
  // for the reserve and the file length, yet accepted for the two day counts, which are int.
  if (ok && std::is_unsigned_v<T> && parsed < 0)
    ok = false;
  if (!ok) {
    ShowTextBox(kNotANumberText, 10122, 0, page);
    return false;
  }
  *value = T(parsed);
  return true;
}

bool StoreKey(const char* key, qlonglong value) {
  return SetSystemCfgText(QString::fromLatin1(key), QString::number(value));
}

} // namespace

// The controls have to exist before ShowDataValues runs at the end, because it fills them through
// the members and looks others up by id.
CSetupWizardBaseConfig::CSetupWizardBaseConfig(IWizardHost* host, QWidget* parent)
    : QWidget(parent), m_host(host), m_disks(CreateControl<CCheckListCtrl>(this, 1184)) {
  setObjectName(QString::number(IDD));
  resize(kWizardPageWidth, kWizardPageHeight);
  AddWizardSteps(this, 3);
  const WizardRecordSettings& s = m_host->Settings();

  MakeWizardGroup(this, 1258, 10464, {10, 62, 470, 408});
  MakeWizardLabel(this, 1247, 10466, {20, 82, 320, 20});
  // The button is handed the address of chooseFolder, which is still empty here, so that a chooser
  // assigned after construction can serve it too.
  MakeAddDiskButton(this, m_disks, &chooseFolder)->setGeometry(345, 76, 125, 26);
  m_disks->setGeometry(20, 104, 450, 130);
  m_disks->SetCheckBoxes(TRUE);
  m_disks->SetTextColor(0);
  m_disks->SetHeadings(GetLanText(10223));
  m_disks->InitHeaderCheckBox();
  m_disks->SetAlternateRowColors(RGB(229, 232, 234), RGB(194, 197, 202));

  const int rowTop = 246, rowStep = 36;
  MakeWizardLabel(this, 1248, 10470, {20, rowTop, 220, 24});
  m_reserve = NumberEdit(1180, {245, rowTop, 90, 24});
  MakeWizardLabel(this, 1250, 10474, {342, rowTop, 60, 24});
  MakeWizardLabel(this, 1045, 10471, {20, rowTop + rowStep, 220, 24});
  m_fileLength = NumberEdit(1182, {245, rowTop + rowStep, 90, 24});
  MakeWizardLabel(this, 1251, 10485, {342, rowTop + rowStep, 80, 24});
  MakeWizardLabel(this, 1386, 10497, {20, rowTop + 2 * rowStep, 220, 24});
  m_normalDays = NumberEdit(1312, {245, rowTop + 2 * rowStep, 90, 24});
  MakeWizardLabel(this, 1387, 10498, {20, rowTop + 3 * rowStep, 220, 24});
  m_alarmDays = NumberEdit(1313, {245, rowTop + 3 * rowStep, 90, 24});
  MakeWizardLabel(this, 1388, 10499, {20, rowTop + 4 * rowStep, 220, 24});
  m_diskFull = CreateControl<QComboBox>(this, 1314);
  m_diskFull->setGeometry(245, rowTop + 4 * rowStep, 225, 24);
  // The stored ProcDiskFull is the index of an entry in this comma-separated text, so the order of
  // the entries gives the stored number its meaning.
  m_diskFull->addItems(GetLanText(10622).split(','));
  m_diskFull->setCurrentIndex(s.ProcDiskFull);
  MakeWizardLabel(this, 16360, 10396, {20, rowTop + 5 * rowStep, 220, 24});
  m_streamType = CreateControl<QComboBox>(this, 16363);
  m_streamType->setGeometry(245, rowTop + 5 * rowStep, 225, 24);
  // RecordStreamType is stored as the index in this list, 0 for the first text and 1 for the
  // second; reordering them would change what saved settings mean.
  m_streamType->addItems({GetLanText(10399), GetLanText(10410)});
  m_streamType->setCurrentIndex(s.RecordStreamType);

  MakeWizardGroup(this, 1390, 10463, {490, 62, 260, 250});
  QLineEdit** folderEdits[] = {&m_download, &m_snapshot, &m_clip};
  for (int i = 0; i < 3; ++i) {
    const FolderRow& row = kFolderRows[i];
    // The rows stand 74 apart: labels at 84, 158 and 232, with the edit and its button 24 below.
    const int top = 84 + i * 74;
    MakeWizardLabel(this, row.label, row.textId, {500, top, 240, 22});
    QLineEdit* edit = CreateControl<QLineEdit>(this, row.edit);
    edit->setReadOnly(true);
    edit->setGeometry(500, top + 24, 170, 26);
    *folderEdits[i] = edit;
    auto* browse = MakeButton(this, row.button, 10488);
    browse->setGeometry(676, top + 24, 64, 26);
    connect(browse, &QPushButton::clicked, this, [this, row] { OnBrowse(row.button); });
  }
  MakeWizardGroup(this, 16270, 11292, {490, 320, 260, 80});
  m_openVideo = CreateControl<QCheckBox>(this, 1588);
  m_openVideo->setText(GetLanText(11293));
  m_openVideo->setGeometry(500, 344, 246, 44);
  m_openVideo->setChecked(s.DefaultOpenVideo != 0);
  auto* save = MakeButton(this, 1187, 10584);
  save->setGeometry(650, 430, 100, 32);
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });

  // ShowDataValues writes m_fileMinutes to its edit but does not load it from the settings, so it
  // has to be set first or the edit would show 0.
  m_fileMinutes = s.SwitchTime;
  ShowDataValues();
}

// What deletes or moves data (the disks, the reserved space, the kept days, the full-disk action,
// the folders) is an administrator's to change: other users see it read-only and their save keeps
// the stored values.
void CSetupWizardBaseConfig::ShowDataValues() {
  const WizardRecordSettings& s = m_host->Settings();
  m_snapshotPath = s.Picture;
  m_downloadPath = s.DownRecord;
  m_clipPath = s.RecordCut;
  m_reserveMb = s.ResSize;
  m_alarm = s.AlarmRecSaved;
  m_normal = s.NormalRecSaved;
  m_diskFullAction = s.ProcDiskFull;
  m_disks->DeleteAllItems();
  AddDiskRows();
  UpdateData(false);
  const bool administrator = CurrentActor().IsAdministrator();
  // The file length, the stream type and the video check box are left out of this list and stay
  // enabled for other users.
  for (int id : {1184, kAddDiskId, 1180, 1312, 1313, 1314, 1166, 1171, 1335})
    GetDlgItem(id)->setEnabled(administrator);
}

QWidget* CSetupWizardBaseConfig::GetDlgItem(int id) const { return GetControl(this, id); }

QLineEdit* CSetupWizardBaseConfig::NumberEdit(int id, const QRect& place) {
  auto* edit = CreateControl<QLineEdit>(this, id);
  edit->setGeometry(place);
  return edit;
}

void CSetupWizardBaseConfig::AddDiskRows() { FillRecordDiskList(m_disks, m_host->Settings().Disk); }

// Between the page's values and its controls. A number that does not parse is refused with a
// message and keeps its previous value.
void CSetupWizardBaseConfig::UpdateData(bool fromControls) {
  if (!fromControls) {
    m_download->setText(m_downloadPath);
    m_snapshot->setText(m_snapshotPath);
    m_clip->setText(m_clipPath);
    m_reserve->setText(QString::number(m_reserveMb));
    m_fileLength->setText(QString::number(m_fileMinutes));
    m_normalDays->setText(QString::number(m_normal));
    m_alarmDays->setText(QString::number(m_alarm));
    m_diskFull->setCurrentIndex(m_diskFullAction);
    return;
  }
  m_downloadPath = m_download->text().left(kFolderLength);
  m_snapshotPath = m_snapshot->text().left(kFolderLength);
  m_clipPath = m_clip->text().left(kFolderLength);
  // The four numbers are parsed independently: a refused one shows its message and the rest are
  // still read.
  ParseNumber(m_normalDays, &m_normal, this);
  ParseNumber(m_alarmDays, &m_alarm, this);
  ParseNumber(m_fileLength, &m_fileMinutes, this);
  ParseNumber(m_reserve, &m_reserveMb, this);
  m_diskFullAction = m_diskFull->currentIndex();
}

// Finds the row by its button id; an id outside the table does nothing.
void CSetupWizardBaseConfig::OnBrowse(int button) {
  for (const FolderRow& row : kFolderRows) {
    if (row.button != button)
      continue;
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(row.edit));
    const QString title = GetLanText(row.textId);
    const QString folder = chooseFolder
                               ? chooseFolder(title, edit->text())
                               : QFileDialog::getExistingDirectory(this, title, edit->text());
    // An empty result means the browser was cancelled, and the edit keeps its path.
    if (folder.isEmpty())
      return;
    edit->setText(folder);
    // The round trip shows the path as it will be kept, cut to the length limit. It also reads the
    // number edits, so one that does not parse raises its message here and returns to its previous
    // value.
    UpdateData(true);
    UpdateData(false);
  }
}

// Works in stages, and a refusal does not undo the earlier ones. The folders enter the settings
// before any check, the limits are checked before the first element is written, and the disks are
// checked after the elements are written.
bool CSetupWizardBaseConfig::OnSave() {
  WizardRecordSettings& s = m_host->Settings();
  if (!CurrentActor().IsAdministrator())
    ShowDataValues();
  UpdateData(true);
  s.Picture = m_snapshotPath;
  s.DownRecord = m_downloadPath;
  s.RecordCut = m_clipPath;
  // Zero means accepted; otherwise the result is the id of the message to show. 10823 concerns the
  // reserved space, and any other id is treated as concerning the file length.
  if (const int refusal = RecordLimitsRefusal(m_reserveMb, m_fileMinutes)) {
    ShowTextBox(refusal, 10122, 0, this);
    // Only the refused value falls back to the stored one, and its edit gets the focus; the other
    // entries stay as typed.
    if (refusal == 10823)
      m_reserveMb = s.ResSize;
    else
      m_fileMinutes = s.SwitchTime;
    UpdateData(false);
    (refusal == 10823 ? m_reserve : m_fileLength)->setFocus();
    return false;
  }
  s.AlarmRecSaved = m_alarm;
  s.NormalRecSaved = m_normal;
  s.SwitchTime = m_fileMinutes;
  UpdateData(true);
  // Kept for the comparison at the end, since the next line overwrites the setting.
  const int oldStreamType = s.RecordStreamType;
  s.RecordStreamType = m_streamType->currentIndex();

  StoreKey("SwitchTime", s.SwitchTime);
  StoreKey("NormalRecSaved", s.NormalRecSaved);
  StoreKey("AlarmRecSaved", s.AlarmRecSaved);
  UpdateData(true);
  StoreKey("ProcDiskFull", m_diskFullAction);
  StoreKey("ResSize", m_reserveMb);
  // Opening video by itself also switches PreviewWndSave off, in the configuration and in the
  // settings held in memory. Clearing the box does not switch it on again.
  if (m_openVideo->isChecked()) {
    StoreKey("PreviewWndSave", 0);
    s.PreviewWndSave = 0;
  }
  StoreKey("DefaultOpenVideo", m_openVideo->isChecked() ? 1 : 0);

  const RecordDiskChoice disks = ChooseRecordDisks(m_disks, qint64(m_reserveMb));
  s.Disk = disks.disks;
  // The reserve does not fit on the disks named in the message. s.ResSize is assigned only after
  // both disk checks, so it still holds the earlier value to return to.
  if (!disks.tooFull.isEmpty()) {
    ShowBox(FormatText(GetLanText(11154), disks.tooFull), 10292, 0, this);
    m_reserveMb = s.ResSize;
    UpdateData(false);
    return false;
  }
  if (disks.none) {
    ShowTextBox(10895, 10292, 0, this);
    return false;
  }
  s.ResSize = m_reserveMb;
  s.ProcDiskFull = m_diskFullAction;
  m_host->SaveSystemConfig();
  // The main window is told only when the stream type really changed, and after the configuration
  // was saved.
  if (s.RecordStreamType != oldStreamType)
    PostMessage(m_host->MainWindow(), WM_RECORD_MODE_CHANGED, 0, 0);
  return true;
}
