// The camera check list: assigning cameras to a transfer server and arming them with a schedule,
// ticks shown from the cache, rows and memory changed for exactly the cameras that moved.
#include "device/tree/TreeFixture.h"

#include "devadmin/DeviceFormDlg.h"
#include "support/LookCheck.h"
#include "widgets/CheckListCtrl.h"
#include "widgets/SkinTheme.h"

#include <QDir>
#include <QTimer>

// Each test stores its cameras first, then calls MakeTree, then drives the dialog through Run.
// Results are read from the DevMng rows and, for some cameras, from the cache as well, because the
// dialog has to change both.
class DeviceFormDlgTest : public TreeFixture {
protected:
  // AddCamera puts every camera into site, so it can only be used once this has run.
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    site = AddArea("Site");
  }
  int AddCamera(const QString& name, int vtdu, int armed, int schedule) {
    return int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,LoginName,"
        "LoginPsw,RingTime,VtduID,IsDefence,ScheduleID) values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {site, name, "10.0.0." + QString::number(9 + name.size()), 8200, 80, 256, 0, "admin", "pw",
         30, vtdu, armed, schedule}));
  }
  // The column name is pasted into the SQL because a placeholder can only bind a value, so pass
  // literals only. A missing row gives an empty string, which can't be mistaken for a stored "0".
  QString Column(int id, const char* column) {
    db::Recordset rs = OpenRecordset(QString("SELECT %1 FROM [DevMng] where DevID = ?").arg(column),
                                     {id});
    return rs.IsEOF() ? QString() : VariantToString(rs.Field(column));
  }
  // Finds rows by the exact name in column 1, so no test depends on the list's order. Returns -1
  // when the name isn't listed.
  static int RowOf(CCheckListCtrl* list, const QString& name) {
    for (int row = 0; row < list->GetItemCount(); ++row)
      if (list->GetItemText(row, 1) == name)
        return row;
    return -1;
  }
  // Runs the dialog; act ticks and unticks, then OK is pressed.
  void Run(TDeviceFormDlg& dialog, const std::function<void(CCheckListCtrl*)>& act) {
    // Queued before DoModal blocks, so it fires inside the dialog's own event loop. Capturing by
    // reference holds because Run can't return before OnOK ends that loop.
    QTimer::singleShot(0, [&] {
      act(dialog.List());
      // Judged after act, so the layout is checked with the changed ticks showing.
      const QStringList faults = look::Faults(&dialog, QRect(0, 0, 1920, 1080));
      EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
      dialog.grab().save(QDir::tempPath() + QString("/DeviceForm%1.png").arg(dialog.m_nMode));
      dialog.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  int site = 0;
};

TEST_F(DeviceFormDlgTest, TransferServerTakesTheTickedCamerasAndReleasesTheOthers) {
  // Alpha stays with server 5, Bravo joins it, Charlie is released and Delta belongs to server 7.
  const int a = AddCamera("Alpha", 5, 0, 0);
  const int b = AddCamera("Bravo", 0, 0, 0);
  const int c = AddCamera("Charlie", 5, 0, 0);
  const int d = AddCamera("Delta", 7, 0, 0);
  MakeTree();
  CCheckListCtrl owner; // the server page's device list
  owner.SetHeadings("No.,40;Name,100;Host,100;ID,40");
  // This row must be gone at the end, which shows that the owner's list is refilled and not
  // appended to.
  owner.InsertItem(0, "stale");
  TDeviceFormDlg dialog;
  dialog.m_pOwnerList = &owner;
  dialog.m_nVtduID = 5;
  Run(dialog, [&](CCheckListCtrl* list) {
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_TRUE(list->GetCheck(RowOf(list, "Alpha")));
    EXPECT_FALSE(list->GetCheck(RowOf(list, "Bravo")));
    EXPECT_TRUE(list->GetCheck(RowOf(list, "Charlie")));
    EXPECT_FALSE(list->GetCheck(RowOf(list, "Delta")));
    EXPECT_EQ(list->GetItemText(RowOf(list, "Bravo"), 3), QString::number(b));
    list->SetCheck(RowOf(list, "Charlie"), FALSE);
    list->SetCheck(RowOf(list, "Bravo"), TRUE);
  });
  EXPECT_EQ(Column(a, "VtduID"), "5");
  EXPECT_EQ(Column(b, "VtduID"), "5");
  // Unticking writes 0. Delta was unticked from the start and keeps its 7, so only a changed tick
  // may touch a row.
  EXPECT_EQ(Column(c, "VtduID"), "0");
  EXPECT_EQ(Column(d, "VtduID"), "7") << "another server's camera stays";
  EXPECT_EQ(cache->FindDeviceByID(UINT(b))->GetVtduID(), 5u);
  EXPECT_EQ(cache->FindDeviceByID(UINT(c))->GetVtduID(), 0u);
  QStringList rows;
  for (int row = 0; row < owner.GetItemCount(); ++row)
    rows << owner.GetItemText(row, 1) + "@" + owner.GetItemText(row, 3);
  // Sorted because the order of the owner's rows is not part of what is promised.
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"Alpha@" + QString::number(a), "Bravo@" + QString::number(b)}));
}

