// The device-management right on the device pages: without it the search, add and network
// buttons stay disabled, and every device action refuses in its handler however it is reached.
#include "devadmin/DeviceAddSteps.h"
#include "devadmin/DeviceMngDlg.h"
#include "devadmin/DlgBatchIRCUTSet.h"
#include "devadmin/DlgBatchSetting.h"
#include "devadmin/DlgBatchTimeSet.h"
#include "devadmin/DlgDeviceAdd.h"
#include "devadmin/DlgTimingTaskExec.h"
#include "devadmin/InternetDeviceDlg.h"
#include "devadmin/ServerInfoDlg.h"
#include "devadmin/ServerScanfDlg.h"
#include "devadmin/TimingTask.h"
#include "device/TreeContext.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/TreeFixture.h"
#include "foundation/LanTable.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using DeviceRightTest = TreeFixture;

TEST_F(DeviceRightTest, WithoutTheRightEveryDeviceActionRefuses) {
  const int site = AddArea("Site");
  AddDevice(site, "Gate", 64, "127.0.0.95", 8200, 1);
  MakeTree();
  TreeContext().UserLevel = 2;
  TreeContext().UserRights = 0x740;
  TDeviceMngDlg mng;
  mng.resize(1400, 760);
  mng.show();
  auto* search = qobject_cast<TServerScanfDlg*>(mng.DeviceAdd()->Page(0));
  auto* back = qobject_cast<CInternetDeviceDlg*>(mng.DeviceAdd()->Page(1));
  ASSERT_TRUE(search && back);
  for (int id : {TServerScanfDlg::IDC_SEARCH, TServerScanfDlg::IDC_ADD, TServerScanfDlg::IDC_RESET})
    EXPECT_FALSE(search->findChild<QPushButton*>(QString::number(id))->isEnabled()) << id;

  BoxAnswers boxes;
  search->OnSearch();
  search->OnAddDevices();
  search->OnResetNetwork();
  search->OnModifyNetwork();
  back->OnAddDevices();
  back->OnStartListen();
  TServerInfoDlg* form = mng.Form();
  form->OnNewDevice();
  form->OnOK();
  form->OnDeleteDevice();
  form->OnDeleteArea();
  const QString refusal = GetLanText(10292) + ": " + GetLanText(10616);
  EXPECT_EQ(boxes.Take(), QStringList(10, refusal));
  EXPECT_EQ(GetTableRowCount("DevMng"), 1);
  EXPECT_EQ(GetTableRowCount("AreaMng"), 1);
}

// The batch settings write to the devices and the IR-cut task sets every camera: both refuse
// without the right, and nothing runs or is stored.
TEST_F(DeviceRightTest, BatchSettingsAndTheIrcutTaskRefuseWithoutTheRight) {
  AddDevice(AddArea("Site"), "Cam", 64, "127.0.0.96", 8200, 1);
  MakeTree();
  TreeContext().UserLevel = 2;
  TreeContext().UserRights = 0x740;
  int saves = 0;
  SetTimingTaskOwner({[] { return IrcutTask{}; },
                      [&saves](int, const QString&, const QString&) { return ++saves; }});
  BoxAnswers boxes;
  const auto ok = [](QWidget* page) {
    QTest::mouseClick(page->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
  };
  TDlgBatchSetting batch;
  batch.show();
  ok(batch.TimePage());
  batch.ShowIrcutPage();
  ok(batch.IrcutPage());
  TDlgTimingTaskExec task;
  task.show();
  ok(&task);
  SetTimingTaskOwner({});
  EXPECT_EQ(boxes.Take(), QStringList(3, GetLanText(10292) + ": " + GetLanText(10616)));
  EXPECT_FALSE(batch.TimePage()->IsRunning());
  EXPECT_FALSE(batch.IrcutPage()->IsRunning());
  EXPECT_EQ(saves, 0);
}

// A device name longer than its column is refused with its message, never cut by the edit.
TEST_F(DeviceRightTest, ATooLongDeviceNameIsRefusedNotCut) {
  AddArea("Site");
  MakeTree();
  TDeviceMngDlg mng;
  mng.resize(1400, 760);
  mng.show();
  TServerInfoDlg* form = mng.Form();
  form->OnNewDevice();
  auto* name = form->findChild<QLineEdit*>(QString::number(TServerInfoDlg::IDC_NAME));
  ASSERT_TRUE(name);
  const QString typed(kDeviceNameMax + 1, QChar('n'));
  name->setFocus();
  QTest::keyClicks(name, typed);
  EXPECT_EQ(name->text(), typed);
  BoxAnswers boxes;
  QTest::mouseClick(form->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
  EXPECT_EQ(boxes.Take(), QStringList(GetLanText(10292) + ": " + GetLanText(11127)));
  EXPECT_EQ(GetTableRowCount("DevMng"), 0);
}
