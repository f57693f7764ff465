/*
 * Carries the system settings between the host, the controls of one page and the configuration
 * file. BuildControls creates the controls under numeric ids, ShowValues fills them from the
 * host's settings, and OnSave checks them and hands them back. m_shown remembers the values the
 * controls were last filled from or stored with, which lets a save tell a field the user changed
 * from one that changed elsewhere. Settings reach the running program through Store and the file
 * through WriteKey and SaveSystemConfig, so a save can succeed in the one and fail in the other.
 */
#include "users/DlgPath.h"

#include "device/TreeContext.h"
#include "events/RecordConfig.h"
#include "events/RecordSettingRules.h"
#include "foundation/FileSystem.h"
#include "foundation/LanTable.h"
#include "foundation/OperationTable.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlDom.h"
#include "platform/Folders.h"
#include "platform/Format.h"
#include "platform/WindowMessages.h"
#include "users/AutoRunEntry.h"
#include "users/ComMng.h"
#include "users/ConfigurationMenu.h"
#include "users/DlgAdvancedParam.h"
#include "users/LanguageChange.h"
#include "users/LogServer.h"
#include "users/RecordDiskList.h"
#include "users/UserDialogs.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/ColorStatic.h"
#include "widgets/DialogLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

constexpr int kFolderLength = 259;
constexpr int kFolderTooLongText = 11762;

struct FolderRow {
  int label, edit, button, textId;
};
// The order counts: OnSave reads the three rows by index and stores them as DownRecord, Picture
// and RecordCut.
constexpr FolderRow kFolderRows[] = {
    {1213, 1110, 1166, 10236},  // download
    {16226, 1118, 1171, 10239}, // snapshot
    {1336, 1131, 1335, 10240},  // clip
};

// The controls of the settings that delete or move data: log and recording days, the disks, the
// reserved space, the full-disk action, the folders and their browse buttons.
constexpr int kDataControls[] = {1327, 1328, 1184, kAddDiskId, 1180, 1312, 1313,
                                 1314, 1110, 1118, 1131,       1166, 1171, 1335};

// The check boxes and the values they show.
struct CheckField {
  int id;
  int SystemSettingsValues::*member;
};
// ShowValues and TakeStoredIntoUntouched loop over this table, but OnSave reads the boxes one by
// one, so a new entry needs its own line there as well.
constexpr CheckField kCheckFields[] = {
    {1332, &SystemSettingsValues::AutoRun},
    {16231, &SystemSettingsValues::AutoLogin},
    {1177, &SystemSettingsValues::PreviewWndSave},
    {1307, &SystemSettingsValues::ShowAlarmStatus},
    {1588, &SystemSettingsValues::ComPortOpen},
    {1589, &SystemSettingsValues::DefaultOpenVideo},
    {1590, &SystemSettingsValues::StartupDisplayWizard},
    {1591, &SystemSettingsValues::StartNotifyServer},
    {1592, &SystemSettingsValues::AutoSearchAddDevice},
    {1343, &SystemSettingsValues::ShowPicture},
    {1625, &SystemSettingsValues::PopupAlarmWnd},
    {16239, &SystemSettingsValues::MainStreamOnDbClick},
};

// The connection-time list: its entries stand for these values.
constexpr int kConnectionTimes[] = {-1, 0, 1, 10};

// Turns a stored value into its place in the list: 10 gives 3. A value outside the list gives -1,
// which selects nothing in the box.
int ConnectionTimeEntry(int value) {
  for (int i = 0; i < 4; ++i)
    if (kConnectionTimes[i] == value)
      return i;
  return -1;
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// Values are kept as decimal text; a ticked box arrives here as 1 and is written as "1".
bool WriteKey(const char* key, int value) {
  return SetSystemCfgText(QString::fromLatin1(key), QString::number(value));
}

// The names of the languages in Systemcfg.xml's order; a language element without a name shows
// the name of its index.
QStringList LanguageNames() {
  static const QString builtIn[] = {QStringLiteral("简体中文"), QStringLiteral("English"),
                                    QStringLiteral("Português"), QStringLiteral("Русский")};
  QStringList names;
  CXmlDocument doc;
  if (doc.LoadFile(Folders::FindFile(QStringLiteral("Systemcfg.xml"))) &&
      doc.FindElement("Config") && doc.EnterElement() && doc.FindElement("Language") &&
      doc.EnterElement()) {
    while (doc.FindElement("language")) {
      const QString name = doc.GetAttribute("name");
      const int index = int(names.size());
      names << (name.isEmpty() && index < 4 ? builtIn[index] : name);
    }
  }
  // The position in this list is the language index. A file that is absent or lacks these elements
  // gives an empty list; the box then has no current entry, and OnSave starts no language change.
  return names;
}

} // namespace