TEST_F(DeviceFormDlgTest, ArmingMovesTheTickedCamerasToTheScheduleAndDisarmsTheRest) {
  // The last two arguments are the armed flag and the schedule: Alpha is armed with schedule 2,
  // Bravo with 1, Charlie is disarmed, and Delta is armed with schedule 0, which means all day.
  const int a = AddCamera("Alpha", 0, 1, 2);
  const int b = AddCamera("Bravo", 0, 1, 1);
  const int c = AddCamera("Charlie", 0, 0, 0);
  const int d = AddCamera("Delta", 0, 1, 0);
  MakeTree();
  TDeviceFormDlg dialog;
  dialog.m_nMode = TDeviceFormDlg::kModeArming;
  dialog.m_nScheduleID = 2;
  Run(dialog, [&](CCheckListCtrl* list) {
    const int bravo = RowOf(list, "Bravo");
    EXPECT_TRUE(list->GetCheck(RowOf(list, "Alpha")));
    EXPECT_FALSE(list->GetCheck(bravo)) << "armed with another schedule";
    EXPECT_EQ(list->GetItemText(bravo, 3), GetLanText(11890));
    EXPECT_EQ(list->GetItemText(bravo, 4), "Schedule 1");
    // Schedule 0 on an armed camera shows a text of its own in column 4 and not a schedule name.
    EXPECT_EQ(list->GetItemText(RowOf(list, "Delta"), 4), GetLanText(11891));
    EXPECT_TRUE(list->GetItemText(RowOf(list, "Charlie"), 3).isEmpty());
    // The id sits in column 5 here, against column 3 when assigning to a transfer server.
    EXPECT_EQ(list->GetItemText(bravo, 5), QString::number(b));
    list->SetCheck(RowOf(list, "Alpha"), FALSE);
    list->SetCheck(bravo, TRUE);
  });
  // Disarming clears both columns, so Alpha goes from 1/2 to 0/0 and no schedule is left on a
  // disarmed camera.
  EXPECT_EQ(Column(a, "IsDefence") + "/" + Column(a, "ScheduleID"), "0/0");
  EXPECT_EQ(Column(b, "IsDefence") + "/" + Column(b, "ScheduleID"), "1/2");
  EXPECT_EQ(Column(c, "IsDefence") + "/" + Column(c, "ScheduleID"), "0/0");
  EXPECT_EQ(Column(d, "IsDefence") + "/" + Column(d, "ScheduleID"), "1/0") << "all-day arming stays";
  CDeviceBase* bravo = cache->FindDeviceByID(UINT(b));
  EXPECT_EQ(bravo->IsDefence(), 1);
  EXPECT_EQ(bravo->GetDefenceScheduleID(), 2u);
  EXPECT_EQ(cache->FindDeviceByID(UINT(a))->IsDefence(), 0);
}
