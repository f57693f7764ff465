// The batch-setting dialog against simulated cameras: ticked cameras get the IR-cut mode or the
// computer's clock, each result lands in its own camera's row, Cancel stops before the next camera
// (IR-cut) or drops the result in flight (time), and the dialog looks finished.
#include "CameraSimulator.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/TreeFixture.h"

#include "devadmin/DlgBatchIRCUTSet.h"
#include "devadmin/DlgBatchSetting.h"
#include "devadmin/DlgBatchTimeSet.h"
#include "device/tree/CheckBoxTree.h"
#include "support/FakeClock.h"
#include "support/LookCheck.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Drives the real dialog with mouse clicks against simulated cameras and compares what its rows
// say with what each camera recorded. A test inserts its cameras into the database, then opens the
// dialog, ticks the tree, presses OK and waits until the page is idle again. The two pages treat
// Cancel differently: the IR-cut page still reports the request in flight, while the time page
// leaves that row empty.
const QString kOk = QStringLiteral("设置成功");
const QString kFailed = QStringLiteral("设置失败");

} // namespace

class BatchSettingTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    site = AddArea("Site");
  }

  // A camera row pointing at simulated camera i, or at what the test gives.
  void AddCamera(const QString& name, const DeviceConfig& c, const QString& password) {
    // The password is a separate argument so that a row can hold a wrong one while the camera
    // keeps its own.
    ExecuteInsert("insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
                  "LoginName,LoginPsw,RingTime) values(?,?,?,?,?,?,?,?,?,?)",
                  {site, name, c.address, c.dataPort, c.httpPort, 256, 1, c.user, password, 30});
  }

  // Call it after the cameras have been added, since the tree is made here. The dialog is moved to
  // the corner because Look checks it against a screen rectangle that starts there.
  void Open() {
    MakeTree();
    dialog = std::make_unique<TDlgBatchSetting>();
    dialog->move(0, 0);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }
  // Clicks 8 pixels inside the left edge of the first top row, where its check box is. That row is
  // the site, so one click ticks all the cameras below it.
  void TickAll() {
    TCheckBoxTree* t = dialog->Tree();
    const QRect row = t->visualItemRect(t->topLevelItem(0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 8, row.center().y()));
  }
  // The buttons are found by their number, which is their object name. A real click is sent, so a
  // disabled button does not react to it, as it would not for a user.
  static void Press(QWidget* page, int id) {
    auto* button = page->findChild<QPushButton*>(QString::number(id));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  static QPushButton* Button(QWidget* page, int id) {
    return page->findChild<QPushButton*>(QString::number(id));
  }
  // "name: state|detail" of every row, sorted by name (the rows follow the tree's order).
  static QStringList Rows(TDlgBatchPage* page) {
    QStringList rows;
    QTreeWidget* list = page->ResultList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = list->topLevelItem(i);
      rows << row->text(TDlgBatchPage::kColName) + ": " + row->text(TDlgBatchPage::kColState) +
                  "|" + row->text(TDlgBatchPage::kColDetail);
    }
    rows.sort();
    return rows;
  }
  // How many rows show a state.
  static int Done(TDlgBatchPage* page) {
    int done = 0;
    QTreeWidget* list = page->ResultList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      done += list->topLevelItem(i)->text(TDlgBatchPage::kColState).isEmpty() ? 0 : 1;
    return done;
  }
  // A run counts as over only when all signs agree: OK is enabled again, Cancel is not, the
  // progress bar is hidden and the page reports no run. Waiting for one sign alone could catch the
  // page halfway through its cleanup.
  static bool Idle(TDlgBatchPage* page) {
    return Button(page, IDOK)->isEnabled() && !Button(page, IDCANCEL)->isEnabled() &&
           !page->Progress()->isVisible() && !page->IsRunning();
  }
  // Pending events are handled first so that the layout and the last row texts are in place. The
  // picture goes to the temporary directory for a person to look at; only the list of faults
  // decides the test.
  void Look(const QString& name) {
    QCoreApplication::processEvents();
    const QStringList faults = look::Faults(dialog.get(), QRect(QPoint(), QSize(1920, 1080)));
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    dialog->grab().save(QString("%1/%2.png").arg(QDir::tempPath(), name));
  }

  int site = 0;
  std::unique_ptr<TDlgBatchSetting> dialog;
};