// The host is used at once and throughout the page's life, so it must not be null and must outlive
// the page.
CDlgPath::CDlgPath(ISystemSettingsHost* host, QWidget* parent) : QWidget(parent), m_host(host) {
  setObjectName(QStringLiteral("CDlgPath"));
  BuildControls();
  ShowValues(m_host->Settings());
}

QWidget* CDlgPath::GetDlgItem(int id) const { return FindDlgItem(this, id); }

QLineEdit* CDlgPath::NumberEdit(int id) {
  auto* edit = CreateControl<QLineEdit>(this, id);
  // Nine digits at most keep typed input within an int: 999999999 is below 2147483647. An empty
  // field is allowed while typing and is read as 0 by Number.
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
  edit->setMaximumWidth(110);
  return edit;
}

QCheckBox* CDlgPath::CheckBox(int id, int textId) {
  auto* box = CreateControl<QCheckBox>(this, id);
  box->setText(GetLanText(textId));
  return box;
}

// The other methods reach most controls by id and cast the result without a check. An id or a
// control type changed here therefore has to be changed in the tables at the top, in ShowValues
// and in OnSave too.
void CDlgPath::BuildControls() {
  const auto group = [this](int id, int textId) {
    auto* box = CreateControl<QGroupBox>(this, id);
    box->setTitle(GetLanText(textId));
    return box;
  };
  const auto numberRow = [this](QGridLayout* grid, int row, int labelId, int editId, int textId) {
    grid->addWidget(MakeLabel(this, labelId, textId), row, 0);
    grid->addWidget(NumberEdit(editId), row, 1);
  };

  // Software options.
  QGroupBox* software = group(1330, 10492);
  auto* softwareGrid = new QGridLayout(software);
  numberRow(softwareGrid, 0, 1383, 1327, 10493);
  numberRow(softwareGrid, 1, 1384, 1328, 10494);
  auto* connectionLabel = MakeLabel(this, 1385, 10495);
  m_connectionTime = CreateControl<QComboBox>(this, 1329);
  // Only the index links an entry to its value, so the language text must keep its entries in the
  // order of kConnectionTimes. The box is hidden below, yet OnSave still reads it.
  m_connectionTime->addItems(GetLanText(10241).split(','));
  connectionLabel->hide();
  m_connectionTime->hide();
  softwareGrid->addWidget(CheckBox(1332, 10496), 2, 0, 1, 2);
  softwareGrid->addWidget(CheckBox(16231, 10545), 3, 0, 1, 2);
  softwareGrid->setRowStretch(4, 1);

  // Recording options.
  QGroupBox* recording = group(1258, 10464);
  auto* recordingGrid = new QGridLayout(recording);
  recordingGrid->addWidget(MakeLabel(this, 1247, 10466), 0, 0, 1, 2);
  m_disks = CreateControl<CCheckListCtrl>(this, 1184);
  m_disks->SetCheckBoxes(TRUE);
  m_disks->SetTextColor(0);
  m_disks->SetHeadings(GetLanText(10223));
  m_disks->InitHeaderCheckBox();
  m_disks->SetAlternateRowColors(RGB(229, 232, 234), RGB(194, 197, 202));
  m_disks->setMinimumHeight(140);
  const int columnWidths[] = {26, 150, 90, 90};
  for (int column = 0; column < 4; ++column)
    m_disks->SetColumnWidth(column, columnWidths[column]);
  recordingGrid->addWidget(m_disks, 1, 0, 1, 3);
  // The chooser is passed by address, because it may be set only after the page has been built.
  recordingGrid->addWidget(MakeAddDiskButton(this, m_disks, &chooseFolder), 0, 2, Qt::AlignRight);
  numberRow(recordingGrid, 2, 1248, 1180, 10470);
  recordingGrid->addWidget(MakeLabel(this, 1250, 10474), 2, 2);
  numberRow(recordingGrid, 3, 1045, 1182, 10471);
  recordingGrid->addWidget(MakeLabel(this, 1251, 10485), 3, 2);
  numberRow(recordingGrid, 4, 1386, 1312, 10497);
  numberRow(recordingGrid, 5, 1387, 1313, 10498);
  recordingGrid->addWidget(MakeLabel(this, 1388, 10499), 6, 0);
  m_diskFull = CreateControl<QComboBox>(this, 1314);
  // For this box and the stream type below, the index itself is the stored value, so the order of
  // the entries is part of the file format.
  m_diskFull->addItems(GetLanText(10622).split(','));
  recordingGrid->addWidget(m_diskFull, 6, 1, 1, 2);
  recordingGrid->addWidget(MakeLabel(this, 16360, 10396), 7, 0);
  m_streamType = CreateControl<QComboBox>(this, 16363);
  m_streamType->addItems({GetLanText(10399), GetLanText(10410)});
  recordingGrid->addWidget(m_streamType, 7, 1, 1, 2);
  recordingGrid->setColumnStretch(2, 1);
  recordingGrid->setRowStretch(8, 1);

  // Storage folders.
  QGroupBox* folders = group(1390, 10463);
  auto* folderGrid = new QGridLayout(folders);
  int row = 0;
  for (const FolderRow& f : kFolderRows) {
    folderGrid->addWidget(MakeLabel(this, f.label, f.textId), row++, 0, 1, 2);
    auto* edit = CreateControl<QLineEdit>(this, f.edit);
    folderGrid->addWidget(edit, row, 0);
    auto* browse = MakeButton(this, f.button, 10488);
    folderGrid->addWidget(browse, row++, 1);
    // The row is captured by value, since the loop variable is gone by the time of the click.
    connect(browse, &QPushButton::clicked, this, [this, f] { OnBrowse(f.button); });
  }
  folderGrid->setColumnStretch(0, 1);
  folderGrid->setRowStretch(row, 1);

  // Other options.
  QGroupBox* other = group(1331, 10465);
  auto* otherGrid = new QGridLayout(other);
  auto* previewSave = CheckBox(1177, 10473);
  otherGrid->addWidget(previewSave, 0, 0, 1, 3);
  otherGrid->addWidget(MakeLabel(this, 1088, 10490), 1, 0);
  m_language = CreateControl<QComboBox>(this, 1093);
  otherGrid->addWidget(m_language, 1, 1);
  otherGrid->addWidget(MakeLabel(this, 1097, 10491), 2, 0, 1, 3);
  otherGrid->addWidget(MakeLabel(this, 1391, 11271), 3, 0);
  otherGrid->addWidget(NumberEdit(1347), 3, 1);
  otherGrid->addWidget(CheckBox(1307, 11273), 4, 0, 1, 3);
  otherGrid->addWidget(MakeLabel(this, 1392, 11274), 5, 0);
  otherGrid->addWidget(NumberEdit(1348), 5, 1);
  otherGrid->addWidget(CheckBox(1588, 10050), 6, 0);
  auto* serial = MakeButton(this, 16211, 11247);
  otherGrid->addWidget(serial, 6, 1);
  auto* openVideo = CheckBox(1589, 11293);
  otherGrid->addWidget(openVideo, 7, 0, 1, 3);
  otherGrid->addWidget(CheckBox(1590, 11279), 8, 0, 1, 3);
  otherGrid->addWidget(CheckBox(1591, 11307), 9, 0, 1, 3);
  otherGrid->addWidget(MakeLabel(this, 1393, 10549), 10, 0);
  otherGrid->addWidget(NumberEdit(1349), 10, 1);
  otherGrid->addWidget(CheckBox(1592, 11443), 11, 0, 1, 3);
  otherGrid->setColumnStretch(2, 1);
  otherGrid->setRowStretch(12, 1);
  connect(serial, &QPushButton::clicked, this, [this] {
    // The host may have no such dialog; the click then does nothing. The port list is filled anew
    // at each opening, so ports added meanwhile appear.
    if (CComMng* dialog = m_host->SerialSettingsDialog()) {
      dialog->FillPortList();
      dialog->CentreOver(window());
      dialog->show();
      dialog->raise();
    }
  });
  // Restoring the previews and opening video by default exclude each other.
  connect(previewSave, &QCheckBox::clicked, this, [openVideo](bool on) {
    if (on)
      openVideo->setChecked(false);
  });
  connect(openVideo, &QCheckBox::clicked, this, [previewSave](bool on) {
    if (on)
      previewSave->setChecked(false);
  });

  // Hidden in the template, kept for their values.
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           CheckBox(1343, 10510), CheckBox(1346, 10511), MakeLabel(this, 1389, 10512),
           NumberEdit(1345), CheckBox(1625, 11083), CheckBox(16239, 11145),
           MakeButton(this, 1503, 10513)})
    hidden->hide();
  connect(static_cast<QPushButton*>(GetDlgItem(1503)), &QPushButton::clicked, this,
          [this] { TDlgAdvancedParam::Run(this); });
  auto* lock = static_cast<QCheckBox*>(GetDlgItem(1346));
  // The box starts unticked and toggled fires only on a change, so the field has to be disabled by
  // hand to match.
  GetDlgItem(1345)->setEnabled(false);
  connect(lock, &QCheckBox::toggled, GetDlgItem(1345), &QWidget::setEnabled);

  auto* save = MakeButton(this, 1187, 10584);
  save->setMinimumSize(110, 30);
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
  auto* transfer = MakeButton(this, kConfigurationButton, 10997);
  transfer->setMinimumSize(110, 30);
  chooseArchive = [this](bool save) { return ConfigurationMenu::ChooseArchiveFile(this, save); };
  // The member is read at the click and not copied, so a chooser replaced later is the one used.
  connect(transfer, &QPushButton::clicked, this,
          [this, transfer] { ConfigurationMenu::Open(transfer, chooseArchive); });
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  buttons->addWidget(transfer);
  buttons->addWidget(save);

  auto* page = new QGridLayout(this);
  page->setContentsMargins(20, 16, 20, 16);
  page->setHorizontalSpacing(16);
  // Three columns, so that the page fits the container of the smallest screen.
  page->addWidget(software, 0, 0);
  page->addWidget(folders, 1, 0);
  page->addWidget(recording, 0, 1, 2, 1);
  page->addWidget(other, 0, 2, 2, 1);
  // Row 2 is empty and takes the spare height, which pushes the buttons in row 3 to the bottom.
  page->addLayout(buttons, 3, 2, Qt::AlignBottom);
  page->setRowStretch(2, 1);
  for (int column = 0; column < 3; ++column)
    page->setColumnStretch(column, 1);
}

