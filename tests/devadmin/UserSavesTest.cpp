// The saves that write rows of many objects, pressed by an ordinary user who is given one device
// of three without changing anything: the rows of the two other devices and their channels stay
// exactly as they were, while his own are still saved.
#include "events/AlarmConfigFixture.h"

#include "devadmin/ChannelInfoDlg.h"
#include "devadmin/DeviceFormDlg.h"
#include "events/AlarmLink.h"
#include "events/AlarmScheduleDlg.h"
#include "events/RecPlanCfgDlg.h"
#include "events/TimeScheduleDlg.h"
#include "liveview/LiveViewContext.h"
#include "liveview/VideoMngDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kOrdinaryUser = 7;

// Clicks the OK button (object name "1") of the modal dialog that opens next.
void PressOkOfNextModal() {
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* ok = modal ? modal->findChild<QPushButton*>(QString::number(IDOK)) : nullptr;
    if (ok)
      QTest::mouseClick(ok, Qt::LeftButton);
    else if (modal)
      modal->close();
  });
}

// The arming list of schedule id, or the transfer-server list of server id, with OK pressed.
void PressOkOfDeviceList(QWidget* host, bool arming, int id) {
  TDeviceFormDlg dialog(host);
  dialog.m_nMode = arming ? TDeviceFormDlg::kModeArming : TDeviceFormDlg::kModeTransferServer;
  (arming ? dialog.m_nScheduleID : dialog.m_nVtduID) = id;
  PressOkOfNextModal();
  dialog.DoModal();
}

struct SaveRoad {
  const char* name;
  std::function<void(QWidget* host, int myDevice, int myChannel)> press;
};

std::ostream& operator<<(std::ostream& out, const SaveRoad& road) { return out << road.name; }

CDeviceBase* ChannelObject(int channelId) {
  return GetDeviceCache()->FindChannelByID(UINT(channelId));
}

const SaveRoad kSaveRoads[] = {
    {"schedule editor Save with the record plan page",
     [](QWidget* host, int, int) {
       auto* plan = new TRecPlanCfgDlg(host);
       auto* page = new TTimeScheduleDlg(host);
       page->SetRecPlanPage(plan);
       plan->setGeometry(0, 0, 280, 700);
       page->setGeometry(280, 0, 1000, 700);
       plan->show();
       page->show();
       QTest::qWait(20);
       ASSERT_EQ(EditedScheduleID(), 1);
       QTest::mouseClick(page->SaveButton(), Qt::LeftButton);
     }},
    {"record plan dialog OK",
     [](QWidget* host, int, int) {
       PressOkOfNextModal();
       RunRecordPlanDialog(host, 1);
     }},
    {"arming list OK", [](QWidget* host, int, int) { PressOkOfDeviceList(host, true, 1); }},
    {"transfer server list OK",
     [](QWidget* host, int, int) { PressOkOfDeviceList(host, false, 1); }},
    {"channel page: stream type to all channels",
     [](QWidget* host, int, int myChannel) {
       CChannelInfoDlg page(host);
       page.ShowChannel(ChannelObject(myChannel));
       ASSERT_TRUE(page.isVisible());
       QTest::mouseClick(
           page.findChild<QPushButton*>(QString::number(CChannelInfoDlg::IDC_APPLY_STREAM_TO_ALL)),
           Qt::LeftButton);
     }},
    {"channel linkage page Save, channel and device",
     [](QWidget* host, int myDevice, int myChannel) {
       CAlarmLink page(host);
       page.show();
       page.SetDevice(ChannelObject(myChannel));
       QTest::mouseClick(page.SaveButton(), Qt::LeftButton);
       page.SetDevice(GetDeviceCache()->FindDeviceByID(UINT(myDevice)));
       QTest::mouseClick(page.SaveButton(), Qt::LeftButton);
     }},
    {"the grid's windows saved at exit",
     [](QWidget* host, int, int) {
       CVideoMngDlg grid(4, host);
       grid.OnInitDialog();
       LiveViewContext().PreviewWndSave = 1;
       grid.SaveWindowState();
       LiveViewContext().PreviewWndSave = 0;
     }},
};

} // namespace

