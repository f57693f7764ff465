/*
 * Edits one channel's database row and carries the changes on to the running program. ShowChannel
 * refills the combos and loads the row; OnSave checks the name, writes the row, refreshes the
 * channel's nodes and then restarts or switches only what the change affects. To decide that, it
 * compares the new choices with the protocol, stream type and schedule remembered from the last
 * load or save. OnApplyStreamToAll writes the chosen stream type to the channels the user may see
 * and reopens the loaded ones whose type changed.
 */
#include "devadmin/ChannelInfoDlg.h"

#include "devadmin/DeviceAddSteps.h"
#include "device/DeviceBase.h"
#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/tree/BaseTree.h"
#include "device/tree/TreeNodeOps.h"
#include "events/LinkagePlans.h"
#include "events/RecordServices.h"
#include "foundation/DbHelpers.h"
#include "foundation/ImagePainting.h"
#include "foundation/LanTable.h"
#include "foundation/TypedName.h"
#include "liveview/GroupTreeDlg.h"
#include "platform/Format.h"
#include "widgets/DialogLook.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* Label(QWidget* parent, int id, int textId) {
  auto* label = CreateControl<QLabel>(parent, id);
  label->setText(GetLanText(textId));
  return label;
}

QComboBox* Combo(QWidget* parent, int id) {
  auto* combo = CreateControl<QComboBox>(parent, id);
  combo->setMinimumWidth(180);
  return combo;
}

// The stored id of a combo: the row id its entry carries (0 for "none").
int StoredId(const QComboBox* combo) { return combo->currentData().toInt(); }

// Selects the entry of a stored id; an id that no entry carries selects "none".
void SelectStoredId(QComboBox* combo, int id) {
  // findData answers -1 for an id without an entry, and max turns that into 0, the "none" entry
  // that RefillCombos puts first.
  combo->setCurrentIndex(std::max(0, combo->findData(id)));
}

int IntField(const db::Recordset& rs, const char* column) {
  return VariantToString(rs.Field(column)).toInt();
}

} // namespace

CChannelInfoDlg::CChannelInfoDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CChannelInfoDlg"));
  m_background.load(Skin::MainPath(QStringLiteral("setup_bg2.png")));
  m_name = CreateControl<QLineEdit>(this, IDC_NAME);
  m_name->setMaxLength(NameEditLength(kNameMax));
  m_number = CreateControl<QLineEdit>(this, IDC_NUMBER);
  // The number is for display only; OnSave does not write it.
  m_number->setEnabled(false);
  m_protocolCombo = Combo(this, IDC_PROTOCOL);
  // The position of an entry is itself the stored ProtocolType, and likewise StreamType below, so
  // reordering these texts would change the meaning of existing rows.
  for (int text : {10393, 10394})
    m_protocolCombo->addItem(GetLanText(text));
  m_streamCombo = Combo(this, IDC_STREAM);
  for (int text : {10399, 10410, 11058})
    m_streamCombo->addItem(GetLanText(text));
  m_motion = Combo(this, IDC_MOTION_PLAN);
  m_videoLoss = Combo(this, IDC_VIDEO_LOSS_PLAN);
  m_masking = Combo(this, IDC_MASKING_PLAN);
  m_input = Combo(this, IDC_INPUT_PLAN);
  m_scheduleCombo = Combo(this, IDC_SCHEDULE);

  auto* channel = CreateControl<QGroupBox>(this, 1374);
  channel->setTitle(GetLanText(10388));
  auto* channelGrid = new QGridLayout(channel);
  channelGrid->addWidget(Label(channel, 1236, 10392), 0, 0);
  channelGrid->addWidget(m_number, 0, 1);
  channelGrid->addWidget(Label(channel, 1376, 10390), 1, 0);
  channelGrid->addWidget(m_name, 1, 1);
  channelGrid->addWidget(Label(channel, 1241, 10391), 2, 0);
  channelGrid->addWidget(m_protocolCombo, 2, 1);
  channelGrid->addWidget(Label(channel, 1242, 10396), 3, 0);
  channelGrid->addWidget(m_streamCombo, 3, 1);

  auto* linkage = CreateControl<QGroupBox>(this, 1234);
  linkage->setTitle(GetLanText(10411));
  auto* linkageGrid = new QGridLayout(linkage);
  int row = 0;
  for (auto [label, text, combo] :
       {std::tuple{16062, 10412, m_motion}, std::tuple{1369, 10413, m_videoLoss},
        std::tuple{1370, 10414, m_masking}, std::tuple{1371, 10415, m_input}}) {
    linkageGrid->addWidget(Label(linkage, label, text), row, 0);
    linkageGrid->addWidget(combo, row++, 1);
  }

  auto* recording = CreateControl<QGroupBox>(this, 1372);
  recording->setTitle(GetLanText(10416));
  auto* recordingGrid = new QGridLayout(recording);
  recordingGrid->addWidget(Label(recording, 1373, 10417), 0, 0);
  recordingGrid->addWidget(m_scheduleCombo, 0, 1);

  auto* save = CreateControl<QPushButton>(this, IDOK);
  save->setText(GetLanText(10295));
  auto* applyAll = CreateControl<QPushButton>(this, IDC_APPLY_STREAM_TO_ALL);
  applyAll->setText(GetLanText(11144));
  connect(save, &QPushButton::clicked, this, &CChannelInfoDlg::OnSave);
  connect(applyAll, &QPushButton::clicked, this, &CChannelInfoDlg::OnApplyStreamToAll);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(applyAll);
  buttons->addWidget(save);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addWidget(channel);
  layout->addWidget(linkage);
  layout->addWidget(recording);
  layout->addStretch();
  layout->addLayout(buttons);
  (void)Label(this, 1375, 10389); // the device id's label, kept hidden as on the original page
  GetControl(this, 1375)->hide();
  Label(channel, 16063, 10418)->hide();
  RefillCombos();
}

void CChannelInfoDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The window colour goes down first, so that the background image is painted over it.
  painter.fillRect(rect(), palette().window());
  PaintImage(&painter, rect(), &m_background, TRUE);
}

void CChannelInfoDlg::RefillCombos() {
  // Serves both tables because each has the columns ID and Name. The entry carries the row's id as
  // its data, since its position says nothing about the id once rows have been deleted.
  const auto fill = [](QComboBox* combo, int noneText, const QString& sql) {
    combo->clear();
    // The "none" entry carries id 0, which is what StoredId then writes to the channel's row.
    combo->addItem(GetLanText(noneText), 0);
    for (db::Recordset rs = OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext())
      combo->addItem(VariantToString(rs.Field("Name")), IntField(rs, "ID"));
    combo->setCurrentIndex(0);
  };
  for (QComboBox* plan : {m_motion, m_input, m_videoLoss, m_masking})
    fill(plan, 10799, QStringLiteral("SELECT * FROM [trigger] order by ID asc"));
  fill(m_scheduleCombo, 10739, QStringLiteral("SELECT * FROM [TimeSchedule] order by ID asc"));
}

void CChannelInfoDlg::ShowChannel(CDeviceBase* channel) {
  m_channel = channel;
  if (!channel) {
    hide();
    for (QComboBox* combo : {m_motion, m_input, m_videoLoss, m_masking, m_scheduleCombo})
      combo->clear();
    return;
  }
  show();
  // The lists must be filled before the row is loaded, because SelectStoredId can only select
  // entries that exist. Refilling each time also picks up plans and schedules added since the last
  // channel was shown.
  RefillCombos();
  LoadChannel();
}

// Needs m_channel set, and answers false when the channel has no row. Besides filling the controls
// it keeps the row's ids, which OnSave uses in its queries, and the stored protocol, stream type
// and schedule, which OnSave compares with the new choices.
bool CChannelInfoDlg::LoadChannel() {
  db::Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng] where ChannelID = ?"),
                                   {m_channel->GetDevID()});
  if (rs.IsEOF())
    return false;
  m_channelId = VariantToString(rs.Field("ChannelID"));
  m_devId = VariantToString(rs.Field("DevID"));
  m_number->setText(VariantToString(rs.Field("ChNo")));
  m_name->setText(VariantToString(rs.Field("ChName")));
  m_protocol = IntField(rs, "ProtocolType");
  m_streamType = IntField(rs, "StreamType");
  m_schedule = IntField(rs, "RecScheduleID");
  m_protocolCombo->setCurrentIndex(std::clamp(m_protocol, 0, m_protocolCombo->count() - 1));
  // An out-of-range value shows the nearest entry: a stored type of 5 among three entries selects
  // entry 2. m_streamType still holds 5, so the next save writes 2 and counts it as a change.
  m_streamCombo->setCurrentIndex(std::clamp(m_streamType, 0, m_streamCombo->count() - 1));
  SelectStoredId(m_motion, IntField(rs, "TriggerID_md"));
  SelectStoredId(m_videoLoss, IntField(rs, "TriggerID_vlost"));
  SelectStoredId(m_masking, IntField(rs, "TriggerID_shelter"));
  SelectStoredId(m_input, IntField(rs, "TriggerID_input"));
  SelectStoredId(m_scheduleCombo, m_schedule);
  return true;
}

void CChannelInfoDlg::ShowRefusal(const QString& text, int caption) {
  MyMessageBox::Show(text, GetLanText(caption), 0);
}

// Works on its arguments alone, without the page or the database. The returned caption id is
// nonzero for each refusal, so callers can test it directly; *text is written only in that case.
int CChannelInfoDlg::NameRefusal(const QString& name, const QStringList& otherNames,
                                 QString* text) {
  // An empty name bypasses JudgeTypedName and gets its own message below, under the other caption.
  switch (name.isEmpty() ? NameFault::None : JudgeTypedName(name, kNameMax)) {
  case NameFault::Illegal: *text = GetLanText(10701) + GetLanText(10390); return 10292;
  case NameFault::Invisible: *text = GetLanText(kInvisibleCharsText); return 10292;
  case NameFault::TooLong: *text = GetLanText(11127); return 10292;
  case NameFault::None: break;
  }
  if (name.isEmpty())
    *text = GetLanText(10813);
  else if (HasSameName(otherNames, name))
    *text = FormatText(u"%s %s\n%s", GetLanText(10811), GetLanText(10390), GetLanText(10812));
  else
    return 0;
  return 10122;
}