void CDlgPath::ShowValues(const SystemSettingsValues& s) {
  const auto setNumber = [this](int id, qint64 value) {
    static_cast<QLineEdit*>(GetDlgItem(id))->setText(QString::number(value));
  };
  // The baseline for the next save: TakeStoredIntoUntouched compares the controls with it.
  m_shown = s;
  m_language->clear();
  m_language->addItems(LanguageNames());
  m_language->setCurrentIndex(m_host->LanguageIndex());
  ShowDataValues(s);
  m_connectionTime->setCurrentIndex(ConnectionTimeEntry(s.ConnectionTime));
  for (const CheckField& field : kCheckFields)
    static_cast<QCheckBox*>(GetDlgItem(field.id))->setChecked(s.*field.member != 0);
  // Automatic login can only be switched off here.
  GetDlgItem(16231)->setEnabled(s.AutoLogin != 0);
  setNumber(1182, s.SwitchTime);
  m_streamType->setCurrentIndex(s.RecordStreamType);
  setNumber(1347, s.TimedCapture);
  setNumber(1348, s.ClearAlarmStatusTime);
  setNumber(1349, s.NotifyServerPort);
}

// What deletes or moves data: the kept days of logs and recordings, the disks with their reserved
// space and full-disk action, the folders. Only an administrator changes them; everyone else sees
// them read-only, and a save keeps their stored values.
void CDlgPath::ShowDataValues(const SystemSettingsValues& s) {
  Restore(1327, s.AlarmLogSaved);
  Restore(1328, s.OperateLogSaved);
  m_disks->DeleteAllItems();
  FillRecordDiskList(m_disks, s.Disk);
  Restore(1180, s.ResSize);
  Restore(1312, s.NormalRecSaved);
  Restore(1313, s.AlarmRecSaved);
  m_diskFull->setCurrentIndex(s.ProcDiskFull);
  static_cast<QLineEdit*>(GetDlgItem(1110))->setText(s.DownRecord);
  static_cast<QLineEdit*>(GetDlgItem(1118))->setText(s.Picture);
  static_cast<QLineEdit*>(GetDlgItem(1131))->setText(s.RecordCut);
  const bool administrator = CurrentActor().IsAdministrator();
  // Each id in the table must belong to a control made in BuildControls, since the result is used
  // without a null check.
  for (int id : kDataControls)
    GetDlgItem(id)->setEnabled(administrator);
}

