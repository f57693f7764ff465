/*
 * Lists the channels that are recording, as a snapshot taken when the dialog is built and taken
 * anew by each FillList call. The names, state and path of a row come from the channel's parent
 * device, which ParentOf finds, while the stream mode and schedule come from the channel object.
 * RecordState feeds both the state text and the icon, each with its own query.
 */
#include "events/RecManagerDlg.h"

#include "device/DeviceCache.h"
#include "device/IDevice.h"
#include "device/ObjectRegistry.h"
#include "device/tree/TreeNodeOps.h"
#include "events/LinkagePlans.h"
#include "foundation/LanTable.h"
#include "foundation/WidgetHelpers.h"
#include "widgets/DialogLook.h"
#include "widgets/SkinPalette.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRecordStateIdle = 6;

QString StreamText(int mode) {
  switch (mode) {
  case 0: return GetLanText(10399);
  case 1: return GetLanText(10410);
  case 2: return GetLanText(11058);
  default: return {};
  }
}

QString StateText(int state) {
  // States 1 and 4 share one text; a state not listed here leaves its column empty.
  switch (state) {
  case 1:
  case 4: return GetLanText(11153);
  case 2: return GetLanText(11151);
  case 3: return GetLanText(11152);
  case kRecordStateIdle: return GetLanText(11149);
  default: return {};
  }
}

// The two small status images: a red dot for a running recording, a grey one otherwise.
QIcon StateIcon(bool running) {
  QPixmap pixmap(20, 20);
  // A new pixmap has undefined contents, so it is made transparent before the dot is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(running ? QColor(220, 50, 47) : QColor(SkinPalette::Muted));
  // A dot of 12 pixels with a margin of 4 on each side fills the 20 pixels that the constructor
  // also sets as the list's icon size.
  painter.drawEllipse(QRectF(4, 4, 12, 12));
  return QIcon(pixmap);
}

// Gives the parent device, or the object itself when it is a device without a parent. The result
// is null when the object is no CIDevice, so callers test it before use.
CIDevice* ParentOf(CDeviceBase* channel) {
  auto* device = dynamic_cast<CIDevice*>(channel);
  CIDevice* parent = device ? device->GetParentDevice() : nullptr;
  return parent ? parent : device;
}

int RecordState(CDeviceBase* channel) {
  CIDevice* parent = ParentOf(channel);
  // Channel number 0 is asked for as channel 1. Without a device the state is 0, for which
  // StateText has no text.
  return parent ? int(parent->GetRecordState(long(std::max(1U, channel->GetChannelNumber())))) : 0;
}

} // namespace

QStringList RecordingRowTexts(int row, CDeviceBase* channel) {
  CIDevice* parent = ParentOf(channel);
  // The same lower limit of 1 as in RecordState, so that state and path are asked for the same
  // channel; the number column still shows the channel's own value.
  const long number = long(std::max(1U, channel->GetChannelNumber()));
  const UINT schedule = channel->GetRecScheduleID();
  // The position of a text is its column. The empty sixth entry holds its place so that schedule,
  // state and path stay in columns 6, 7 and 8.
  return {QString::number(row + 1),
          parent ? parent->GetDeviceName() : QString(),
          parent ? parent->GetHostName() : QString(),
          QString::number(channel->GetChannelNumber()),
          StreamText(int(channel->GetPlayStreamMode())),
          QString(),
          schedule ? LinkagePlans().GetScheduleName(int(schedule)) : QString(),
          StateText(RecordState(channel)),
          parent ? parent->GetRecordPath(number) : QString()};
}

TRecManagerDlg::TRecManagerDlg(QWidget* parent) : CFramedDialog(parent) {
  setObjectName(QStringLiteral("TRecManagerDlg"));
  setWindowTitle(GetLanText(11146));
  m_list = CreateControl<QTreeWidget>(this, IDC_LIST);
  m_list->setRootIsDecorated(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->header()->setSectionsMovable(true);
  m_list->setIconSize(QSize(20, 20));
  // A new QTreeWidget starts with one column of its own, which is removed before the list's
  // columns are inserted.
  m_list->setColumnCount(0);
  InsertListColumns(GetLanText(11147), m_list);
  for (int column = 0; column < m_list->columnCount(); ++column)
    m_list->setColumnHidden(column, m_list->columnWidth(column) == 0); // the unused column
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // The top margin includes the caption's height so that the list begins below it.
  layout->setContentsMargins(12, kCaptionHeight + 10, 12, 10);
  layout->addWidget(m_list);
  layout->addWidget(buttons);
  resize(900, 420);
  // Comes last because the rows need the list and its columns in place.
  FillList();
}

void TRecManagerDlg::FillList() {
  // Clearing before the checks means that a missing cache or a failed query leaves an empty list,
  // not the old rows.
  m_list->clear();
  TDeviceCache* cache = GetDeviceCache();
  TDeviceCache::DeviceList channels;
  if (!cache || !cache->GetRecordingChannels(channels))
    return;
  for (CDeviceBase* channel : ShownToUser(std::move(channels))) {
    // The count is read before the new item joins the list, so the first row gets index 0 and
    // shows 1.
    auto* item =
        new QTreeWidgetItem(m_list, RecordingRowTexts(m_list->topLevelItemCount(), channel));
    item->setIcon(0, StateIcon(RecordState(channel) != kRecordStateIdle));
  }
}
