// A record schedule drawn with the mouse in the device-management page of the running program,
// with a channel ticked on the record-plan page beside it, is saved, read back from the database,
// and makes the simulated camera's channel record inside its quarter hours and not outside them
// (a fake clock; the schedule timer of the main frame).
#include "DevsimFrameFixture.h"

#include "devadmin/DeviceMngDlg.h"
#include "device/tree/CheckBoxTree.h"
#include "events/DiskServer.h"
#include "events/LinkagePlans.h"
#include "events/RecManagerDlg.h"
#include "events/RecPlanCfgDlg.h"
#include "events/ScheduleWnd.h"
#include "events/TimeScheduleDlg.h"
#include "foundation/LanTable.h"
#include "shell/ChildView.h"
#include "shell/DlgBottomTool.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class ScheduleRecordingTest : public DevsimFrameTest {
protected:
  ScheduleRecordingTest() { startAt = QDateTime(QDate(2026, 1, 5), QTime(7, 59, 0)); } // Monday
  DevsimOptions Timings() const override { return DevsimOptions{}; }
  void TearDown() override {
    SetEditedScheduleID(0);
    DevsimFrameTest::TearDown();
  }
};

TEST_F(ScheduleRecordingTest, AScheduleDrawnInTheGridRecordsInsideItsHoursOnly) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  const QString folder = home.path("rec/");
  QDir().mkpath(folder);
  RECORD_CONFIG options;
  options.SwitchTime = 60;
  options.ResSize = 0;
  options.Disk[0] = folder;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  CIDevice* channel = device_->GetSubChannel(0);
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs));

  // The schedule page of the management container, as the operator reaches it.
  app.frame->showNormal();
  app.frame->setGeometry(0, 0, 1280, 800);
  TChildView* view = app.frame->ChildView();
  view->ShowPage(3);
  view->DeviceMng().ShowPage(4);
  QCoreApplication::processEvents();
  auto* page = qobject_cast<TTimeScheduleDlg*>(view->DeviceMng().Page(4));
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->isVisible());
  auto* plan = view->DeviceMng().findChild<TRecPlanCfgDlg*>();
  ASSERT_TRUE(plan && plan->isVisible());
  QTreeWidget* list = page->List();
  ASSERT_GE(list->topLevelItemCount(), 4);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(3)).center());
  EXPECT_EQ(EditedScheduleID(), 4);

  // Monday 08:00 to 08:30, drawn on a cleared week; the first camera ticked.
  QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
  CScheduleWnd* grid = page->Grid();
  ASSERT_GE(grid->Geometry().CellWidth(), 4);
  const auto at = [&](int cell) { return grid->Geometry().CellRect(1, cell).center(); };
  QTest::mousePress(grid, Qt::LeftButton, {}, at(32));
  QTest::mouseMove(grid, at(33));
  QTest::mouseRelease(grid, Qt::LeftButton, {}, at(33));
  const auto ticked = plan->Tree()->findItems("Cam 1", Qt::MatchEndsWith | Qt::MatchRecursive);
  ASSERT_EQ(ticked.size(), 1);
  plan->Tree()->SetItemCheck(ticked.front(), 1);
  QTest::mouseClick(page->SaveButton(), Qt::LeftButton);
  QString monday(96, u'0');
  monday[32] = monday[33] = u'3';
  EXPECT_EQ(GetFieldTextByKey("TimeSchedule", "Monday", "ID", 4), monday);
  EXPECT_EQ(GetFieldTextByKey("ChannelMng", "RecScheduleID", "ChannelID", int(channel->GetDevID())),
            "4");

  view->ShowPage(0); // back to the live page

  // Read back from the database, as the next start would.
  LinkagePlans().LoadTimeSchedules();
  clock->Advance(2000); // 07:59:02
  EXPECT_EQ(device_->IsRecording(1), 0) << "before its hours";
  clock->Advance(60000); // 08:00:02
  EXPECT_EQ(device_->IsRecording(1), 1) << "inside its hours";
  EXPECT_EQ(Window(0)->IsLocalRecording(), 1);
  {
    // The recording list names it with its schedule.
    TRecManagerDlg recordings(app.frame);
    ASSERT_EQ(recordings.List()->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = recordings.List()->topLevelItem(0);
    EXPECT_EQ(row->text(1), "Gatehouse");
    EXPECT_EQ(row->text(3), "1");
    EXPECT_EQ(row->text(4), GetLanText(10399));
    EXPECT_EQ(row->text(6), LinkagePlans().GetScheduleName(4));
    EXPECT_EQ(row->text(7), GetLanText(11153));
    EXPECT_TRUE(row->text(8).startsWith(folder)) << row->text(8).toStdString();
  }
  clock->Advance(29 * 60000); // 08:29:02
  EXPECT_EQ(device_->IsRecording(1), 1);
  clock->Advance(60000); // 08:30:02
  EXPECT_EQ(device_->IsRecording(1), 0) << "after its hours";
  EXPECT_EQ(device_->IsRecording(2), 0) << "never ticked";
}
