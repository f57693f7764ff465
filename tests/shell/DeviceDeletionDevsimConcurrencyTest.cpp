// A device deleted on the device page of the running frame leaves every view at once: its pins
// leave the shown map, its channels leave the view group and the members left close up (GroupSeq
// 0, 1, ... in the rows and in the panel), and the playback page's device list, the map panel's
// device tree no longer offer it; the group opens the members left in its first windows.
// Another device's pin, members and entries stay.
#include "DevicePageSteps.h"
#include "DevsimFrameFixture.h"

#include "devadmin/DeviceMngDlg.h"
#include "devadmin/ServerInfoDlg.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/ConfigTree.h"
#include "emap/DlgMapMng.h"
#include "emap/MapPin.h"
#include "emap/MapView.h"
#include "events/PlayBackOcx.h"
#include "liveview/GroupRows.h"
#include "liveview/GroupTreeDlg.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"
#include "widgets/DragTreeCtrl.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

class DeviceDeletionTest : public ShippedSkinFrameTest {
protected:
  DeviceDeletionTest() {
    // Beside the simulated "Gatehouse", the simulated "Depot". The default map has pins of
    // Gatehouse 2 and 3 and of Depot 1; the group holds Gatehouse 1, Depot 1, Gatehouse 2 and
    // Depot 2 in this order.
    simDevices = 2;
    beforeDevices = [this](qint64 gate) {
      const int area = VariantToInt(
          OpenRecordset("SELECT AreaID FROM [DevMng] where DevID=?", {gate}).Field("AreaID"));
      const qint64 depot = StoreOwnDevice(area, "Depot", sim->Device(1)->Config(), kChannels);
      for (int ch = 1; ch <= kChannels; ++ch)
        ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                      {depot, ch, QString("Bay %1").arg(ch), 0});
      QDir().mkpath(home.path("MAP"));
      QImage plan(640, 420, QImage::Format_RGB32);
      plan.fill(QColor(222, 228, 234));
      ASSERT_TRUE(plan.save(home.path("MAP/site.png")));
      const qint64 map = ExecuteInsert(
          "insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) values(?,?,?,?)",
          {QString("Site"), -1, home.path("MAP/site.png"), QString("TRUE")});
      AddPin(map, gate, 2, {60, 60});
      AddPin(map, gate, 3, {320, 200});
      AddPin(map, depot, 1, {200, 300});
      groupId =
          VariantToInt(OpenRecordset("SELECT ID FROM [GroupInfo] order by ID asc").Field("ID"));
      int seq = 0;
      for (const auto& [dev, number] : {std::pair(gate, 1), {depot, 1}, {gate, 2}, {depot, 2}})
        ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) select "
                      "ChannelID, DevID, ?, ?, ? from ChannelMng where DevID=? and ChNo=?",
                      {groupId, seq++, TreeContext().UserID.load(), dev, number});
      depotId = UINT(depot);
    };
  }

  static void AddPin(qint64 map, qint64 dev, int chNo, QPoint at) {
    ExecuteSql("insert into MapPinMng(MapID,PinX,PinY,ChannelID,DevID,PinName,IcoIndex,TextRgb) "
               "select ?, ?, ?, ChannelID, DevID, ?, '0', '#303040' from ChannelMng "
               "where DevID=? and ChNo=?",
               {QString::number(map), at.x(), at.y(), QString("Pin %1").arg(chNo), dev, chNo});
  }

  TChildView& View() const { return *app.frame->ChildView(); }
  void ClickTab(int id) const {
    QTest::mouseClick(&View().BottomTool().Button(id), Qt::LeftButton);
  }
  CMapView* Map() const { return app.frame->MapDlg()->MapView(); }
  QStringList PinNames() const {
    QStringList names;
    for (const CMapPin* pin : Map()->Pins())
      names << pin->GetName();
    return names;
  }
  // The panel's members of the group as "name@GroupSeq", and the rows' positions.
  QStringList Members() const {
    GROUP_INFO group;
    EXPECT_TRUE(GetGroupTreeDlg()->GetGroupInfo(groupId, group));
    QStringList out;
    for (const GROUP_CHANNEL& member : group.channels)
      out << QString("%1@%2").arg(member.name).arg(member.GroupSeq);
    return out;
  }
  QList<int> StoredSeqs() const {
    QList<int> out;
    for (db::Recordset rs = OpenRecordset(
             "SELECT GroupSeq FROM [GroupCHMng] where GroupID=? order by GroupSeq asc", {groupId});
         !rs.IsEOF(); rs.MoveNext())
      out << VariantToInt(rs.Field("GroupSeq"));
    return out;
  }
  QStringList PlaybackDevices() const {
    QStringList names;
    const QComboBox* box = View().Playback()->DeviceBox();
    for (int i = 1; i < box->count(); ++i)
      names << box->itemText(i);
    return names;
  }
  static bool TreeShows(const TBaseTree* tree, const CDeviceBase* object) {
    return tree->FindItemByObject(nullptr, object) != nullptr;
  }

  int groupId = 0;
  UINT depotId = 0;
};

