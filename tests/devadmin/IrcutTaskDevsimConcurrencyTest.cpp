// The IR-cut timing task: its settings file, the dialog's refusals, and the worker against
// simulated cameras (only online cameras are asked; a camera already in the due mode is only
// read; one whose read fails is left alone).
#include "CameraSimulator.h"
#include "device/tree/BoxAnswers.h"
#include "device/tree/LoginFrame.h"
#include "device/tree/TreeFixture.h"

#include "devadmin/DlgTaskIrcut.h"
#include "devadmin/DlgTimingTaskExec.h"
#include "devadmin/IrcutTaskWorker.h"
#include "devadmin/TimingTask.h"
#include "foundation/LoopbackHttpServer.h"
#include "support/LookCheck.h"
#include "support/WaitUntil.h"
#include "widgets/SkinTheme.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// Tests the IR-cut task from its settings file through the dialog to the cameras. In the worker
// test control makes a round trip: StartIrcutTask starts the worker, the worker asks a window for
// the camera list, and IrcutFrame answers by calling back into the worker, which then reads the
// cameras and switches those not in the due mode. The simulator's mode, request count and last
// request tell a camera that was only read from one that was switched. The dialog reaches its
// settings through a global task owner, which the fixture clears after each test.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The destructor closes the file on return, so the bytes are on disk before the caller loads
  // them.
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so callers cannot tell the two apart.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The main frame's part: it answers the worker's request for the camera list.
class IrcutFrame : public MessageTarget {
public:
  // Holds a reference only: the worker must be declared before the frame, so that it is destroyed
  // after it.
  explicit IrcutFrame(CIrcutTaskWorker& worker) : worker_(worker) {}
  // Detached here, while WindowProc is still this class's; in the base destructor the override
  // would already be gone.
  ~IrcutFrame() override { DetachMessages(); }
  LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
    if (message == WM_BUILD_IRCUT_LIST) {
      ++requests;
      worker_.BuildIrcutList();
    }
    return 0;
  }
  int requests = 0;

private:
  CIrcutTaskWorker& worker_;
};

} // namespace

TEST(TimingTaskFile, LoadsAndSavesOnlyAWholeIrcutElement) {
  TempHome home;
  const QString path = home.dir() + "/TaskConfig.xml";
  // Times that no case file contains, so a task left untouched can be told from a loaded one.
  const IrcutTask preset{true, QTime(1, 2), QTime(3, 4)};
  struct Case {
    QByteArray file; // empty: no file
    // The result tells whether the TimingTask root was found, not whether values were taken: a
    // root without an ircut element still gives 1.
    int loaded;
    bool changed;
  } cases[] = {
      {"", 0, false},
      {"<Other/>", 0, false},
      {"<TimingTask></TimingTask>", 1, false},
      {"<TimingTask><ircut enable=\"1\" starttime=\"\" stoptime=\"19:00\"/></TimingTask>", 1,
       false},
      {"<TimingTask><ircut enable=\"0\" starttime=\"7:5\" stoptime=\"19:00\"/></TimingTask>", 1,
       true},
  };
  for (const Case& c : cases) {
    // An earlier case must not leave its file behind, or the empty case would load it instead of
    // finding none.
    QFile::remove(path);
    if (!c.file.isEmpty())
      Write(path, c.file);
    IrcutTask task = preset;
    EXPECT_EQ(LoadTimingTaskFile(path, &task), c.loaded) << c.file.constData();
    if (c.changed) {
      EXPECT_FALSE(task.enabled);
      // Single digits are accepted: "7:5" is read as 07:05.
      EXPECT_EQ(task.start, QTime(7, 5));
      EXPECT_EQ(task.stop, QTime(19, 0));
    } else {
      // An empty starttime keeps the old start of 01:02, although the stoptime beside it is sound.
      EXPECT_EQ(task.start, preset.start) << c.file.constData();
      EXPECT_TRUE(task.enabled) << c.file.constData();
    }
    // Saving needs the element too, and changes nothing in memory without it.
    IrcutTask saved = preset;
    // Saving asks less than loading: the element with the empty starttime is refused by the load
    // but is written with 08:30 and 20:15 here.
    const int expected = c.file.contains("<ircut") ? 1 : 0;
    EXPECT_EQ(SaveTimingTaskFile(path, 1, "08:30", "20:15", &saved), expected)
        << c.file.constData();
    EXPECT_EQ(saved.start, expected ? QTime(8, 30) : preset.start);
    if (expected) {
      const QByteArray bytes = Read(path);
      EXPECT_TRUE(bytes.contains("enable=\"1\" starttime=\"08:30\" stoptime=\"20:15\""))
          << bytes.constData();
      EXPECT_TRUE(bytes.startsWith("<TimingTask><ircut")) << "the rest of the file kept";
    }
  }
}