// Column 1 holds the disk text. The disks come in row order, and comparisons with a stored list
// depend on that order.
QStringList CDlgPath::CheckedDisks() const {
  QStringList checked;
  for (int row = 0; row < m_disks->GetItemCount(); ++row)
    if (m_disks->GetCheck(row))
      checked << m_disks->GetItemText(row, 1);
  return checked;
}

// Merges settings that changed elsewhere while the page was open. A control that still shows the
// old value takes the stored one; a control the user changed keeps its entry. With 30 shown and 60
// stored since, a field still at 30 becomes 60, while a field edited to 45 stays at 45. It has to
// run before OnSave reads the controls, or the save would write the outdated 30 back.
void CDlgPath::TakeStoredIntoUntouched(const SystemSettingsValues& stored) {
  const SystemSettingsValues& shown = m_shown;
  const auto number = [&](int id, auto member) {
    if (Number(id) == qint64(shown.*member) && stored.*member != shown.*member)
      Restore(id, qint64(stored.*member));
  };
  const auto text = [&](int id, QString SystemSettingsValues::*member) {
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(id));
    if (edit->text() == shown.*member && stored.*member != shown.*member)
      edit->setText(stored.*member);
  };
  const auto choice = [&](QComboBox* box, int shownIndex, int storedIndex) {
    if (box->currentIndex() == shownIndex && storedIndex != shownIndex)
      box->setCurrentIndex(storedIndex);
  };
  using V = SystemSettingsValues;
  for (const auto& [id, member] : {std::pair{1327, &V::AlarmLogSaved},
                                   {1328, &V::OperateLogSaved},
                                   {1312, &V::NormalRecSaved},
                                   {1313, &V::AlarmRecSaved},
                                   {1347, &V::TimedCapture},
                                   {1348, &V::ClearAlarmStatusTime},
                                   {1349, &V::NotifyServerPort}})
    number(id, member);
  number(1180, &V::ResSize);
  number(1182, &V::SwitchTime);
  for (const auto& [id, member] : kCheckFields)
    if (Checked(id) == (shown.*member != 0) && stored.*member != shown.*member)
      static_cast<QCheckBox*>(GetDlgItem(id))->setChecked(stored.*member != 0);
  for (const auto& [id, member] :
       {std::pair{1110, &V::DownRecord}, {1118, &V::Picture}, {1131, &V::RecordCut}})
    text(id, member);
  choice(m_diskFull, shown.ProcDiskFull, stored.ProcDiskFull);
  choice(m_streamType, shown.RecordStreamType, stored.RecordStreamType);
  // Connection times are compared by entry, as the box knows nothing else; values outside the list
  // all count as the same entry, -1.
  choice(m_connectionTime, ConnectionTimeEntry(shown.ConnectionTime),
         ConnectionTimeEntry(stored.ConnectionTime));
  // The disks are taken over as a whole: one changed tick keeps the user's entire selection.
  if (CheckedDisks() == shown.Disk && stored.Disk != shown.Disk) {
    m_disks->DeleteAllItems();
    FillRecordDiskList(m_disks, stored.Disk);
  }
  // From here on the stored values are the baseline, also for the controls whose entries differ
  // from them.
  m_shown = stored;
}