TEST_F(BatchSettingTest, IrcutRunSetsEveryTickedCameraAndReportsEachInItsRow) {
  CameraSimulator cams(3);
  AddCamera("Dock", cams.Config(0), cams.Config(0).password);
  AddCamera("Yard", cams.Config(1), "wrong");
  DeviceConfig gone = cams.Config(2);
  gone.address = "127.0.0.1";
  gone.httpPort = 1; // nothing listens
  AddCamera("Gone", gone, gone.password);
  // Added after the two cameras that fail, and expected to succeed: one failure must not end the
  // run for the others.
  AddCamera("Roof", cams.Config(2), cams.Config(2).password);
  Open();
  QTest::mouseClick(
      dialog->findChild<QPushButton*>(QString::number(TDlgBatchSetting::IDC_SHOW_IRCUT)),
      Qt::LeftButton);
  TDlgBatchIRCUTSet* page = dialog->IrcutPage();
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(dialog->TimePage()->isVisible());
  ASSERT_EQ(page->ModeList()->count(), 4);
  TickAll();
  // The index in the list is also the mode the camera is expected to record, so 3 here is checked
  // as 3 below.
  page->ModeList()->setCurrentIndex(3);
  Press(page, IDOK);
  // Checked straight after the click, before any waiting: OK must already be off so that a second
  // run cannot start over the first.
  EXPECT_FALSE(Button(page, IDOK)->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return Idle(page); }, kWaitMs));
  // A success has an empty detail, while the failures carry different texts, so an unreachable
  // camera can be told from a wrong password.
  EXPECT_EQ(Rows(page),
            (QStringList{"Dock: " + kOk + "|", "Gone: " + kFailed + "|" + GetLanText(11861),
                         "Roof: " + kOk + "|", "Yard: " + kFailed + "|" + GetLanText(11182)}));
  EXPECT_EQ(cams.Stats(0).irCutMode, 3);
  EXPECT_EQ(cams.Stats(1).irCutMode, 0) << "refused";
  EXPECT_EQ(cams.Stats(2).irCutMode, 3);
  const QList<QTreeWidgetItem*> roof = page->ResultList()->findItems("Roof", Qt::MatchExactly);
  ASSERT_EQ(roof.size(), 1);
  EXPECT_EQ(roof[0]->text(TDlgBatchPage::kColHost), cams.Config(2).address);
  Look("BatchSettingIrcut");
}

TEST_F(BatchSettingTest, IrcutCancelStopsBeforeTheNextCamera) {
  CameraSimulator cams(3, 400);
  for (int i = 0; i < 3; ++i)
    AddCamera(QString("Cam %1").arg(i), cams.Config(i), cams.Config(i).password);
  Open();
  dialog->ShowIrcutPage();
  TDlgBatchIRCUTSet* page = dialog->IrcutPage();
  TickAll();
  page->ModeList()->setCurrentIndex(2);
  Press(page, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return Done(page) == 1; }, kWaitMs));
  Press(page, IDCANCEL); // the second camera's request is in flight
  ASSERT_TRUE(WaitUntil([&] { return Idle(page); }, kWaitMs));
  int switched = 0, asked = 0;
  for (int i = 0; i < 3; ++i) {
    switched += cams.Stats(i).irCutMode == 2 ? 1 : 0;
    asked += cams.Stats(i).httpRequests ? 1 : 0;
  }
  // The first camera was finished before Cancel and the second was in flight. The second still
  // completes and gets its result, so both counts are 2.
  EXPECT_EQ(switched, 2);
  EXPECT_EQ(asked, 2) << "the third camera was never asked";
  EXPECT_EQ(Done(page), 2);

  // A new OK starts a fresh run over the same cameras.
  page->ModeList()->setCurrentIndex(1);
  Press(page, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return Idle(page); }, kWaitMs));
  // The cancelled run left modes 2, 2 and 0; all three must now be 1, so the third camera is
  // reached this time.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cams.Stats(i).irCutMode, 1) << i;
}

TEST_F(BatchSettingTest, TimeRunSendsTheComputersClockAndCancelDropsTheResultInFlight) {
  // Set up before the dialog, whose date and time fields must show this moment from the start.
  FakeClock clock(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
  CameraSimulator cams(3, 400);
  for (int i = 0; i < 3; ++i)
    AddCamera(QString("Cam %1").arg(i), cams.Config(i), cams.Config(i).password);
  Open();
  TDlgBatchTimeSet* page = dialog->TimePage();
  ASSERT_TRUE(page->isVisible());
  EXPECT_EQ(page->DateEdit()->text(), "2026/02/03");
  EXPECT_EQ(page->TimeEdit()->text(), "04:05:06");
  // Two seconds of fake time move the field from 04:05:06 to 04:05:08 without a real wait.
  clock.Advance(2000);
  EXPECT_EQ(page->TimeEdit()->text(), "04:05:08") << "renewed every second";
  TickAll();
  Press(page, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return Done(page) == 1; }, kWaitMs));
  Press(page, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return Idle(page); }, kWaitMs));
  QStringList clocks;
  for (int i = 0; i < 3; ++i)
    clocks << cams.Stats(i).clock;
  clocks.sort();
  // The empty text sorts first and belongs to the camera that was not asked. The other two carry
  // the same second because the fake clock stands still while the requests run.
  EXPECT_EQ(clocks, (QStringList{"", "2026/02/03 04:05:08", "2026/02/03 04:05:08"}))
      << "the request in flight was sent";
  EXPECT_EQ(Done(page), 1) << "but its row stays as it was";
  EXPECT_EQ(Rows(page).filter(GetLanText(11173)).size(), 1);
  Look("BatchSettingTime");
  dialog.reset(); // its clock timer goes before the clock
}

TEST_F(BatchSettingTest, NothingTickedWarnsAndStartsNothing) {
  CameraSimulator cams(1);
  AddCamera("Dock", cams.Config(0), cams.Config(0).password);
  Open();
  // Must exist before the press, so that it is there to answer the warning box and record its
  // text.
  BoxAnswers boxes;
  dialog->ShowIrcutPage();
  Press(dialog->IrcutPage(), IDOK);
  ASSERT_TRUE(WaitUntil([&] { return Idle(dialog->IrcutPage()); }, kWaitMs));
  EXPECT_EQ(boxes.Take(), QStringList{"warning:: " + GetLanText(11175)});
  EXPECT_EQ(dialog->IrcutPage()->ResultList()->topLevelItemCount(), 0);
  // Neither a row nor a request may appear: the warning comes in place of a run, not beside an
  // empty one.
  EXPECT_EQ(cams.Stats(0).httpRequests, 0u);
}