TEST(TimingTaskFile, TheDialogRefusesAWindowThatNeverOpens) {
  struct Case {
    const char* start;
    const char* stop;
    // 0 accepts the window; otherwise it is the number of the text to show, 11883 for a stop
    // before the start and 11884 for equal times. A window across midnight, 19:00 to 07:00, is
    // therefore refused.
    int refusal;
  } cases[] = {{"07:00", "19:00", 0},
               {"19:00", "07:00", 11883},
               {"07:00", "07:00", 11884},
               {"00:00", "23:59", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TimingWindowRefusal(c.start, c.stop), c.refusal) << c.start << "-" << c.stop;
}

class IrcutTaskTest : public TreeFixture {
protected:
  void SetUp() override {
    TreeFixture::SetUp();
    ApplySkinTheme();
    site = AddArea("Site");
  }
  void TearDown() override {
    // The owner's functions capture locals of the test body by reference, and those are gone by
    // now, so the owner is cleared before the rest is torn down.
    SetTimingTaskOwner({});
    TreeFixture::TearDown();
  }
  // The password is passed apart from the config so that a camera can be stored with a wrong login
  // and stay offline. Call it before MakeTree, as the tests do.
  int AddCamera(const QString& name, const DeviceConfig& c, const QString& password) {
    return int(ExecuteInsert(
        "insert into DevMng(AreaID,ServerName,DevIP,DevPort,HttpPort,nType,ChannelNum,"
        "LoginName,LoginPsw,RingTime) values(?,?,?,?,?,?,?,?,?,?)",
        {site, name, c.address, c.dataPort, c.httpPort, 256, 1, c.user, password, 30}));
  }
  int site = 0;
  LoginFrame frame;
};

TEST_F(IrcutTaskTest, TheWorkerSwitchesTheOnlineCamerasThatAreNotInTheDueMode) {
  CameraSimulator cams(3);
  // Yard starts in the due mode, so the first run has nothing to switch there.
  cams.Device(1).SetIrCutMode(3);
  AddCamera("Dock", cams.Config(0), cams.Config(0).password);
  AddCamera("Yard", cams.Config(1), cams.Config(1).password);
  AddCamera("Lost", cams.Config(2), "wrong"); // never online
  MakeTree();
  RegisterMainWindow(frame.GetSafeHwnd());
  TDeviceCache::DeviceList cameras;
  cache->GetCameras(cameras);
  ASSERT_TRUE(WaitUntil(
      [&] {
        int online = 0;
        // Lost is left out by name, so the count reaches 2 only when Dock and Yard are both
        // online.
        for (CDeviceBase* d : cameras)
          online += d->IsDevOnLine() && d->GetDeviceName() != "Lost" ? 1 : 0;
        return online >= 2;
      },
      kWaitMs));

  CIrcutTaskWorker worker;
  IrcutFrame ircutFrame(worker);
  worker.SetStartDelayMs(0);
  // Taken before the run, because logging in may already have made requests; the count must grow
  // by at least the worker's own read.
  const std::uint64_t before1 = cams.Stats(1).httpRequests;
  ASSERT_EQ(worker.StartIrcutTask(3, ircutFrame.GetSafeHwnd()), 1);
  // The refused start must not change the running one either: the cameras end in mode 3, not 2.
  EXPECT_EQ(worker.StartIrcutTask(2, ircutFrame.GetSafeHwnd()), 0) << "one worker at a time";
  ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, kWaitMs));
  EXPECT_EQ(ircutFrame.requests, 1);
  EXPECT_EQ(cams.Stats(0).irCutMode, 3);
  EXPECT_EQ(cams.Stats(0).lastHttp, "/vb.htm?ircutmode=3");
  EXPECT_EQ(cams.Stats(1).irCutMode, 3);
  EXPECT_EQ(cams.Stats(1).lastHttp, "/ini.htm") << "already in mode 3: only read";
  EXPECT_GE(cams.Stats(1).httpRequests, before1 + 1);
  EXPECT_EQ(cams.Stats(2).httpRequests, 0u) << "offline cameras are not asked";

  // The day comes: the next run switches both.
  ASSERT_EQ(worker.StartIrcutTask(2, ircutFrame.GetSafeHwnd()), 1);
  ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, kWaitMs));
  EXPECT_EQ(cams.Stats(0).irCutMode, 2);
  EXPECT_EQ(cams.Stats(1).irCutMode, 2);
}