class UserSavesTest : public AlarmConfigFixture, public testing::WithParamInterface<SaveRoad> {
protected:
  void SetUp() override {
    AlarmConfigFixture::SetUp();
    const int site = AddArea("Site");
    for (int i = 0; i < 3; ++i) {
      devices[i] = AddDevice(site, QString("Dock %1").arg(i + 1), DEVTYPE_VORN,
                             QString("127.0.53.%1").arg(i + 1), 8200, 2);
      for (int ch = 1; ch <= 2; ++ch)
        channels[i][ch - 1] = AddChannel(devices[i], ch, QString("Bay %1").arg(ch));
    }
    // Every device armed with schedule 1 behind transfer server 1; every channel records under
    // schedule 1 on the sub stream (his own on the main stream) with plan 2 on motion.
    ExecuteSql("update DevMng set IsDefence = 1, ScheduleID = 1, VtduID = 1");
    ExecuteSql("update ChannelMng set RecScheduleID = 1, StreamType = 1, TriggerID_md = 2");
    ExecuteSql("update ChannelMng set StreamType = 0 where DevID = ?", {devices[0]});
    // The windows the administrator saved: one of another device's channel, one of his.
    for (const int channel : {channels[1][0], channels[0][1]})
      ExecuteInsert("insert into WndMng(WndIndex,PreType,PreID) values(?,?,?)",
                    {channel == channels[0][1] ? "1" : "0", "0", channel});
    TTreeContext& context = TreeContext();
    context.UserID = kOrdinaryUser;
    context.UserLevel = 2;
    context.UserRights = 0x7D0;
    Assign(kOrdinaryUser, DEVTYPE_AREA, site);
    Assign(kOrdinaryUser, DEVTYPE_VORN, devices[0]);
    MakeTree();
    ASSERT_TRUE(cache->FindDeviceByID(UINT(devices[0]))->GetTreeItem());
    ASSERT_FALSE(cache->FindDeviceByID(UINT(devices[1]))->GetTreeItem());
    host.resize(1280, 700);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override {
    SetEditedScheduleID(0);
    TreeContext().RecPlanScheduleID = nullptr;
    AlarmConfigFixture::TearDown();
  }
  // Every column of the rows of the devices he is not given and of their channels.
  QStringList OthersRows() const {
    QStringList rows;
    for (const char* table : {"DevMng", "ChannelMng"}) {
      for (db::Recordset rs = OpenRecordset(
               QString("SELECT * FROM [%1] where DevID <> ? order by rowid").arg(table),
               {devices[0]});
           !rs.IsEOF(); rs.MoveNext()) {
        QStringList fields;
        for (const QString& name : rs.FieldNames())
          fields << name + "=" + VariantToString(rs.Field(name));
        rows << QString(table) + ": " + fields.join(",");
      }
    }
    for (db::Recordset rs = OpenRecordset("SELECT * FROM [WndMng] where PreID not in (?, ?)",
                                          {channels[0][0], channels[0][1]});
         !rs.IsEOF(); rs.MoveNext())
      rows << "WndMng: " + VariantToString(rs.Field("WndIndex")) + "," +
                  VariantToString(rs.Field("PreID"));
    return rows;
  }

  int devices[3] = {};
  int channels[3][2] = {};
  QWidget host;
};

TEST_P(UserSavesTest, ASaveWithoutAChangeLeavesTheDevicesHeIsNotGivenAsTheyWere) {
  const QStringList before = OthersRows();
  ASSERT_EQ(before.size(), 2 + 4 + 1);
  GetParam().press(&host, devices[0], channels[0][0]);
  EXPECT_EQ(OthersRows().join("\n").toStdString(), before.join("\n").toStdString());
  EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join("\n").toStdString();
  // His own device keeps what the unchanged page showed.
  EXPECT_EQ(Stored("DevMng", "IsDefence", devices[0], "DevID"), "1");
  EXPECT_EQ(Stored("ChannelMng", "RecScheduleID", channels[0][0], "ChannelID"), "1");
}

INSTANTIATE_TEST_SUITE_P(Roads, UserSavesTest, testing::ValuesIn(kSaveRoads));

// A schedule or an alarm plan that channels he is not given use steers what he cannot see: it is
// read-only to him, and a save says why; one that only his channels use is his to change.
TEST_F(UserSavesTest, ASharedScheduleOrPlanIsReadOnlyWithABoxThatSaysWhy) {
  ExecuteSql("update ChannelMng set RecScheduleID = 3, TriggerID_md = 4 where DevID = ?",
             {devices[0]});
  const auto row = [](const char* table, int id) {
    QStringList fields;
    db::Recordset rs = OpenRecordset(QString("SELECT * FROM [%1] where ID = ?").arg(table), {id});
    for (const QString& name : rs.FieldNames())
      fields << VariantToString(rs.Field(name));
    return fields.join(",");
  };
  const struct {
    const char* table;
    int id;
    int row; // in the editor's list
    bool shared;
  } cases[] = {{"TimeSchedule", 1, 0, true},
               {"TimeSchedule", 3, 2, false},
               {"Trigger", 2, 1, true},
               {"Trigger", 4, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.id));
    const QString before = row(c.table, c.id);
    if (QString(c.table) == "TimeSchedule") {
      TTimeScheduleDlg page(&host);
      page.show();
      page.OnListClick(page.List()->topLevelItem(c.row));
      QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
      qobject_cast<QLineEdit*>(page.GetDlgItem(TTimeScheduleDlg::IDC_NAME))->setText("Night");
      QTest::mouseClick(page.SaveButton(), Qt::LeftButton);
    } else {
      TAlarmScheduleDlg page(&host);
      page.show();
      page.OnListClick(page.List()->topLevelItem(c.row));
      page.NameEdit()->setText("Night watch");
      page.SavePlan();
    }
    QTest::qWait(50);
    const QStringList seen = boxes.Take();
    if (c.shared) {
      EXPECT_EQ(seen, QStringList{GetLanText(10122) + ": " +
                                  GetLanText(QString(c.table) == "Trigger" ? 14105 : 14104)});
      EXPECT_EQ(row(c.table, c.id), before);
    } else {
      EXPECT_TRUE(seen.isEmpty()) << seen.join("\n").toStdString();
      EXPECT_NE(row(c.table, c.id), before);
    }
  }
}
