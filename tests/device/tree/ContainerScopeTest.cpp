// The commands that delete or rewrite a container of rows (a map and its pins, an area and its
// devices, a device, a view group and its members, a user's assignments), run by an ordinary user
// given one device of three: the rows of the two others stay exactly as they were, whatever the
// command's window checked, and a command that is refused says why.
#include "BoxAnswers.h"
#include "TreeFixture.h"

#include "device/tree/ConfigTree.h"
#include "emap/MapRecords.h"
#include "events/RecPlanCfgDlg.h"
#include "liveview/GroupRows.h"
#include "users/UserStore.h"

#include <functional>

namespace {

constexpr int kKate = 2;  // the ordinary user
constexpr int kOther = 3; // another user, given everything
constexpr int kGroup = 1;

class ContainerScopeTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    site = AddArea("Site");
    annex = AddArea("Annex"); // a second top-level area: the site is not the last one
    for (int i = 0; i < 3; ++i) {
      devs[i] = AddDevice(site, QString("Dock %1").arg(i + 1), DEVTYPE_VORN,
                          QString("127.0.52.%1").arg(i + 1), 8200, 1);
      channels[i] = AddChannel(devs[i], 1, "Bay");
      ExecuteSql("update ChannelMng set RecScheduleID = 1 where ChannelID = ?", {channels[i]});
    }
    floor = int(ExecuteInsert("insert into MapMng(MapName,ParentMapID,MapPath,DefaultMap) "
                              "values(?,?,?,?)",
                              {"Floor", -1, "", "TRUE"}));
    for (int i = 0; i < 3; ++i) {
      ExecuteInsert("insert into MapPinMng(MapID,PinName,DevID,ChannelID) values(?,?,?,?)",
                    {QString::number(floor), "pin", devs[i], channels[i]});
      // Kate's group held all three while she was given them.
      ExecuteInsert("insert into GroupCHMng(ChannelID,DevID,GroupID,GroupSeq,UserID) "
                    "values(?,?,?,?,?)",
                    {channels[i], devs[i], kGroup, i, kKate});
    }
    for (int user : {kKate, kOther})
      for (int area : {site, annex})
        Assign(user, DEVTYPE_AREA, area);
    Assign(kKate, DEVTYPE_VORN, devs[0]);
    for (int dev : devs)
      Assign(kOther, DEVTYPE_VORN, dev);

    TTreeContext& context = TreeContext();
    context.UserID = kKate;
    context.UserLevel = 2;
    context.UserRights = 0x7D0 | kRightDeviceManage;
    MakeTree();
    config = std::make_unique<TConfigTree>();
    ASSERT_TRUE(config->CreateTree(1000, nullptr, FALSE));
    RegisterConfigTree(config.get());
  }
  void TearDown() override {
    config.reset();
    TreeFixture::TearDown();
  }

  // Every row that names one of the devices she is not given, and the map and area holding them.
  QString OthersRows() const {
    QStringList out;
    const auto dump = [&out](const QString& sql, const QVariantList& params) {
      db::Recordset rs = OpenRecordset(sql, params);
      for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList fields;
        for (const QString& name : rs.FieldNames())
          fields << VariantToString(rs.Field(name));
        out << fields.join(',');
      }
    };
    for (int i = 1; i < 3; ++i) {
      const QVariantList dev{devs[i]};
      dump("SELECT * FROM [DevMng] where DevID = ?", dev);
      dump("SELECT * FROM [ChannelMng] where DevID = ?", dev);
      dump("SELECT * FROM [MapPinMng] where DevID = ?", dev);
      dump("SELECT * FROM [GroupCHMng] where DevID = ?", dev);
      dump("SELECT * FROM [DeviceAssignInfo] where DevID = ? and DevType <> 32", dev);
    }
    dump("SELECT * FROM [MapMng] where MapID = ?", {floor});
    dump("SELECT * FROM [AreaMng] where AreaID = ?", {site});
    return out.join('\n');
  }

  int site = 0, annex = 0, floor = 0;
  int devs[3] = {};
  int channels[3] = {};
  std::unique_ptr<TConfigTree> config;
};

} // namespace