TEST_F(IrcutTaskTest, APassReadsFirstAndLeavesCamerasWhoseReadFails) {
  CameraSimulator cams(1);
  const DeviceConfig c = cams.Config(0);
  const std::atomic<bool> stop{false};
  // No "ircutmode=" in the answer: the camera counts as mode 2.
  LoopbackHttpServer silentMode;
  // The body is exactly the 15 bytes announced, so the read succeeds and only the mode is absent.
  // It counts as 2, the due mode, and no switch follows.
  silentMode.Serve("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\nfirmware=V1<br>");
  const std::vector<CAMERA_LOGIN> due2 = {{"127.0.0.1", silentMode.Port(), "admin", "x"}};
  EXPECT_EQ(TrackTrcutExec(due2, 2, stop), 1);
  EXPECT_EQ(silentMode.Connections(), 1) << "read only";

  const CAMERA_LOGIN good{c.address.toUtf8(), c.httpPort, c.user.toUtf8(), c.password.toUtf8()};
  CAMERA_LOGIN refused = good;
  refused.Password = "wrong";
  // The failing login comes first, so mode 1 afterwards shows that the pass went on to the next
  // entry.
  EXPECT_EQ(TrackTrcutExec({refused, good}, 1, stop), 1);
  EXPECT_EQ(cams.Stats(0).irCutMode, 1);
  const std::atomic<bool> stopped{true};
  // The result is 1 even when the pass was stopped, so only the unchanged mode tells that nothing
  // was sent.
  EXPECT_EQ(TrackTrcutExec({good}, 3, stopped), 1);
  EXPECT_EQ(cams.Stats(0).irCutMode, 1) << "a raised stop asks nobody";
}

TEST_F(IrcutTaskTest, TheDialogSavesASoundWindowThroughItsOwner) {
  IrcutTask task{true, QTime(7, 0), QTime(19, 0)};
  QStringList saves;
  // Set before the dialog is made, because the page shows the times this owner returns.
  SetTimingTaskOwner({[&] { return task; },
                      [&](int enable, const QString& start, const QString& stop) {
                        saves << QString("%1 %2-%3").arg(enable).arg(start, stop);
                        return 1;
                      }});
  TDlgTimingTaskExec dialog;
  dialog.move(0, 0);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  TDlgTaskIrcut* page = dialog.IrcutPage();
  EXPECT_TRUE(page->EnableBox()->isChecked());
  EXPECT_TRUE(page->StartEdit()->isEnabled());
  EXPECT_EQ(page->StartEdit()->time(), QTime(7, 0));
  EXPECT_EQ(page->StopEdit()->time(), QTime(19, 0));
  const QStringList faults = look::Faults(&dialog, QRect(0, 0, 1920, 1080));
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  dialog.grab().save(QDir::tempPath() + "/TimingTaskExec.png");

  auto* ok = dialog.findChild<QPushButton*>(QString::number(IDOK));
  BoxAnswers boxes;
  // With the start at 07:00, a stop of 06:00 brings text 11883 and a stop of 07:00 brings 11884;
  // neither may reach the owner.
  page->StopEdit()->setTime(QTime(6, 0));
  QTest::mouseClick(ok, Qt::LeftButton);
  page->StopEdit()->setTime(QTime(7, 0));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(boxes.Take(),
            (QStringList{"warning:: " + GetLanText(11883), "warning:: " + GetLanText(11884)}));
  EXPECT_TRUE(saves.isEmpty());
  page->StopEdit()->setTime(QTime(18, 30));
  QTest::mouseClick(page->EnableBox(), Qt::LeftButton);
  EXPECT_FALSE(page->StartEdit()->isEnabled());
  QTest::mouseClick(ok, Qt::LeftButton);
  // Switching the task off disables the start edit but keeps the times: they are saved along with
  // enable 0.
  EXPECT_EQ(saves, QStringList{"0 07:00-18:30"});
  EXPECT_TRUE(dialog.isVisible()) << "OK leaves the dialog open";
}