void CChannelInfoDlg::OnSave() {
  if (!m_channel)
    return;
  const QString name = m_name->text();
  QStringList others;
  // The channel itself is left out, or saving it with an unchanged name would be refused as a
  // duplicate. Only channels of the same device are compared, so channels of two devices may share
  // a name.
  for (db::Recordset rs = OpenRecordset(
           QStringLiteral(
               "SELECT * FROM [ChannelMng] where DevID = ? and ChannelID <> ? order by ChNo"),
           {m_devId, m_channelId});
       !rs.IsEOF(); rs.MoveNext())
    others << VariantToString(rs.Field("chName"));
  QString refusal;
  if (const int caption = NameRefusal(name, others, &refusal))
    return ShowRefusal(refusal, caption);
  const int protocol = m_protocolCombo->currentIndex();
  const int streamType = m_streamCombo->currentIndex();
  const int schedule = StoredId(m_scheduleCombo);
  // On failure the page returns before anything else happens: the nodes, the log, the playing
  // channel and the remembered values stay as they were.
  if (!ExecuteSql(
          QStringLiteral("update ChannelMng set ChName = ?, ProtocolType = ?, StreamType = ?, "
                         "RecScheduleID = ?, TriggerID_md = ?, TriggerID_input = ?, "
                         "TriggerID_vlost = ?, TriggerID_shelter = ? where ChannelID = ?"),
          {name, protocol, streamType, schedule, StoredId(m_motion), StoredId(m_input),
           StoredId(m_videoLoss), StoredId(m_masking), m_channelId}))
    return;
  // Comes after the update, so that the node is refreshed from the row just written. The tree's
  // text changes only if a channel came back, a tree was set and the tree has a node for it.
  CDeviceBase* channel = RefreshChannelNode(m_channel);
  if (channel && m_tree)
    if (HTREEITEM node = m_tree->FindItemByGuid(nullptr, channel->GetDeviceGuid()))
      node->setText(0, channel->GetDeviceName());
  if (CGroupTreeDlg* groups = GetGroupTreeDlg())
    groups->RefillGroupTree();

  const auto* device = dynamic_cast<const CIDevice*>(m_channel);
  const CIDevice* parent = device ? device->GetParentDevice() : nullptr;
  // For a channel named Gate with number 3 on a parent with host cam1 and RTSP port 554, the text
  // is "Gate(cam1_554)_CH3". Without a parent device the host is empty and the port 0.
  LogAndShowInfo(OperationLine(10104, FormatText(u"%s(%s_%d)_CH%d", name,
                                                 parent ? parent->GetHostName() : QString(),
                                                 parent ? int(parent->GetRTSPPort()) : 0,
                                                 int(m_channel->GetChannelNumber()))));

  const bool plays = ChannelPlays(m_channel);
  // A new protocol or stream type takes effect only on a new connection, so a playing channel is
  // reopened. If just the schedule changed, the picture can go on and local recording is switched
  // on or off, depending on whether the present time lies in the new schedule. A channel that is
  // not playing needs neither.
  if (protocol == m_protocol && streamType == m_streamType) {
    if (schedule != m_schedule && plays)
      SetLocalRecording(m_channel, IsTimeInSchedule(schedule) ? 1 : 0, RecordStop::Schedule);
  } else if (plays) {
    ReopenPlayingChannel(m_channel);
  }
  // The next save must compare with what is stored now; with the old values, saving twice would
  // reopen the channel a second time.
  m_protocol = protocol;
  m_streamType = streamType;
  m_schedule = schedule;
}

void CChannelInfoDlg::OnApplyStreamToAll() {
  const int streamType = m_streamCombo->currentIndex();
  TDeviceCache* cache = GetDeviceCache();
  for (db::Recordset rs =
           OpenRecordset(QStringLiteral("SELECT * FROM [ChannelMng]  order by ChannelID asc"));
       !rs.IsEOF(); rs.MoveNext()) {
    const int id = IntField(rs, "ChannelID");
    // Read before the update, to tell below whether this channel's stream really changes.
    const int stored = IntField(rs, "StreamType");
    if (!IsChannelIdShownToUser(UINT(id)))
      continue; // "all" are the user's channels
    if (!ExecuteSql(QStringLiteral("update ChannelMng set StreamType = ? where ChannelID = ?"),
                    {streamType, id}))
      return;
    // A channel that is not in the cache needs only its row changed. One that already had this
    // type is not reopened, which spares its picture an interruption.
    CDeviceBase* channel = cache ? cache->FindChannelByID(UINT(id)) : nullptr;
    if (channel && stored != streamType) {
      cache->RefreshChannelFromDatabase(channel); // the channel opens with its new stream
      ReopenPlayingChannel(channel);
    }
  }
  // Keeps the next OnSave from taking the type just applied for a change and reopening the shown
  // channel again.
  m_streamType = streamType;
}
