// The alarm list panel: newest first and bounded, its own copies by which it shows the alarms
// again by type and date range (several of one second included), clearing, and the filter that a
// hidden panel turns to a new alarm's type.
#include "events/AlarmRecordDlg.h"

#include "device/ObjectRegistry.h"
#include "events/RecordServices.h"
#include "foundation/LanTable.h"
#include "support/FakeClock.h"
#include "support/LookCheck.h"
#include "support/MessageRecorder.h"
#include "support/TestPaths.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinLayout.h"
#include "widgets/SkinTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const QDateTime kMorning(QDate(2026, 1, 5), QTime(8, 0));

ALARM_EVENT Alarm(const QDateTime& at, int type, const QString& source) {
  ALARM_EVENT e;
  e.time = at.toSecsSinceEpoch();
  e.GlobalID = 7;
  e.AlarmType = type;
  e.SetUserName("admin");
  e.SetSource(source);
  e.SetTypeText(type == ALARM_MOTION_DETECT ? "Motion detection" : "Video loss");
  return e;
}

class AlarmRecordDlgTest : public testing::Test {
protected:
  void SetUp() override {
    CLanTable::Global().Load("LanTable-en.xml");
    Skin::SetFolder(VZ_SKIN_DIR);
    ApplySkinTheme();
    RegisterMainWindow(main.GetSafeHwnd());
    panel = std::make_unique<TAlarmRecordDlg>();
    panel->resize(900, 220);
  }
  void TearDown() override {
    panel.reset();
    RegisterMainWindow(HWND());
  }
  QStringList Sources() const {
    QStringList out;
    for (int row = 0; row < panel->RowCount(); ++row)
      out << panel->RowTexts(row).value(4);
    return out;
  }
  // Chooses a filter entry as the operator does: the list drops down and a click picks it.
  void ChooseFilter(int index) {
    QComboBox* filters = panel->FilterList();
    filters->setCurrentIndex(index);
    emit filters->activated(index);
  }

  FakeClock clock{kMorning};
  MessageRecorder main;
  std::unique_ptr<TAlarmRecordDlg> panel;
};

} // namespace

TEST_F(AlarmRecordDlgTest, ShowsTodayAndEveryFilterEntry) {
  EXPECT_EQ(panel->BeginPicker()->dateTime(), QDateTime(kMorning.date(), QTime(0, 0)));
  EXPECT_EQ(panel->EndPicker()->dateTime(), QDateTime(kMorning.date(), QTime(23, 59, 59)));
  ASSERT_EQ(panel->FilterList()->count(), 8);
  EXPECT_EQ(panel->FilterList()->itemText(0), GetLanText(10711));
  EXPECT_EQ(panel->FilterList()->itemData(3).toInt(), 40002);
  EXPECT_EQ(panel->List()->columnCount(), 5);
  EXPECT_EQ(panel->CurrentFilter(), 0);
}

// Newest first with the number of the row count; the 130th alarm drops the oldest row (and its
// copy) first, so the list never holds more than 129 rows.
TEST_F(AlarmRecordDlgTest, NewestFirstAndNeverMoreThan129Rows) {
  panel->AddAlarm(Alarm(kMorning, ALARM_MOTION_DETECT, "cam_ch001"));
  panel->AddAlarm(Alarm(kMorning.addSecs(1), ALARM_VIDEO_LOST, "cam_ch002"));
  ASSERT_EQ(panel->RowCount(), 2);
  EXPECT_EQ(panel->RowTexts(0),
            (QStringList{"    2", "2026-01-05 08:00:01", "admin", "Video loss", "cam_ch002"}));
  EXPECT_EQ(panel->RowTexts(1).value(4), "cam_ch001");

  for (int i = 2; i < 130; ++i)
    panel->AddAlarm(Alarm(kMorning.addSecs(i), ALARM_MOTION_DETECT, QString("a%1").arg(i)));
  EXPECT_EQ(panel->RowCount(), 129);
  EXPECT_EQ(Sources().last(), "cam_ch002") << "the oldest went before the 130th came";
  EXPECT_EQ(panel->History().Size(), 129u);
  panel->AddAlarm(Alarm(kMorning.addSecs(200), ALARM_MOTION_DETECT, "last"));
  EXPECT_EQ(panel->RowCount(), 129);
  EXPECT_EQ(Sources().first(), "last");
}