TEST_F(ContainerScopeTest, AnOrdinaryUsersCommandsLeaveTheRowsOfWhatSheIsNotGiven) {
  ASSERT_TRUE(IsDeviceIdShownToUser(UINT(devs[0])));
  ASSERT_FALSE(IsDeviceIdShownToUser(UINT(devs[1])));
  const struct {
    const char* command;
    std::function<bool()> run; // true when the command did what it should
    int because;               // the text that says why, 0 for none
  } cases[] = {
      {"delete the map holding their pins",
       [this]() {
         int refusal = 0;
         const bool done = DeleteMapBranch(floor, home.dir(), &refusal);
         return !done && refusal == kMapHoldsOthersPins;
       },
       0},
      {"delete the map's pins",
       [this]() {
         int refusal = 0;
         return !DeletePinsOfMap(QString::number(floor), &refusal) &&
                refusal == kMapHoldsOthersPins;
       },
       0},
      {"delete the area holding them",
       [this]() {
         config->DeleteArea(cache->FindAreaByID(UINT(site)));
         return true;
       },
       13591},
      {"delete one of them at the store",
       [this]() { return !config->DeleteDeviceRows(QString::number(devs[1])); }, 0},
      {"delete one of them from a node",
       [this]() {
         CDeviceBase* other = cache->FindDeviceByID(UINT(devs[2]));
         HTREEITEM node = InsertDeviceNode(other, config.get(), nullptr);
         const bool refused = !config->DeleteDeviceNode(node);
         config->DeleteItem(node);
         return refused;
       },
       13661},
      {"store the plan with nothing ticked",
       [this]() {
         return StoreScheduleChannels(1, {}) &&
                GetFieldTextByKey("ChannelMng", "RecScheduleID", "ChannelID", channels[0]) == "0";
       },
       0},
      {"store another plan with every channel ticked",
       [this]() {
         std::vector<CDeviceBase*> all;
         for (int channel : channels)
           all.push_back(cache->FindChannelByID(UINT(channel)));
         return StoreScheduleChannels(2, all) &&
                GetFieldTextByKey("ChannelMng", "RecScheduleID", "ChannelID", channels[0]) == "2";
       },
       0},
      {"clear her view group",
       []() {
         return ClearGroupRows(kGroup, kKate) &&
                QueryRecordCount("SELECT * FROM [GroupCHMng] where UserID = ? and DevID <> ?",
                                 {kKate, 0}) == 2;
       },
       0},
      {"replace another user's assignments",
       [this]() {
         return ReplaceAssignments(kOther, {{DEVTYPE_AREA, site, 0}}) &&
                QueryRecordCount("SELECT * FROM [DeviceAssignInfo] where UserID = ? and DevID = "
                                 "? and DevType <> 32",
                                 {kOther, devs[0]}) == 0;
       },
       0},
      {"delete another user's assignment of one",
       [this]() { return !DeleteAssignment(kOther, DEVTYPE_VORN, devs[1]); }, 0},
      {"delete another user", []() { return !DeleteUser(kOther); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const QString before = OthersRows();
    BoxAnswers boxes;
    EXPECT_TRUE(c.run());
    EXPECT_EQ(OthersRows().toStdString(), before.toStdString());
    EXPECT_EQ(boxes.Take(), c.because ? QStringList{": " + GetLanText(c.because)} : QStringList());
  }
  // What she is given went where the command let it.
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [GroupCHMng] where ChannelID = ?", {channels[0]}), 0);
  EXPECT_EQ(QueryRecordCount("SELECT * FROM [DevMng]"), 3) << "every refusal kept the devices";
}