// Text that is empty or not a number gives 0, so the checks in OnSave whose range starts at 1
// refuse an empty field as well.
int CDlgPath::Number(int id) const {
  return static_cast<QLineEdit*>(GetDlgItem(id))->text().toInt();
}

bool CDlgPath::Checked(int id) const {
  return static_cast<QCheckBox*>(GetDlgItem(id))->isChecked();
}

void CDlgPath::Restore(int id, qint64 value) {
  static_cast<QLineEdit*>(GetDlgItem(id))->setText(QString::number(value));
}

void CDlgPath::Refuse(int textId, int focusId, int captionId) {
  ShowTextBox(textId, captionId, 0, this);
  // A focus id of 0 leaves the focus where it is.
  if (focusId)
    GetDlgItem(focusId)->setFocus();
}

void CDlgPath::OnBrowse(int button) {
  for (const FolderRow& row : kFolderRows) {
    if (row.button != button)
      continue;
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(row.edit));
    const QString title = GetLanText(row.textId);
    const QString folder = chooseFolder
                               ? chooseFolder(title, edit->text())
                               : QFileDialog::getExistingDirectory(this, title, edit->text());
    // An empty result means the choice was cancelled, and the old folder stays. A chosen folder
    // only fills the field; it takes effect with the next save.
    if (!folder.isEmpty())
      edit->setText(folder);
  }
}