// Several alarms of one second are all kept: a filtered view shows each of them, in order.
TEST_F(AlarmRecordDlgTest, FiltersShowEveryKeptAlarmOfTheTypeInTimeOrder) {
  panel->AddAlarm(Alarm(kMorning, ALARM_MOTION_DETECT, "m1"));
  panel->AddAlarm(Alarm(kMorning, ALARM_MOTION_DETECT, "m2")); // the same second
  panel->AddAlarm(Alarm(kMorning.addSecs(5), ALARM_VIDEO_LOST, "v1"));
  panel->AddAlarm(Alarm(kMorning.addSecs(9), ALARM_MOTION_DETECT, "m3"));

  ChooseFilter(1); // motion detection
  EXPECT_EQ(panel->CurrentFilter(), ALARM_MOTION_DETECT);
  EXPECT_EQ(Sources(), (QStringList{"m3", "m2", "m1"}));
  // A video-loss alarm under the motion filter is kept but adds no row.
  panel->AddAlarm(Alarm(kMorning.addSecs(12), ALARM_VIDEO_LOST, "v2"));
  EXPECT_EQ(Sources(), (QStringList{"m3", "m2", "m1"}));
  ChooseFilter(0);
  EXPECT_EQ(Sources(), (QStringList{"v2", "m3", "v1", "m2", "m1"}));
  EXPECT_EQ(panel->RowTexts(0).value(0), "    5");
  ChooseFilter(2); // video loss
  EXPECT_EQ(Sources(), (QStringList{"v2", "v1"}));
}

// A range of one day shows that day's alarms, both ends included; an end before the begin puts
// today back and says why, leaving the list as it was.
TEST_F(AlarmRecordDlgTest, DateRangeIncludesItsEndsAndRefusesAnEndBeforeTheBegin) {
  const QDate day = kMorning.date();
  panel->AddAlarm(Alarm(QDateTime(day.addDays(-1), QTime(23, 59, 59)), ALARM_MOTION_DETECT, "eve"));
  panel->AddAlarm(Alarm(QDateTime(day, QTime(0, 0)), ALARM_MOTION_DETECT, "first"));
  panel->AddAlarm(Alarm(QDateTime(day, QTime(23, 59, 59)), ALARM_MOTION_DETECT, "last"));
  panel->AddAlarm(Alarm(QDateTime(day.addDays(1), QTime(0, 0)), ALARM_MOTION_DETECT, "next"));
  ChooseFilter(0);
  EXPECT_EQ(Sources(), (QStringList{"last", "first"}));

  panel->BeginPicker()->setDate(day.addDays(-1));
  ChooseFilter(0);
  EXPECT_EQ(Sources(), (QStringList{"last", "first", "eve"}));

  panel->EndPicker()->setDate(day.addDays(-2));
  QStringList boxes;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MyMessageBox*>(widget); box && box->isVisible()) {
        boxes << box->windowTitle() + ": " +
                     qobject_cast<QLabel*>(box->GetDlgItem(MyMessageBox::kMessageId))->text();
        box->done(IDOK);
      }
  });
  answer.start();
  ChooseFilter(1);
  answer.stop();
  EXPECT_EQ(boxes, QStringList{GetLanText(10292) + ": " + GetLanText(11033)});
  EXPECT_EQ(Sources(), (QStringList{"last", "first", "eve"})) << "the list stays";
  EXPECT_EQ(panel->CurrentFilter(), 0);
  EXPECT_EQ(panel->BeginPicker()->dateTime(), QDateTime(day, QTime(0, 0)));
  EXPECT_EQ(panel->EndPicker()->dateTime(), QDateTime(day, QTime(23, 59, 59)));
}

