/*
 * Edits which channels record under one schedule, whose number is shared by the whole process. The
 * tree takes its ticks from that number through TreeContext, SaveChannels collects the ticked
 * cameras, and StoreScheduleChannels writes the rows and then the channel objects. The number
 * therefore has to be set before Reload builds the tree, as RunRecordPlanDialog does; a later
 * change of it shows only after another Reload.
 */
#include "events/RecPlanCfgDlg.h"

#include "widgets/EmptyPanel.h"
#include "widgets/FramedDialog.h"

#include "device/DeviceBase.h"
#include "device/TreeContext.h"
#include "device/tree/CheckBoxTree.h"
#include "device/tree/TreeNodeOps.h"
#include "foundation/DbHelpers.h"
#include "foundation/LanTable.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

int g_editedSchedule = 0;

} // namespace

int EditedScheduleID() { return g_editedSchedule; }

void SetEditedScheduleID(int id) {
  // The function installed below reads this variable at each call and keeps no copy, so it gives
  // the number set last.
  g_editedSchedule = id;
  // The tree's ticks and the channels' new schedule follow this number.
  TreeContext().RecPlanScheduleID = [] { return g_editedSchedule; };
}

TRecPlanCfgDlg::TRecPlanCfgDlg(QWidget* parent) : QWidget(parent) {
  MakeEmptyPanel(this, "TRecPlanCfgDlg"); // the page colour of the console look
  // The number keeps its value; the call is made for the function it installs in TreeContext,
  // which a page created before any schedule was picked would otherwise lack.
  SetEditedScheduleID(g_editedSchedule);
  m_tree = new TCheckBoxTree(this);
  m_tree->SetCopyMode(kCopyAllNodes);
  m_tree->CreateTree(IDC_TREE, this, FALSE);
}

void TRecPlanCfgDlg::Reload() {
  m_tree->clear();
  m_tree->InitTree();
  // The tree is in no layout, so it is placed by hand here and in resizeEvent, one pixel below the
  // top edge. The limit of 0 keeps the height from going negative while the page has none.
  m_tree->setGeometry(0, 1, width(), std::max(0, height() - 1));
}

bool TRecPlanCfgDlg::SaveChannels() {
  std::vector<CDeviceBase*> ticked;
  m_tree->GetCheckedCameras(ticked);
  return StoreScheduleChannels(g_editedSchedule, ticked);
}

// Works in two passes: channels that hold the schedule but are not ticked are set to 0, then every
// ticked channel shown to the user is written. With schedule 3 on channels 5 and 6 and ticks on 6
// and 8, channel 5 loses it, 6 is written again with the same value and 8 gains it. A row holds
// one schedule, so a ticked channel that had another one leaves that.
bool StoreScheduleChannels(int schedule, const std::vector<CDeviceBase*>& ticked) {
  const auto isTicked = [&](int channelId) {
    return std::any_of(ticked.begin(), ticked.end(), [&](const CDeviceBase* object) {
      return int(object->GetDevID()) == channelId;
    });
  };
  bool ok = true;
  // The ids are collected first and updated after the loop, because the updates change the very
  // column by which the open query selects its rows.
  std::vector<int> dropped;
  db::Recordset rs = OpenRecordset(
      QStringLiteral("SELECT ChannelID FROM [ChannelMng] where RecScheduleID = ? order by "
                     "ChannelID asc"),
      {schedule});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const int channelId = VariantToInt(rs.Field("ChannelID"));
    // Only the user's channels are his to take out.
    if (!isTicked(channelId) && IsChannelIdShownToUser(UINT(channelId)))
      dropped.push_back(channelId);
  }
  // The channel leaves its schedule in memory only once its row says so.
  for (int channelId : dropped) {
    if (ExecuteSql(QStringLiteral("update ChannelMng set RecScheduleID = 0 where ChannelID = ?"),
                   {channelId}))
      ClearChannelRecSchedule(UINT(channelId));
    else
      ok = false;
  }
  for (CDeviceBase* channel : ticked) {
    if (!IsShownToUser(channel))
      continue; // nor to put in
    if (ExecuteSql(QStringLiteral("update ChannelMng set RecScheduleID = ? where ChannelID = ?"),
                   {schedule, int(channel->GetDevID())}))
      ApplyRecSchedule(channel);
    else
      ok = false;
  }
  return ok;
}

void TRecPlanCfgDlg::resizeEvent(QResizeEvent*) {
  m_tree->setGeometry(0, 1, width(), std::max(0, height() - 1));
}

int RunRecordPlanDialog(QWidget* owner, int scheduleId) {
  // Has to precede Reload below, which would otherwise tick the channels of the schedule edited
  // before.
  SetEditedScheduleID(scheduleId);
  CFramedDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("RecordPlanDialog"));
  dialog.setWindowTitle(GetLanText(11056));
  // Made without a parent and handed to the dialog by SetContent; the page and the buttons are its
  // children and live as long as it does.
  auto* content = new QWidget;
  auto* page = new TRecPlanCfgDlg(content);
  auto* buttons = new QDialogButtonBox(content);
  QPushButton* ok = buttons->addButton(GetLanText(10293), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(GetLanText(10294), QDialogButtonBox::RejectRole);
  ok->setObjectName(QString::number(IDOK));
  cancel->setObjectName(QString::number(IDCANCEL));
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, page] {
    page->SaveChannels(); // a refused statement has been shown; the others are stored
    dialog.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(page, 1);
  layout->addWidget(buttons);
  content->resize(360, 560);
  dialog.SetContent(content);
  page->Reload();
  // Without an owner there is no window to centre over, and the dialog's position is left alone.
  if (owner)
    dialog.CentreOver(owner->window());
  return dialog.exec();
}