void CDlgPath::Store(const SystemSettingsValues& s) {
  m_host->StoreSettings(s);
  m_shown = s; // the controls show what is stored now
}

// Works on a copy of the host's settings and moves each control's value into it once its check has
// passed. The order of the checks decides what a refusal leaves behind: values taken before it are
// stored in the host, later ones keep their old state. The keys for the file are set only after
// the numeric checks, the disks are judged after the first group of keys, and the file itself is
// saved at the end. TRUE means the save, or a language change begun from it, ran its course.
BOOL CDlgPath::OnSave() {
  SystemSettingsValues s = m_host->Settings();
  TakeStoredIntoUntouched(s);
  bool written = true; // every key reached Systemcfg.xml
  // WriteKey stands first in the &&, so one failed key does not keep the following ones from being
  // written.
  const auto write = [&](const char* key, int value) { written = WriteKey(key, value) && written; };
  if (!CurrentActor().IsAdministrator())
    ShowDataValues(s);
  // Each refusal keeps what the steps before it stored.
  const auto refuse = [&](int textId, int focusId, int restoreId = 0, qint64 stored = 0,
                          int captionId = 10122) {
    Store(s);
    // Without a restore id the refused entry stays in the field for correction. With one, the
    // field goes back to the stored value: a port of 70000 is replaced by the port in use.
    if (restoreId)
      Restore(restoreId, stored);
    Refuse(textId, focusId, captionId);
    return FALSE;
  };

  QString folders[3];
  for (int i = 0; i < 3; ++i) {
    folders[i] = static_cast<QLineEdit*>(GetDlgItem(kFolderRows[i].edit))->text();
    // A folder of 259 characters passes, one of 260 is refused. All three are checked before the
    // first is taken over, so one that is too long leaves every stored folder unchanged.
    if (folders[i].size() > kFolderLength)
      return refuse(kFolderTooLongText, kFolderRows[i].edit);
  }
  s.DownRecord = folders[0];
  s.Picture = folders[1];
  s.RecordCut = folders[2];
  s.PreviewWndSave = Checked(1177);
  s.ShowPicture = Checked(1343);
  s.PopupAlarmWnd = Checked(1625);
  s.MainStreamOnDbClick = Checked(16239);
  s.ShowAlarmStatus = Checked(1307);
  s.StartNotifyServer = Checked(1591);
  s.AutoSearchAddDevice = Checked(1592);

  if (!InRange(Number(1349), 1, 65535))
    return refuse(10062, 1349, 1349, s.NotifyServerPort);
  s.NotifyServerPort = Number(1349);
  s.StartupDisplayWizard = Checked(1590);
  s.DefaultOpenVideo = Checked(1589);

  if (Checked(1346)) {
    // The empty field is tested first because it has a message of its own; Number would read it as
    // 0 and lead to the next one.
    if (static_cast<QLineEdit*>(GetDlgItem(1345))->text().isEmpty())
      return refuse(10821, 0);
    if (Number(1345) < 1)
      return refuse(10822, 1345);
  }
  // Both values wait in locals. The reserve enters the settings only together with accepted disks,
  // so until then s.ResSize is still the old value that a refusal puts back.
  const unsigned reserve = unsigned(Number(1180));
  const unsigned switchTime = unsigned(Number(1182));
  // The answer is the id of the text to show, or 0. It also tells which field is at fault: 10823
  // belongs to the reserve, anything else to the switch time.
  if (const int refusal = RecordLimitsRefusal(reserve, switchTime))
    return refusal == 10823 ? refuse(10823, 1180, 1180, s.ResSize)
                            : refuse(10824, 1182, 1182, s.SwitchTime);
  if (!InRange(Number(1347), 1, 3600))
    return refuse(11272, 1347, 1347, s.TimedCapture);
  s.TimedCapture = Number(1347);
  if (!InRange(Number(1348), 1, 60))
    return refuse(11275, 1348, 1348, s.ClearAlarmStatusTime);
  s.ClearAlarmStatusTime = Number(1348);

  // Taken over only now, so a refusal of one of the two intervals above also leaves the old switch
  // time in place.
  s.SwitchTime = switchTime;
  // The same steps as refuse, written out because this message appears in a plain box without a
  // caption; plainBox, when set, takes the place of that box.
  if (!InRange(Number(1312), 1, 365)) {
    Store(s);
    const QString text = GetLanText(10835);
    if (plainBox)
      plainBox(text);
    else
      QMessageBox::warning(this, QString(), text, QMessageBox::Ok);
    GetDlgItem(1312)->setFocus();
    Restore(1312, s.NormalRecSaved);
    return FALSE;
  }
  s.NormalRecSaved = Number(1312);
  if (!InRange(Number(1313), 1, 365))
    return refuse(10836, 1313, 1313, s.AlarmRecSaved);
  s.AlarmRecSaved = Number(1313);
  s.ProcDiskFull = m_diskFull->currentIndex();
  // Kept for the end of the save, where a changed stream type is announced to the main window.
  const int oldStreamType = s.RecordStreamType;
  s.RecordStreamType = m_streamType->currentIndex();
  if (!InRange(Number(1327), 1, 365))
    return refuse(10837, 1327);
  s.AlarmLogSaved = Number(1327);
  if (!InRange(Number(1328), 1, 365))
    return refuse(10838, 1328);
  s.OperateLogSaved = Number(1328);
  // The start entry is created or removed at once. A refusal of the disks further down does not
  // undo it, and the setting is stored to match.
  s.AutoRun = Checked(1332);
  if (s.AutoRun)
    CreateAutoRunEntry(QCoreApplication::applicationFilePath(), Folders::ProgramDir());
  else
    RemoveAutoRunEntry(Folders::ProgramDir());

  const int entry = m_connectionTime->currentIndex();
  // The way back from ConnectionTimeEntry: entry 3 gives 10, and no selection gives -1.
  const int connectionTime = entry >= 0 && entry < 4 ? kConnectionTimes[entry] : -1;
  // Applied to the running program only when it differs, so an ordinary save leaves the
  // connections alone.
  if (connectionTime != s.ConnectionTime) {
    s.ConnectionTime = connectionTime;
    m_host->ApplyConnectionTime(connectionTime);
  }

  write("SwitchTime", int(s.SwitchTime));
  write("NormalRecSaved", s.NormalRecSaved);
  write("AlarmRecSaved", s.AlarmRecSaved);
  write("ProcDiskFull", s.ProcDiskFull);
  write("ResSize", int(reserve));
  // Written to the file only: the running program keeps its values until the next start.
  if (GetDlgItem(16231)->isEnabled())
    write("AutoLogin", Checked(16231));
  write("ComPortOpen", Checked(1588));
  write("DefaultOpenVideo", s.DefaultOpenVideo);
  write("StartupDisplayWizard", s.StartupDisplayWizard);

  // A refused choice keeps the disks in use: recording never goes without one.
  const RecordDiskChoice disks = ChooseRecordDisks(m_disks, qint64(reserve));
  if (!disks.tooFull.isEmpty()) {
    Store(s);
    ShowBox(FormatText(GetLanText(11154), disks.tooFull), 10292, 0, this);
    // The reserve goes back to the stored value, as the disks named in the message could not
    // provide the new one.
    Restore(1180, s.ResSize);
    return FALSE;
  }
  if (disks.none)
    return refuse(10895, 0, 0, 0, 10292);
  s.Disk = disks.disks;
  s.ResSize = reserve;
  // The second group of keys follows the accepted disks, so a refused choice leaves them
  // unwritten.
  for (const auto& [key, value] : {std::pair{"AlarmLogSaved", s.AlarmLogSaved},
                                   {"OperateLogSaved", s.OperateLogSaved},
                                   {"AutoRun", s.AutoRun},
                                   {"TimedCapture", s.TimedCapture},
                                   {"ClearAlarmStatusTime", s.ClearAlarmStatusTime},
                                   {"ShowAlarmStatus", s.ShowAlarmStatus},
                                   {"ConnectionTime", s.ConnectionTime},
                                   {"StartNotifyServer", s.StartNotifyServer},
                                   {"NotifyServerPort", s.NotifyServerPort},
                                   {"AutoSearchAddDevice", s.AutoSearchAddDevice}})
    write(key, value);
  // Has to come before the language change, which can end the method right below; the host then
  // already holds the new settings.
  Store(s);

  // An index of -1 means an empty list and counts as no change. A refused change falls through to
  // the normal save.
  if (m_language->currentIndex() >= 0 && m_language->currentIndex() != m_host->LanguageIndex() &&
      ChangeLanguage(m_language->currentIndex()))
    return TRUE;
  // The file is saved even when a key failed before, so that the other keys still reach it; the
  // failure is kept in written.
  written = m_host->SaveSystemConfig() && written;
  QString text;
  COperationTable::Global().GetText(10114, text);
  if (!written)
    return ReportUnsaved(text);
  TLogServer::Instance().WriteLog(text, 1, 10003);
  if (TreeContext().ShowInfo)
    TreeContext().ShowInfo(text, QString());
  // Announced only after a successful save. The message is posted, so OnSave does not wait for the
  // main window to handle it.
  if (s.RecordStreamType != oldStreamType)
    PostMessage(m_host->MainWindow(), WM_RECORD_MODE_CHANGED, 0, 0);
  return TRUE;
}