// A right click on a row offers clear; clearing empties list and copies and silences the sound.
TEST_F(AlarmRecordDlgTest, ClearEmptiesListAndHistoryAndStopsTheSound) {
  panel->show();
  panel->AddAlarm(Alarm(kMorning, ALARM_MOTION_DETECT, "m1"));
  panel->AddAlarm(Alarm(kMorning.addSecs(1), ALARM_MOTION_DETECT, "m2"));
  QTreeWidget* list = panel->List();
  const QPoint onRow = list->visualItemRect(list->topLevelItem(1)).center();
  QTimer::singleShot(50, [] {
    if (QWidget* menu = QApplication::activePopupWidget())
      QTest::keyClick(menu, Qt::Key_Down), QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, onRow);
  EXPECT_EQ(panel->RowCount(), 0);
  EXPECT_EQ(panel->History().Size(), 0u);
  EXPECT_EQ(panel->ClickedRow(), -1);
  QCoreApplication::processEvents();
  ASSERT_EQ(main.messages.size(), 1u);
  EXPECT_EQ(main.messages[0].message, WM_STOP_ALARM_SOUND);
  ChooseFilter(3);
  EXPECT_EQ(panel->RowCount(), 0);

  panel->OnCommand(TAlarmRecordDlg::ID_ALARM_STOP_SOUND);
  QCoreApplication::processEvents();
  EXPECT_EQ(main.messages.size(), 2u);
  panel->close();
  EXPECT_FALSE(panel->isVisible()) << "closing hides";
}

// A hidden panel with "PopupAlarmWnd" on turns its filter to the type of a listed alarm kind.
TEST_F(AlarmRecordDlgTest, AHiddenPanelTurnsToTheAlarmsTypeWhenAskedTo) {
  bool popup = true;
  panel->SetPopupQuery([&] { return popup; });
  panel->AddAlarm(Alarm(kMorning, ALARM_MOTION_DETECT, "m1"));
  panel->AddAlarm(Alarm(kMorning.addSecs(1), ALARM_VIDEO_LOST, "v1"));
  EXPECT_EQ(panel->CurrentFilter(), ALARM_VIDEO_LOST);
  EXPECT_EQ(panel->FilterList()->currentData().toInt(), ALARM_VIDEO_LOST);
  EXPECT_EQ(Sources(), QStringList{"v1"});
  ALARM_EVENT diskFull = Alarm(kMorning.addSecs(2), ALARM_DISK_FULL, "disk");
  panel->AddAlarm(diskFull);
  EXPECT_EQ(panel->CurrentFilter(), ALARM_VIDEO_LOST) << "disk full turns no filter";
  popup = false;
  panel->AddAlarm(Alarm(kMorning.addSecs(3), ALARM_MOTION_DETECT, "m2"));
  EXPECT_EQ(panel->CurrentFilter(), ALARM_VIDEO_LOST);
  panel->show();
  popup = true;
  panel->AddAlarm(Alarm(kMorning.addSecs(4), ALARM_MOTION_DETECT, "m3"));
  EXPECT_EQ(panel->CurrentFilter(), ALARM_VIDEO_LOST) << "a shown panel keeps its filter";
}

// The history keeps alarms of one second apart and forgets the oldest at its cap.
TEST(AlarmHistory, KeepsSameSecondAlarmsAndDropsTheOldestAtItsCap) {
  TAlarmHistory history(3);
  ALARM_EVENT a = Alarm(kMorning, ALARM_MOTION_DETECT, "a");
  ALARM_EVENT b = Alarm(kMorning, ALARM_MOTION_DETECT, "b");
  ALARM_EVENT c = Alarm(kMorning.addSecs(-1), ALARM_VIDEO_LOST, "c");
  const auto nb = history.Add(a), nbb = history.Add(b);
  history.Add(c);
  auto sources = [&](int filter) {
    QStringList out;
    for (const ALARM_EVENT& e : history.Select(filter, 0, kMorning.toSecsSinceEpoch()))
      out << e.Source;
    return out;
  };
  EXPECT_EQ(sources(0), (QStringList{"c", "a", "b"}));
  EXPECT_EQ(sources(ALARM_MOTION_DETECT), (QStringList{"a", "b"}));
  history.Add(Alarm(kMorning, ALARM_MOTION_DETECT, "d"));
  EXPECT_EQ(history.Size(), 3u);
  EXPECT_EQ(sources(0), (QStringList{"a", "b", "d"})) << "c was the oldest";
  history.Remove(nbb);
  history.Remove(nbb);
  EXPECT_EQ(sources(0), (QStringList{"a", "d"}));
  EXPECT_NE(nb, 0u);
}

// The panel as the operator sees it, with alarms of two kinds.
TEST_F(AlarmRecordDlgTest, Picture) {
  panel->show();
  for (int i = 0; i < 6; ++i)
    panel->AddAlarm(Alarm(
        kMorning.addSecs(i * 7), i % 2 ? ALARM_VIDEO_LOST : ALARM_MOTION_DETECT,
        QString("Gatehouse(127.0.0.%1_8200)_ch%2").arg(10 + i).arg(i + 1, 2, 10, QChar('0'))));
  QCoreApplication::processEvents();
  EXPECT_EQ(look::Faults(panel.get(), QRect(QPoint(), panel->size())), QStringList());
  EXPECT_TRUE(panel->grab().save(QDir::current().absoluteFilePath("alarm_list.png")));
}