TEST_F(DeviceDeletionTest, ADeletedDeviceLeavesTheMapTheGroupAndTheListsAtOnce) {
  ASSERT_TRUE(WaitUntil([&] { return Map()->IsMapLoaded() && Map()->Pins().size() == 3; }, kWaitMs))
      << Map()->IsMapLoaded() << " " << Map()->Pins().size();
  const QString gateLabel =
      GroupChannelLabel("Gatehouse", device_->GetSubChannel(0)->GetDeviceName());
  ASSERT_EQ(Members().size(), 4);
  ASSERT_EQ(StoredSeqs(), QList<int>({0, 1, 2, 3}));
  CDeviceBase* depot = GetDeviceCache()->FindDeviceByID(depotId);
  ASSERT_TRUE(depot);
  const QString bay1 = Members().at(1), bay2 = Members().at(3);

  // The pages that list devices have been shown once: the map's device tree, the playback list.
  ClickTab(TDlgBottomTool::IDC_EMAP);
  ASSERT_TRUE(TreeShows(app.frame->MapDlg()->DeviceTree(), device_));
  View().Playback()->SetUserID(int(ExecuteInsert(
      "insert into UserList(UserName,UserLevel) values(?,?)", {QString("admin83"), 1})));
  ClickTab(TDlgBottomTool::IDC_PLAYBACK);
  ASSERT_EQ(PlaybackDevices(), QStringList({"Depot", "Gatehouse"}));

  // The device page: Gatehouse chosen in its tree with the mouse, then Delete, and OK.
  ASSERT_NO_FATAL_FAILURE(ChooseOnDevicePage(View(), device_));
  TDeviceMngDlg& page = View().DeviceMng();
  {
    BoxAnswers boxes(IDOK);
    QTest::mouseClick(
        page.Form()->findChild<QPushButton*>(QString::number(TServerInfoDlg::IDC_DELETE)),
        Qt::LeftButton);
    ASSERT_EQ(boxes.Take(), QStringList(GetLanText(10292) + ": " + GetLanText(10042)));
  }
  ASSERT_EQ(GetTableRowCount("DevMng"), 1);

  // At once, without a reload: only Depot's pin is left on the map.
  EXPECT_EQ(PinNames(), QStringList({"Pin 1"}));
  ASSERT_EQ(Map()->Pins().size(), 1);
  EXPECT_EQ(Map()->Pins().front()->GetDevID(), QString::number(depotId));
  // Depot's members close up to the first two windows, in the panel and in the rows.
  EXPECT_EQ(Members(),
            QStringList({bay1.section('@', 0, 0) + "@0", bay2.section('@', 0, 0) + "@1"}))
      << Members().join(", ").toStdString();
  EXPECT_EQ(StoredSeqs(), QList<int>({0, 1}));
  EXPECT_FALSE(Members().join(' ').contains(gateLabel));
  // The lists no longer offer it; Depot stays everywhere.
  EXPECT_EQ(PlaybackDevices(), QStringList({"Depot"}));
  EXPECT_FALSE(TreeShows(app.frame->MapDlg()->DeviceTree(), device_));
  EXPECT_TRUE(TreeShows(app.frame->MapDlg()->DeviceTree(), depot));

  // The group opens Depot's channels in the first two windows, none left empty before them.
  auto* depotDevice = dynamic_cast<CIDevice*>(depot);
  ASSERT_TRUE(WaitUntil([&] { return depotDevice->IsLogined() == 1; }, kWaitMs));
  ClickTab(TDlgBottomTool::IDC_LIVE);
  CGroupTreeDlg* panel = GetGroupTreeDlg();
  GROUP_INFO group;
  ASSERT_TRUE(panel->GetGroupInfo(groupId, group));
  panel->Tree()->setCurrentItem(group.treeItem);
  panel->OnPreviewGroup(); // the group menu's preview
  EXPECT_EQ(Window(0)->ShownChannel(), depotDevice->GetSubChannel(0));
  EXPECT_EQ(Window(1)->ShownChannel(), depotDevice->GetSubChannel(1));
  EXPECT_EQ(Window(2)->ShownChannel(), nullptr);
  EXPECT_EQ(Window(3)->ShownChannel(), nullptr);
}