// The settings hold in the running program, but Systemcfg.xml did not take them: the operator
// and the log are told rather than shown a save.
BOOL CDlgPath::ReportUnsaved(const QString& operation) {
  const QString failure =
      QStringLiteral("%1: failed, \"Systemcfg.xml\" cannot be written (%2). The settings hold "
                     "until the program ends.")
          .arg(operation, WriteProblem(Folders::ProgramPath(QStringLiteral("Systemcfg.xml"))));
  TLogServer::Instance().WriteLog(failure, 1, 10003);
  ShowBox(failure, 10122, 0, this);
  return FALSE;
}

// TRUE when the language change took its course (restart or cancel); FALSE when it was refused,
// and the save goes on without it.
bool CDlgPath::ChangeLanguage(int index) {
  if (!CurrentActor().IsAdministrator()) {
    ShowTextBox(kLanguageAdminOnlyText, 10122, 0, this);
    // Puts the box back to the language in use, so that the next save does not ask for the refused
    // change again.
    m_language->setCurrentIndex(m_host->LanguageIndex());
    return false;
  }
  RunLanguageChange(m_host, index, this);
  return true;
}

void CDlgPath::paintEvent(QPaintEvent*) { PaintSetupBackground(this); }

void CDlgPath::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The page is filled anew each time it is shown: entries that were not saved are dropped, and
  // the baseline matches the host again.
  ShowValues(m_host->Settings());
}

// Enter and Escape neither save nor close the page.
void CDlgPath::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter)
    return event->accept();
  QWidget::keyPressEvent(event);
}
