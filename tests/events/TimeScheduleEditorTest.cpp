// The time schedule editor over the seeded database, driven by the mouse: a week drawn in the
// grid, the tooltip of a run, Save with its copy targets, Clear, a refused write, and the
// record-plan page beside it, whose ticks move channels between schedules. Pictures:
// look/time_schedules.png, look/recording_list.png.
#include "AlarmConfigFixture.h"
#include "DaySpan.h"

#include "devadmin/DeviceFormDlg.h"
#include "device/tree/CheckBoxTree.h"
#include "events/RecManagerDlg.h"
#include "events/RecPlanCfgDlg.h"
#include "events/ScheduleWnd.h"
#include "events/TimeScheduleDlg.h"
#include "shell/ManagementPages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs f once on the modal dialog of type T, from the dialog's own loop.
template <class T> class WhenModal {
public:
  explicit WhenModal(std::function<void(T*)> f) : f_(std::move(f)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer_.stop();
        ran = true;
        f_(dialog);
      }
    });
    timer_.start();
  }
  bool ran = false;

private:
  std::function<void(T*)> f_;
  QTimer timer_;
};

} // namespace

class TimeScheduleEditorTest : public AlarmConfigFixture {
protected:
  void SetUp() override {
    AlarmConfigFixture::SetUp();
    const int area = AddArea("Yard");
    gate = AddDevice(area, "Gate", DEVTYPE_VORN, "127.0.52.1", 8200, 2);
    front = AddChannel(gate, 1, "Front");
    back = AddChannel(gate, 2, "Back");
    ExecuteSql("update ChannelMng set RecScheduleID=? where ChannelID=?", {5, back});
    MakeTree();
    host.resize(1280, 800);
    page = new TTimeScheduleDlg(&host);
    plan = new TRecPlanCfgDlg(&host);
    page->SetRecPlanPage(plan);
    plan->setGeometry(0, 0, 280, 800);
    page->setGeometry(280, 0, 1000, 800);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override {
    SetEditedScheduleID(0);
    TreeContext().RecPlanScheduleID = nullptr;
    AlarmConfigFixture::TearDown();
  }
  QPoint At(int day, int cell) const {
    return page->Grid()->Geometry().CellRect(day, cell).center();
  }
  void Drag(int day, int from, int to) {
    CScheduleWnd* grid = page->Grid();
    QTest::mousePress(grid, Qt::LeftButton, {}, At(day, from));
    QTest::mouseMove(grid, At(day, (from + to) / 2));
    QTest::mouseMove(grid, At(day == 6 ? 0 : day + 1, to)); // another row moves the end only
    QTest::mouseRelease(grid, Qt::LeftButton, {}, At(day, to));
  }
  void ClickRow(int row) {
    QTreeWidget* list = page->List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  void Save() { QTest::mouseClick(page->SaveButton(), Qt::LeftButton); }
  TIME_SCHEDULE Schedule(int id) {
    TIME_SCHEDULE schedule;
    EXPECT_TRUE(LinkagePlans().GetTimeSchedule(id, &schedule));
    return schedule;
  }
  QTreeWidgetItem* PlanNode(const QString& text) {
    const auto found = plan->Tree()->findItems(text, Qt::MatchEndsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  QString StoredSchedule(int channel) {
    return Stored("ChannelMng", "RecScheduleID", channel, "ChannelID");
  }

  int gate = 0, front = 0, back = 0;
  QWidget host;
  TTimeScheduleDlg* page = nullptr;
  TRecPlanCfgDlg* plan = nullptr;
};

TEST_F(TimeScheduleEditorTest, AWeekDrawnWithTheMouseIsSavedToItsRowAndCopies) {
  ASSERT_EQ(page->List()->topLevelItemCount(), 10);
  ClickRow(1);
  EXPECT_EQ(page->NameEdit()->text(), Schedule(2).Name);
  EXPECT_EQ(EditedScheduleID(), 2);
  EXPECT_EQ(page->Grid()->GetSchedule().Cells[1][0], kScheduleCellActive) << "seeded all week";

  QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
  Drag(1, 32, 47); // Monday 08:00-12:00
  Drag(6, 0, 95);  // all Saturday
  Drag(6, 95, 94); // and back off its last half hour, dragging leftwards
  QTest::mouseClick(page->Grid(), Qt::LeftButton, {}, At(3, 10)); // one cell on, then off
  EXPECT_EQ(page->Grid()->GetSchedule().Cells[3][10], kScheduleCellActive);
  QTest::mouseClick(page->Grid(), Qt::LeftButton, {}, At(3, 10));
  QTest::mouseMove(page->Grid(), At(1, 40));
  EXPECT_EQ(page->Grid()->TipText(), "08:00-12:00(" + GetLanText(10897) + ")");
  QTest::mouseMove(page->Grid(), At(2, 40));
  EXPECT_EQ(page->Grid()->TipText(), "00:00-24:00");
  Picture(&host, "time_schedules");

  // Copied to schedules 5 and 7, each keeping its name; the name of 2 is typed with an apostrophe.
  Tick(page->CopyBox(4));
  Tick(page->CopyBox(6));
  page->NameEdit()->clear();
  QTest::keyClicks(page->NameEdit(), "Bob's week");
  const QString fifth = Schedule(5).Name;
  Save();
  for (int id : {2, 5, 7}) {
    EXPECT_EQ(Stored("TimeSchedule", "Monday", id), Span(32, 47)) << id;
    EXPECT_EQ(Stored("TimeSchedule", "Saturday", id), Span(0, 93)) << id;
    EXPECT_EQ(Stored("TimeSchedule", "Wednesday", id), Span(0, -1)) << id;
    EXPECT_EQ(Schedule(id).Cells[1][32], kScheduleCellActive) << id;
  }
  EXPECT_EQ(Stored("TimeSchedule", "Name", 2), "Bob's week") << "stored as typed";
  EXPECT_EQ(Stored("TimeSchedule", "Name", 5), fifth);
  EXPECT_EQ(Schedule(2).Name, "Bob's week");
  EXPECT_EQ(Stored("TimeSchedule", "Monday", 3), QString(96, u'3')) << "not ticked: as seeded";
  EXPECT_EQ(page->List()->topLevelItem(1)->text(1), "Bob's week");
  EXPECT_EQ(page->CopyBox(1)->text(), "Bob's week");
  EXPECT_EQ(log, QStringList{"1/10003 Save time schedule Bob's week"});

  // The week read back from the database is the one drawn.
  LinkagePlans().LoadTimeSchedules();
  EXPECT_EQ(Schedule(2).Cells, page->Grid()->GetSchedule().Cells);

  // Clear empties the grid but stores nothing until Save.
  QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
  EXPECT_EQ(page->Grid()->GetSchedule().Cells, TIME_SCHEDULE{}.Cells);
  EXPECT_EQ(Stored("TimeSchedule", "Monday", 2), Span(32, 47));
}

TEST_F(TimeScheduleEditorTest, CheckAllFollowsTheCopyBoxes) {
  Tick(page->CheckAll());
  for (int row = 0; row < 10; ++row)
    EXPECT_TRUE(page->CopyBox(row)->isChecked()) << row;
  Tick(page->CopyBox(3));
  EXPECT_FALSE(page->CheckAll()->isChecked());
  Tick(page->CopyBox(3));
  EXPECT_TRUE(page->CheckAll()->isChecked());
  Tick(page->CheckAll());
  for (int row = 0; row < 10; ++row)
    EXPECT_FALSE(page->CopyBox(row)->isChecked()) << row;
}

TEST_F(TimeScheduleEditorTest, ARefusedWriteChangesNeitherMemoryNorTheList) {
  ClickRow(2);
  const TIME_SCHEDULE before = Schedule(3);
  RefuseUpdates("TimeSchedule");
  Drag(1, 10, 20);
  page->NameEdit()->setText("Never stored");
  Save();
  EXPECT_EQ(dbErrors.size(), 1);
  EXPECT_EQ(Schedule(3), before);
  EXPECT_EQ(page->List()->topLevelItem(2)->text(1), before.Name);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(TimeScheduleEditorTest, TheRecordPlanPageTicksAndMovesChannelsOfTheSchedule) {
  // Shown, the editor shows schedule 1 and the page ticks its channels: none.
  EXPECT_EQ(EditedScheduleID(), 1);
  ClickRow(4);
  ASSERT_TRUE(PlanNode("Back"));
  EXPECT_EQ(plan->Tree()->GetItemCheck(PlanNode("Back")), 1) << "Back records under 5";
  EXPECT_EQ(plan->Tree()->GetItemCheck(PlanNode("Front")), 0);

  // Saving schedule 3 with Back ticked moves it from 5; Front ticked joins.
  ClickRow(2);
  EXPECT_EQ(plan->Tree()->GetItemCheck(PlanNode("Back")), 0);
  plan->Tree()->SetItemCheck(PlanNode("Back"), 1);
  plan->Tree()->SetItemCheck(PlanNode("Front"), 1);
  Save();
  EXPECT_EQ(StoredSchedule(back), "3");
  EXPECT_EQ(StoredSchedule(front), "3");
  EXPECT_EQ(cache->FindChannelByID(UINT(back))->GetRecScheduleID(), 3U);

  // Unticked and saved again: Front leaves schedule 3, in the row and in memory.
  plan->Tree()->SetItemCheck(PlanNode("Front"), 0);
  Save();
  EXPECT_EQ(StoredSchedule(front), "0");
  EXPECT_EQ(cache->FindChannelByID(UINT(front))->GetRecScheduleID(), 0U);
  EXPECT_EQ(StoredSchedule(back), "3");

  // Another schedule picked rebuilds the ticks.
  ClickRow(4);
  EXPECT_EQ(plan->Tree()->GetItemCheck(PlanNode("Back")), 0);
  ClickRow(2);
  EXPECT_EQ(plan->Tree()->GetItemCheck(PlanNode("Back")), 1);
}

// The two hidden buttons, pressed through the page: the record plan and the arming list of the
// selected schedule, each modal; with no selected row either refuses.
TEST_F(TimeScheduleEditorTest, TheHiddenButtonsOpenThePlanAndTheArmingListOfTheSelectedRow) {
  InstallScheduleArmingList();
  auto* planButton =
      qobject_cast<QPushButton*>(page->GetDlgItem(TTimeScheduleDlg::IDC_RECORD_PLAN));
  auto* armButton = qobject_cast<QPushButton*>(page->GetDlgItem(TTimeScheduleDlg::IDC_ARM_DEVICES));
  ASSERT_TRUE(planButton && armButton);
  EXPECT_FALSE(planButton->isVisible());
  EXPECT_FALSE(armButton->isVisible());
  EXPECT_EQ(planButton->text(), GetLanText(11056));
  EXPECT_EQ(armButton->text(), GetLanText(11123));

  ClickRow(4);
  ClickRow(2); // schedule 3: Back records under 5, so nothing is ticked
  {
    WhenModal<QDialog> dialog([&](QDialog* d) {
      EXPECT_EQ(d->objectName(), "RecordPlanDialog");
      EXPECT_EQ(d->windowTitle(), GetLanText(11056));
      auto* planPage = d->findChild<TRecPlanCfgDlg*>();
      ASSERT_TRUE(planPage);
      const auto node = [&](const QString& text) {
        const auto found =
            planPage->Tree()->findItems(text, Qt::MatchEndsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
      };
      ASSERT_TRUE(node("Front") && node("Back"));
      EXPECT_EQ(planPage->Tree()->GetItemCheck(node("Back")), 0);
      planPage->Tree()->SetItemCheck(node("Front"), 1);
      Picture(d, "record_plan_dialog");
      QTest::mouseClick(d->findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    });
    planButton->click();
    EXPECT_TRUE(dialog.ran);
  }
  EXPECT_EQ(EditedScheduleID(), 3);
  EXPECT_EQ(StoredSchedule(front), "3") << "OK stored the tick under the selected schedule";
  EXPECT_EQ(StoredSchedule(back), "5");
  {
    WhenModal<TDeviceFormDlg> dialog([&](TDeviceFormDlg* d) {
      EXPECT_EQ(d->m_nMode, TDeviceFormDlg::kModeArming);
      EXPECT_EQ(d->m_nScheduleID, 3);
      d->done(IDCANCEL);
    });
    armButton->click();
    EXPECT_TRUE(dialog.ran);
  }
  EXPECT_TRUE(boxes.Take().isEmpty());

  // A click below the last row leaves no row selected: both refuse, and nothing opens.
  QTreeWidget* list = page->List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    QPoint(20, list->viewport()->height() - 2));
  ASSERT_EQ(page->SelectedRow(), -1);
  QStringList opened; // modal windows other than the boxes
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !qobject_cast<MyMessageBox*>(modal) &&
        !opened.contains(modal->metaObject()->className()))
      opened << modal->metaObject()->className();
  });
  watch.start();
  planButton->click();
  armButton->click();
  const QString refusal = GetLanText(10122) + ": " + GetLanText(10737);
  EXPECT_EQ(boxes.Take(), QStringList({refusal, refusal}));
  EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
  EXPECT_EQ(StoredSchedule(front), "3");
  TTimeScheduleDlg::SetArmingList(nullptr);
}

TEST_F(TimeScheduleEditorTest, TheRecordingListIsEmptyWithNothingRecording) {
  TRecManagerDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
  EXPECT_EQ(dialog.List()->columnCount(), 9);
  EXPECT_EQ(dialog.List()->headerItem()->text(8), "File");
  Picture(&dialog, "recording_list");
}
