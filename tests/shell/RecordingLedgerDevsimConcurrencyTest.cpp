// The recording ledger of the running frame over two simulated devices: three channels of
// "Gatehouse" and the one of "Yard" record by the button through everything that closes their
// files at once: an outage of Gatehouse, a move to a second recording disk, that disk full, Yard
// deleted while an alarm recording runs on it, and the program's exit during a remote recording.
// Every record file ends with one start row and one stop row naming it and the cause; no row
// names a file that is not there or no file at all; each cause is told once by notice; the move
// loses no frame.
#include "DevicePageSteps.h"
#include "LocalRecordingFixture.h"

#include "devadmin/ServerInfoDlg.h"
#include "device/LinkNotices.h"
#include "device/tree/BoxAnswers.h"
#include "liveview/RemoteCommand.h"
#include "shell/ChildView.h"
#include "support/Invariants.h"
#include "support/LedgerRows.h"
#include "support/ScopedMount.h"
#include "users/LogServer.h"
#include "widgets/SkinLayout.h"

#include <QPushButton>
#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

QString Op(int code) {
  QString text;
  COperationTable::Global().GetText(code, text);
  return text;
}

// The recording rows of the log and the notices, while the object lives.
struct Ledger {
  QStringList rows, notices;
  decltype(TreeContext().WriteLog) write = TreeContext().WriteLog;
  decltype(TreeContext().WriteUnownedLog) unowned = TreeContext().WriteUnownedLog;
  decltype(TreeContext().ShowInfo) show = TreeContext().ShowInfo;
  Ledger() {
    TreeContext().WriteLog = [this](const QString& detail, int type, int subType) {
      if (type == 6 && subType == 60002)
        rows << detail;
      if (write)
        write(detail, type, subType);
    };
    TreeContext().WriteUnownedLog = [this](const QString& detail, int type, int subType) {
      if (type == 6 && subType == 60002)
        rows << detail;
      if (unowned)
        unowned(detail, type, subType);
    };
    TreeContext().ShowInfo = [this](const QString& text, const QString& second) {
      notices << text;
      if (show)
        show(text, second);
    };
  }
  ~Ledger() {
    TreeContext().WriteLog = write;
    TreeContext().WriteUnownedLog = unowned;
    TreeContext().ShowInfo = show;
  }
  // The file's rows in order: "start", or the stop's cause.
  static QStringList RowsOf(const QStringList& rows, const QString& file) {
    QStringList order;
    for (const QString& row : rows)
      if (const auto parsed = ParseLedgerRow(row); parsed && parsed->file == file)
        order << (parsed->start ? QString("start") : parsed->cause);
    return order;
  }
  // The texts of a list since mark that begin with an operation's text.
  static QStringList Of(const QStringList& texts, int code, qsizetype since = 0) {
    return texts.mid(since).filter(
        QRegularExpression("^" + QRegularExpression::escape(Op(code)) + "\\b"));
  }
};

// The file a row names, empty for none.
QString FileOf(const QString& row) {
  const auto parsed = ParseLedgerRow(row);
  return parsed ? parsed->file : QString();
}

// Every record file below the folders has one start row and one stop row naming it, the stop
// with a cause; every row names a file that is there, but for a file that ended before its first
// frame, which goes with its start and its stop (a loaded machine may stop a stream that early).
::testing::AssertionResult LedgerHolds(const QStringList& rows, const QStringList& folders) {
  std::map<QString, int> starts, stops;
  std::map<QString, QStringList> gone;
  auto failure = ::testing::AssertionFailure();
  bool failed = false;
  for (const QString& row : rows) {
    const bool start = row.startsWith(Op(60101) + ' ') || row.startsWith(Op(60104) + ' ');
    const bool stop = row.startsWith(Op(60113) + ' ') || row.startsWith(Op(60114) + ' ');
    if (!start && !stop)
      continue;
    if (stop && !row.endsWith(u')')) {
      failure << "a stop without its cause: " << row.toStdString() << '\n';
      failed = true;
    }
    const QString file = FileOf(row);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
      gone[file] << row;
      continue;
    }
    ++(start ? starts : stops)[file];
  }
  for (const auto& [file, named] : gone)
    if (file.isEmpty() || Ledger::RowsOf(named, file).size() != 2 ||
        Ledger::RowsOf(named, file).front() != "start") {
      failure << "rows naming no file there: " << named.join('\n').toStdString() << '\n';
      failed = true;
    }
  for (const QString& folder : folders)
    for (const QString& file : RecordFilesBelow(folder))
      if (starts[file] != 1 || stops[file] != 1) {
        failure << file.toStdString() << ": " << starts[file] << " starts, " << stops[file]
                << " stops\n";
        failed = true;
      }
  if (failed)
    return failure << rows.join('\n').toStdString();
  return ::testing::AssertionSuccess();
}

class RecordingLedgerTest : public LocalRecordingTest {
protected:
  RecordingLedgerTest() {
    startAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
    simDevices = 2;
    beforeDevices = [this](qint64 gate) {
      const int area = VariantToInt(
          OpenRecordset("SELECT AreaID FROM [DevMng] where DevID=?", {gate}).Field("AreaID"));
      const qint64 yard = StoreOwnDevice(area, "Yard", sim->Device(1)->Config(), 1);
      ExecuteInsert("insert into ChannelMng(DevID,ChNo,ChName,StreamType) values(?,?,?,?)",
                    {yard, 1, QString("Gate"), 0});
    };
  }
  DevsimOptions Timings() const override { return ShortTimings(); }
  void SetUp() override {
    Skin::SetFolder(VZ_SKIN_DIR); // the device page's delete button
    LocalRecordingTest::SetUp();
  }
  void TearDown() override {
    LocalRecordingTest::TearDown();
    Skin::SetFolder(QString());
  }

  TChildView& View() const { return *app.frame->ChildView(); }
  CIDevice* YardDevice() const {
    TDeviceCache::DeviceList found;
    GetDeviceCache()->RQueryDevice(QByteArray("Yard"), found);
    return found.empty() ? nullptr : dynamic_cast<CIDevice*>(found.front());
  }
  // Gatehouse 1 to 3 and Yard 1, in windows 0 to 3.
  std::vector<CIDevice*> Channels() const {
    return {device_->GetSubChannel(0), device_->GetSubChannel(1), device_->GetSubChannel(2),
            yard_->GetSubChannel(0)};
  }
  bool AllRecord() const {
    for (CIDevice* channel : Channels())
      if (channel->GetParentDevice()->IsRecording(long(channel->GetChannelNumber())) != 1)
        return false;
    return true;
  }
  // Waits until every channel records again, the schedule's timer running meanwhile.
  ::testing::AssertionResult AllRecordAgain() {
    if (WaitUntil(
            [&] {
              clock->Advance(2000);
              return AllRecord();
            },
            kWaitMs))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not all record again";
  }

  // Both devices online, and the four channels shown in windows 0 to 3 and playing.
  void ShowChannels() {
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
    yard_ = YardDevice();
    ASSERT_TRUE(yard_);
    ASSERT_TRUE(WaitUntil([&] { return yard_->GetLoginHandle() != 0; }, kWaitMs));
    const std::vector<CIDevice*> channels = Channels();
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(Window(i)->OpenChannel(channels[size_t(i)]));
      ASSERT_TRUE(WaitUntil(
          [&] {
            CIDevice* parent = channels[size_t(i)]->GetParentDevice();
            const long number = long(channels[size_t(i)]->GetChannelNumber());
            // The stream may play already for a window the device's own opening filled.
            return parent->IsPlaying(number) == 1 &&
                   parent->GetConnectState(number) == CONNECT_OK && Window(i)->IsPlaying() &&
                   Window(i)->ShownChannel() == channels[size_t(i)];
          },
          kWaitMs))
          << i;
    }
  }

  CIDevice* yard_ = nullptr;
};

} // namespace

TEST_F(RecordingLedgerTest, EveryFileClosedAtOnceHasItsRowAndEveryCauseOneNotice) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  UseRecordFolder();
  const QString first = folder;
  const QString second = home.path("second/");
  const auto tmpfs = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, second, 64 << 20);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30; // no cut by length while the test runs
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  Ledger ledger;
  const std::vector<CIDevice*> channels = Channels();
  for (CIDevice* channel : channels)
    LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(AllRecord());
  ASSERT_TRUE(WaitUntil([&] { return RecordFilesBelow(first).size() == 4; }, kWaitMs));
  // Four starts one after the other are four notices, each naming its file, not one text four
  // times. A file can be on the disk before its start is told.
  WaitUntil([&] { return Ledger::Of(ledger.notices, 60101).size() >= 4; }, kWaitMs);
  const QStringList starts = Ledger::Of(ledger.notices, 60101);
  ASSERT_EQ(starts.size(), 4) << ledger.notices.join('\n').toStdString();
  for (const QString& file : RecordFilesBelow(first))
    EXPECT_EQ(starts.filter(QFileInfo(file).path() + '\n' + QFileInfo(file).fileName()).size(), 1)
        << file.toStdString() << '\n'
        << starts.join('\n').toStdString();
  const auto stopsSince = [&](qsizetype rows) { return Ledger::Of(ledger.rows, 60113, rows); };
  const auto stopNoticesSince = [&](qsizetype notices) {
    return Ledger::Of(ledger.notices, 60113, notices) + Ledger::Of(ledger.notices, 60114, notices);
  };
  const auto cause = [](RecordStop why) { return " (" + RecordStopText(why) + ")"; };

  {
    SCOPED_TRACE("an outage of Gatehouse");
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
    sim->Device(0)->DropLinks(3000);
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return stopsSince(rows).size() >= 3; }, kWaitMs));
    EXPECT_EQ(stopsSince(rows).size(), 3) << ledger.rows.join('\n').toStdString();
    for (const QString& row : stopsSince(rows))
      EXPECT_TRUE(row.endsWith(cause(RecordStop::LinkLost))) << row.toStdString();
    EXPECT_EQ(stopNoticesSince(notices).size(), 1) << ledger.notices.join('\n').toStdString();
    EXPECT_EQ(yard_->IsRecording(1), 1) << "another device records on";
    ASSERT_TRUE(AllRecordAgain());
  }
  {
    SCOPED_TRACE("a move to the second disk");
    const std::uint64_t dropped = AdapterEngine(device_)->Session().DroppedVideoFrames() +
                                  AdapterEngine(yard_)->Session().DroppedVideoFrames();
    for (CIDevice* channel : channels)
      ASSERT_TRUE(WaitUntil(
          [&] {
            const QString file =
                channel->GetParentDevice()->GetRecordPath(long(channel->GetChannelNumber()));
            return MarksOf(file).size() >= 3;
          },
          kWaitMs));
    // Marked once the files of the restarts above have frames: their starts are told by then.
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
    std::vector<QString> before;
    for (CIDevice* channel : channels)
      before.push_back(
          channel->GetParentDevice()->GetRecordPath(long(channel->GetChannelNumber())));
    RECORD_CONFIG moved = TDiskServer::Instance().GetRecordOptions();
    moved.Disk = {};
    moved.Disk[0] = second;
    TDiskServer::Instance().OnRecordOptionsChanged(moved, 1);
    ASSERT_TRUE(WaitUntil([&] { return stopsSince(rows).size() >= 4; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return RecordFilesBelow(second).size() == 4; }, kWaitMs));
    EXPECT_EQ(stopsSince(rows).size(), 4) << ledger.rows.join('\n').toStdString();
    for (const QString& row : stopsSince(rows))
      EXPECT_TRUE(row.endsWith(cause(RecordStop::DiskMove))) << row.toStdString();
    EXPECT_TRUE(stopNoticesSince(notices).isEmpty()) << ledger.notices.join('\n').toStdString();
    EXPECT_TRUE(Ledger::Of(ledger.notices, 60101, notices).isEmpty());
    ASSERT_TRUE(TLogServer::Instance().Flush(5000));
    EXPECT_EQ(LogRows("LogSubType = 60006"), 1) << "the move says so once itself";
    // Each channel's new file goes on from the frame after the last of the old one.
    std::uint64_t gaps = 0;
    for (size_t i = 0; i < channels.size(); ++i) {
      CIDevice* channel = channels[i];
      ASSERT_TRUE(WaitUntil(
          [&] {
            return MarksOf(
                       channel->GetParentDevice()->GetRecordPath(long(channel->GetChannelNumber())))
                       .size() >= 3;
          },
          kWaitMs));
      const std::vector<Mark> old = MarksOf(before[i]);
      const std::vector<Mark> next =
          MarksOf(channel->GetParentDevice()->GetRecordPath(long(channel->GetChannelNumber())));
      ASSERT_FALSE(old.empty());
      ASSERT_FALSE(next.empty());
      EXPECT_GT(next.front().frame, old.back().frame);
      gaps += next.front().frame - old.back().frame - 1;
    }
    EXPECT_LE(gaps, AdapterEngine(device_)->Session().DroppedVideoFrames() +
                        AdapterEngine(yard_)->Session().DroppedVideoFrames() - dropped);
  }
  {
    SCOPED_TRACE("the second disk full");
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
    FillDisk(second);
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (CIDevice* channel : channels)
            if (channel->GetParentDevice()->IsRecording(long(channel->GetChannelNumber())))
              return false;
          return true;
        },
        kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return stopsSince(rows).size() >= 4; }, kWaitMs));
    WaitUntil([] { return false; }, 300); // a late extra, if any
    EXPECT_EQ(stopsSince(rows).size(), 4) << ledger.rows.join('\n').toStdString();
    for (const QString& row : stopsSince(rows))
      EXPECT_TRUE(row.endsWith(cause(RecordStop::DiskFull))) << row.toStdString();
    EXPECT_EQ(stopNoticesSince(notices).size(), 1) << ledger.notices.join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(second + "filler"));
    ASSERT_TRUE(AllRecordAgain());
  }
  {
    SCOPED_TRACE("Yard deleted during its alarm recording");
    CIDevice* yardChannel = channels[3];
    ASSERT_TRUE(WaitUntil([&] { return MarksOf(yard_->GetRecordPath(1)).size() >= 3; }, kWaitMs));
    const qsizetype rows = ledger.rows.size();
    LiveViewContext().SetLocalRecording(yardChannel, 0); // only the alarm records then
    StartAlarmRecording(yardChannel->GetGlobalID(), 60);
    ASSERT_EQ(Ledger::Of(ledger.rows, 60104, rows).size(), 1);
    ASSERT_TRUE(WaitUntil(
        [&] { return !RecordFilesBelow(second + "TavmoFile/REAL/Alarm").isEmpty(); }, kWaitMs));
    EXPECT_EQ(Window(3)->IsLocalRecording(), 1) << "the alarm marks the window";
    const qsizetype notices = ledger.notices.size();
    ASSERT_NO_FATAL_FAILURE(ChooseOnDevicePage(View(), yard_));
    {
      BoxAnswers boxes(IDOK);
      QTest::mouseClick(View().DeviceMng().Form()->findChild<QPushButton*>(
                            QString::number(TServerInfoDlg::IDC_DELETE)),
                        Qt::LeftButton);
      ASSERT_EQ(boxes.Take().size(), 1);
    }
    EXPECT_TRUE(Ledger::Of(ledger.rows, 60113, rows).size() == 1 &&
                Ledger::Of(ledger.rows, 60113, rows)[0].endsWith(cause(RecordStop::Operator)))
        << "only the operator's stop: " << ledger.rows.mid(rows).join('\n').toStdString();
    const QStringList ended = Ledger::Of(ledger.rows, 60114, rows);
    ASSERT_EQ(ended.size(), 1) << ledger.rows.mid(rows).join('\n').toStdString();
    EXPECT_TRUE(ended[0].endsWith(cause(RecordStop::Delete))) << ended[0].toStdString();
    EXPECT_EQ(stopNoticesSince(notices).size(), 1) << ledger.notices.join('\n').toStdString();
    clock->Advance(70000); // past the alarm's minute: nothing ends twice
    EXPECT_EQ(Ledger::Of(ledger.rows, 60114, rows).size(), 1);
  }
  {
    SCOPED_TRACE("the exit during a remote recording");
    const QString remote = second + "remote/cam1.asf";
    QDir().mkpath(second + "remote");
    std::atomic<int> replies{0};
    app.frame->VideoGrid()->RunRemoteCommand(0, 82, remote, [&](int) { ++replies; });
    ASSERT_TRUE(WaitUntil([&] { return replies == 1; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return MarksOf(remote).size() >= 3; }, kWaitMs));
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
    int ended = -1;
    const ProcessEnd previous = SetProcessEnd([&](int code) { ended = code; });
    g_nRestartFlag = 1; // no question
    app.frame->close();
    SetProcessEnd(previous);
    EXPECT_EQ(ended, 0);
    const QStringList closed = stopsSince(rows);
    EXPECT_EQ(closed.size(), 3) << ledger.rows.mid(rows).join('\n').toStdString();
    for (const QString& row : closed)
      EXPECT_TRUE(row.endsWith(cause(RecordStop::Exit))) << row.toStdString();
    EXPECT_EQ(closed.filter(remote).size(), 1) << "the remote file too";
    EXPECT_EQ(stopNoticesSince(notices).size(), 1) << ledger.notices.join('\n').toStdString();
  }
  EXPECT_TRUE(LedgerHolds(ledger.rows, {first, second}));
}

// A remote start runs on the device's thread and is reported to the window's thread after it: a
// cut there in between (a file's length, midnight, a disk change) closes the remote file before
// its start is told. Its rows still come in order, a start and then a stop, and the file the cut
// began runs on with its own.
TEST_F(RecordingLedgerTest, ARemoteStartCutBeforeItIsToldKeepsItsRowsInOrder) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  UseRecordFolder();
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30; // no cut by length while the test runs
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  Ledger ledger;
  LiveViewContext().SetLocalRecording(device_->GetSubChannel(0), 1);
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(device_->GetRecordPath(1)).size() >= 3; }, kWaitMs));
  const QString remote = folder + "remote/cam1.asf";
  ASSERT_TRUE(QDir().mkpath(folder + "remote"));
  std::atomic<int> replies{0};
  app.frame->VideoGrid()->RunRemoteCommand(0, 82, remote, [&](int) { ++replies; });
  // The device's thread writes the remote file; its report waits for this thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (MarksOf(remote).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(MarksOf(remote).size(), 2u);
  RestartAllRecordings(); // the cut, before the report
  ASSERT_TRUE(
      WaitUntil([&] { return replies == 1 && ledger.rows.filter(remote).size() >= 2; }, kWaitMs))
      << ledger.rows.join('\n').toStdString();
  const QString next = device_->GetRecordPath(1);
  ASSERT_NE(next, remote);
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(next).size() >= 3; }, kWaitMs));
  LiveViewContext().SetLocalRecording(device_->GetSubChannel(0), 0);
  EXPECT_EQ(Ledger::RowsOf(ledger.rows, remote),
            (QStringList{"start", RecordStopText(RecordStop::Cut)}))
      << ledger.rows.join('\n').toStdString();
  EXPECT_TRUE(LedgerHolds(ledger.rows, {folder}));
}

// The remote stop may reach the device's thread before the remote start was told here: the
// file's rows still come in order, with the stop's own cause and its notice.
TEST_F(RecordingLedgerTest, ARemoteStopBeforeItsStartIsToldEndsTheFileAsRemote) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  UseRecordFolder();
  Ledger ledger;
  const QString remote = folder + "remote/cam1.asf";
  ASSERT_TRUE(QDir().mkpath(folder + "remote"));
  std::atomic<int> replies{0};
  app.frame->VideoGrid()->RunRemoteCommand(0, kRemoteStartRecord, remote, [&](int) { ++replies; });
  // Both commands run on the device's thread while this thread holds their reports back.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (MarksOf(remote).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(MarksOf(remote).size(), 2u);
  app.frame->VideoGrid()->RunRemoteCommand(0, kRemoteStopRecord, QString(),
                                           [&](int) { ++replies; });
  while (!device_->GetRecordPath(1).isEmpty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(device_->GetRecordPath(1).isEmpty()) << "stopped on the device's thread";
  ASSERT_TRUE(
      WaitUntil([&] { return replies == 2 && ledger.rows.filter(remote).size() >= 2; }, kWaitMs))
      << ledger.rows.join('\n').toStdString();
  EXPECT_EQ(Ledger::RowsOf(ledger.rows, remote),
            (QStringList{"start", RecordStopText(RecordStop::Remote)}))
      << ledger.rows.join('\n').toStdString();
  EXPECT_EQ(Ledger::Of(ledger.notices, 60113).filter("cam1.asf").size(), 1)
      << ledger.notices.join('\n').toStdString();
  EXPECT_TRUE(LedgerHolds(ledger.rows, {folder}));
}

// A file whose write failed leaves the device at once, while the report of the failure waits in
// the queue: a device delete or the exit that comes first ends the file with its row and the
// failure's cause, and the late report writes none.
TEST_F(RecordingLedgerTest, AFailedFileWhoseReportIsStillOnItsWayEndsWithItsRowAtADeleteOrTheExit) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  UseRecordFolder();
  Ledger ledger;
  const struct {
    const char* road;
    int channel;
    std::function<void(CIDevice*)> close;
  } roads[] = {
      {"a device delete", 1, [](CIDevice* channel) { GetDeviceCache()->CloseRecordings(channel); }},
      {"the exit", 0, [](CIDevice*) { CloseAllRecordings(RecordStop::Exit); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    CIDevice* channel = Channels()[size_t(road.channel)];
    const long number = long(channel->GetChannelNumber());
    LiveViewContext().SetLocalRecording(channel, 1);
    QString file;
    ASSERT_TRUE(WaitUntil(
        [&] {
          file = device_->GetRecordPath(number);
          return !file.isEmpty() && MarksOf(file).size() >= 2;
        },
        kWaitMs));
    // Taken away: the next write fails; this thread handles no event until the road has run.
    ASSERT_TRUE(QFile::remove(file));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!device_->GetRecordPath(number).isEmpty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(device_->GetRecordPath(number).isEmpty()) << "the write failed";
    road.close(channel);
    const QStringList ended{"start", RecordStopText(RecordStop::WriteError)};
    EXPECT_EQ(Ledger::RowsOf(ledger.rows, file), ended) << ledger.rows.join('\n').toStdString();
    bool handled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return handled; }, kWaitMs));
    EXPECT_EQ(Ledger::RowsOf(ledger.rows, file), ended) << "the late report";
    EXPECT_TRUE(device_->GetRecordPath(number).isEmpty()) << "the late report starts nothing";
  }
}

namespace {

// The frames of each channel read back from its files on the disks, in the order they were
// written (the first disk's files, then the second's), and how many of the frames the device sent
// between the first and the last are missing; a frame written twice counts as missing too.
struct ChannelFrames {
  size_t read = 0;
  std::uint64_t missing = 0;
};
ChannelFrames FramesOf(const QString& device, int number, const QStringList& disks) {
  const QString own = QString("/P_%1/").arg(number, 2, 10, QChar('0'));
  ChannelFrames frames;
  std::optional<std::uint32_t> last;
  for (const QString& disk : disks)
    for (const QString& file :
         RecordFilesBelow(disk + "TavmoFile/REAL/Normal/" + device).filter(own))
      for (const Mark& mark : MarksOf(file)) {
        if (last)
          frames.missing += mark.frame > *last ? mark.frame - *last - 1 : 1;
        last = mark.frame;
        ++frames.read;
      }
  return frames;
}

} // namespace

// A disk that runs full hands the recordings to the other disk without losing a frame, on both
// roads: the disk check moves them when the free space reaches the reserve, and a write that
// finds the disk full hands its recording over at once, the frames since that write kept for the
// next file. Each file has its rows (the cause named), the move is told once, and no stop or
// start is told besides.
TEST_F(RecordingLedgerTest, ADiskRunningFullHandsTheRecordingsToTheOtherDiskWithoutAFrameLost) {
  // Two roads, each its own move, under the frame's clock that stands still.
  ExpectKnownFault(Invariant::NoticeOncePerCause, "the two moves the test makes at one instant",
                   "^\"Recording moved to another disk\"");
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  const std::vector<CIDevice*> channels = Channels();
  const auto recordPath = [](CIDevice* channel) {
    return channel->GetParentDevice()->GetRecordPath(long(channel->GetChannelNumber()));
  };
  const auto allOn = [&](const QString& disk, size_t frames) {
    for (CIDevice* channel : channels)
      if (!recordPath(channel).startsWith(disk) || MarksOf(recordPath(channel)).size() < frames)
        return false;
    return true;
  };
  constexpr int kReserveMB = 16;
  TDiskServer& disks = TDiskServer::Instance();
  Ledger ledger;
  enum Road { AtTheReserve, AWriteOnAFullDisk };
  for (const Road road : {AtTheReserve, AWriteOnAFullDisk}) {
    SCOPED_TRACE(road == AtTheReserve ? "the check at the reserve" : "a write on a full disk");
    const QString a = home.path(QString("a%1/").arg(int(road)));
    const QString b = home.path(QString("b%1/").arg(int(road)));
    const auto small = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, a, 64 << 20);
    const auto large = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, b, 3000ll << 20);
    if (!small->ok() || !large->ok())
      GTEST_SKIP() << "a size-limited tmpfs needs root";
    // The check looks often on the first road and never on the second, where the write finds the
    // disk full first.
    disks.StopDiskSrvr();
    disks.SetCheckInterval(road == AtTheReserve ? 100 : 3600 * 1000);
    ASSERT_EQ(disks.StartDiskSrvr(), 1);
    RECORD_CONFIG options = disks.GetRecordOptions();
    options.SwitchTime = 30; // no cut by length while the test runs
    options.ResSize = kReserveMB;
    options.ProcDiskFull = 0;
    options.Disk = {};
    options.Disk[0] = a;
    disks.OnRecordOptionsChanged(options, 0); // a records
    options.Disk[1] = b;
    disks.OnRecordOptionsChanged(options, 1); // b listed, a stays
    ASSERT_EQ(disks.GetCurrentDisk(), a);
    const std::uint64_t dropped = AdapterEngine(device_)->Session().DroppedVideoFrames() +
                                  AdapterEngine(yard_)->Session().DroppedVideoFrames();
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
    for (CIDevice* channel : channels)
      LiveViewContext().SetLocalRecording(channel, 1);
    ASSERT_TRUE(WaitUntil([&] { return allOn(a, 3); }, kWaitMs));
    const qsizetype started = ledger.notices.size();

    if (road == AtTheReserve) {
      // Down to the reserve, with room left for the frames until the check looks.
      QFile filler(a + "filler");
      ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
      while (GetDiskFreeMB(a) > kReserveMB - 2)
        ASSERT_EQ(filler.write(QByteArray(1 << 20, 'x')), 1 << 20);
      filler.close();
    } else {
      FillDisk(a);
    }
    ASSERT_TRUE(WaitUntil([&] { return allOn(b, 3); }, kWaitMs))
        << ledger.rows.mid(rows).join('\n').toStdString();
    ASSERT_TRUE(
        WaitUntil([&] { return ledger.notices.mid(started).contains(Op(60006)); }, kWaitMs));
    const qsizetype beforeStops = ledger.notices.size();
    for (CIDevice* channel : channels)
      LiveViewContext().SetLocalRecording(channel, 0);

    const QStringList stops = Ledger::Of(ledger.rows, 60113, rows);
    ASSERT_EQ(stops.size(), 8) << ledger.rows.mid(rows).join('\n').toStdString();
    // On the second road the first write that finds the disk full moves the recording disk, and
    // the move may cut a file on it before that file's own write fails.
    const QStringList full = stops.filter(" (" + RecordStopText(RecordStop::DiskFull) + ")");
    const QStringList moved = stops.filter(" (" + RecordStopText(RecordStop::DiskMove) + ")");
    EXPECT_EQ(full.size() + moved.size(), 4) << stops.join('\n').toStdString();
    EXPECT_EQ(full.size() + moved.filter(a).size(), 4) << "the files on the first disk";
    EXPECT_EQ(full.isEmpty(), road == AtTheReserve) << stops.join('\n').toStdString();
    EXPECT_EQ(Ledger::Of(ledger.rows, 60101, rows).size(), 8);
    // One notice, the move's. (That the device began each file is told as at every cut.)
    QStringList told = ledger.notices.mid(started, beforeStops - started);
    told.removeIf([](const QString& text) { return text.startsWith(Op(60102)); });
    EXPECT_EQ(told, QStringList{Op(60006)}) << ledger.notices.mid(notices).join('\n').toStdString();
    for (CIDevice* channel : channels) {
      const ChannelFrames frames = FramesOf(channel->GetParentDevice()->GetDeviceName(),
                                            int(channel->GetChannelNumber()), {a, b});
      EXPECT_GE(frames.read, 6u);
      EXPECT_LE(frames.missing, AdapterEngine(device_)->Session().DroppedVideoFrames() +
                                    AdapterEngine(yard_)->Session().DroppedVideoFrames() - dropped)
          << channel->GetParentDevice()->GetDeviceName().toStdString() << " "
          << channel->GetChannelNumber();
    }
    EXPECT_TRUE(LedgerHolds(ledger.rows.mid(rows), {a, b}));
  }
  disks.StopDiskSrvr();
  disks.SetCheckInterval(10000);
}

// One loss of a device's link reaches the screen on several roads at once: the device's own link
// report and every window of its channels that cannot play. The log has each; the notice tells
// the loss once, and a loss after the device linked again once more.
TEST_F(RecordingLedgerTest, ALinkLossIsToldOnceWhicheverRoadsTellIt) {
  // The frame's clock stands still: the second outage, after the device came back, is a cause
  // of its own at the same instant.
  ExpectKnownFault(Invariant::NoticeOncePerCause, "two outages the test makes at one instant",
                   "^\"Video connection lost ");
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  Ledger ledger;
  const auto lossNotices = [&] { return Ledger::Of(ledger.notices, 60112).size(); };
  const auto gatehousePlays = [&] {
    for (int number = 1; number <= 3; ++number)
      if (device_->IsPlaying(number) != 1 || device_->GetConnectState(number) != CONNECT_OK)
        return false;
    return true;
  };
  const HWND main = app.frame->GetSafeHwnd();
  // The opens of the three windows refused at once, then the device's own report of the loss,
  // for two of its channels: one loss.
  SendMessage(main, WM_CHANNEL_OPEN_FAILED, 0, reinterpret_cast<LPARAM>(device_));
  for (int i = 0; i < 2; ++i)
    SendMessage(main, WM_DEVICE_LINK_FAILED, WPARAM(device_->GetSubChannel(i)->GetGlobalID()));
  EXPECT_EQ(lossNotices(), 1u) << ledger.notices.join('\n').toStdString();
  // Linked and playing again (the windows open their channels once more): the next loss is
  // told.
  const std::vector<CIDevice*> channels = Channels();
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (int i = 0; i < 3; ++i)
          if (!Window(i)->IsPlaying() && device_->GetLoginHandle() != 0)
            Window(i)->OpenChannel(channels[size_t(i)]);
        return gatehousePlays() && Window(0)->IsPlaying() && Window(1)->IsPlaying() &&
               Window(2)->IsPlaying();
      },
      kWaitMs));
  EXPECT_EQ(lossNotices(), 1u) << "refusals while it logs in again are the same loss";
  // The loss above was only reported, the link never went: the device's report that it linked,
  // which a real outage ends with, is sent here.
  SendMessage(main, WM_DEVICE_LINK_OK, WPARAM(device_->GetSubChannel(0)->GetGlobalID()));
  ASSERT_FALSE(LinkLossTold(device_));
  SendMessage(main, WM_CHANNEL_OPEN_FAILED, 0, reinterpret_cast<LPARAM>(device_));
  EXPECT_EQ(lossNotices(), 2u) << ledger.notices.join('\n').toStdString();
  EXPECT_EQ(yard_->IsPlaying(1), 1) << "another device plays on";
}

// A channel shown in a second window, which let it go again, is still the first window's: every
// road that tells a loss of its link reaches that window, and the window plays again once the
// device is back.
TEST_F(RecordingLedgerTest, ALinkLossReachesTheWindowLeftShowingAChannelAnotherWindowLetGo) {
  ExpectKnownFault(Invariant::NoticeOncePerCause, "outages the test makes at one instant",
                   "^\"Video connection lost ");
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  CIDevice* first = Channels()[0];
  const HWND main = app.frame->GetSafeHwnd();
  const auto id = WPARAM(first->GetGlobalID());
  struct Road {
    const char* name;
    std::function<void()> tell;
    std::function<bool()> told;
  };
  const Road roads[] = {
      {"every open of the device refused",
       [&] { SendMessage(main, WM_CHANNEL_OPEN_FAILED, 0, reinterpret_cast<LPARAM>(device_)); },
       [&] { return !Window(0)->IsPlaying(); }},
      {"the open of the channel refused",
       [&] { SendMessage(main, WM_CHANNEL_OPEN_FAILED, 1, reinterpret_cast<LPARAM>(device_)); },
       [&] { return !Window(0)->IsPlaying(); }},
      {"the device's report of the loss", [&] { SendMessage(main, WM_DEVICE_LINK_FAILED, id); },
       [&] { return Window(0)->State() == 3; }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_TRUE(Window(4)->OpenChannel(first));
    Window(4)->CloseChannel();
    ASSERT_EQ(Window(0)->ShownChannel(), first);
    ASSERT_TRUE(Window(0)->IsPlaying());
    road.tell();
    EXPECT_EQ(device_->IsPlaying(1), 0);
    EXPECT_TRUE(road.told()) << "the window of the stopped stream is told";
    SendMessage(main, WM_DEVICE_LINK_OK, id);
    EXPECT_TRUE(WaitUntil(
        [&] {
          return device_->IsPlaying(1) == 1 && device_->GetConnectState(1) == CONNECT_OK &&
                 Window(0)->IsPlaying() && Window(0)->ShownChannel() == first;
        },
        kWaitMs))
        << "plays again";
  }
}

// An alarm recording goes on through a full disk for the rest of its time, whichever file's write
// or which check finds the disk full first (the normal file of its channel fails on the same
// frame): on the disk that takes over at once, the frames since the failed write first; on the
// only disk once room comes back, or once delete-oldest made some. Every file has its rows.
TEST_F(RecordingLedgerTest, AnAlarmRecordingGoesOnThroughAFullDiskForTheRestOfItsTime) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  const std::vector<CIDevice*> channels = Channels();
  CIDevice* yardChannel = channels[3];
  const unsigned long yardId = yardChannel->GetGlobalID();
  constexpr int kReserveMB = 16;
  TDiskServer& disks = TDiskServer::Instance();
  Ledger ledger;
  const auto alarmFiles = [](const QString& disk) {
    return RecordFilesBelow(disk + "TavmoFile/REAL/Alarm");
  };
  enum Road { TheOtherDisk, RoomComesBack, DeleteOldest };
  for (const Road road : {TheOtherDisk, RoomComesBack, DeleteOldest}) {
    SCOPED_TRACE(road == TheOtherDisk    ? "the other disk takes over"
                 : road == RoomComesBack ? "room comes back on the only disk"
                                         : "delete-oldest makes room");
    const QString a = home.path(QString("alarm-a%1/").arg(int(road)));
    const QString b = home.path(QString("alarm-b%1/").arg(int(road)));
    const auto small = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, a, 64 << 20);
    const auto large = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, b, 3000ll << 20);
    if (!small->ok() || !large->ok())
      GTEST_SKIP() << "a size-limited tmpfs needs root";
    // An old day to delete, on the third road.
    const QString oldDay = a + "TavmoFile/REAL/Normal/Old/2026_01_01/P_01/";
    if (road == DeleteOldest) {
      ASSERT_TRUE(QDir().mkpath(oldDay));
      QFile old(oldDay + "08_00_00.asf");
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      for (int mb = 0; mb < 24; ++mb)
        ASSERT_EQ(old.write(QByteArray(1 << 20, 'o')), 1 << 20);
      NotePlantedRecordFile(a + "TavmoFile/REAL/Normal/Old");
    }
    // The writes find the disk full; the check, which delete-oldest needs, looks only afterwards
    // (a deletion while the disk is being filled would go to the filler).
    const auto checkEvery = [&](int ms) {
      disks.StopDiskSrvr();
      disks.SetCheckInterval(ms);
      return disks.StartDiskSrvr();
    };
    ASSERT_EQ(checkEvery(3600 * 1000), 1);
    RECORD_CONFIG options = disks.GetRecordOptions();
    options.SwitchTime = 30;
    options.ResSize = kReserveMB;
    options.ProcDiskFull = road == DeleteOldest ? 1 : 0;
    options.Disk = {};
    options.Disk[0] = a;
    disks.OnRecordOptionsChanged(options, 0);
    if (road == TheOtherDisk) {
      options.Disk[1] = b;
      disks.OnRecordOptionsChanged(options, 1);
    }
    ASSERT_EQ(disks.GetCurrentDisk(), a);
    const qsizetype rows = ledger.rows.size();
    for (CIDevice* channel : channels)
      LiveViewContext().SetLocalRecording(channel, 1);
    StartAlarmRecording(yardId, 60);
    ASSERT_TRUE(WaitUntil(
        [&] { return alarmFiles(a).size() == 1 && MarksOf(alarmFiles(a)[0]).size() >= 3; },
        kWaitMs));
    const QString first = alarmFiles(a)[0];
    const qsizetype notices = ledger.notices.size();

    FillDisk(a);
    if (road != TheOtherDisk) {
      // Cut: every file ends, and they wait for room.
      ASSERT_TRUE(WaitUntil(
          [&] {
            return Ledger::Of(ledger.rows, 60113, rows).size() == 4 &&
                   Ledger::RowsOf(ledger.rows, first).size() == 2;
          },
          kWaitMs))
          << ledger.rows.mid(rows).join('\n').toStdString();
      if (road == RoomComesBack) {
        ASSERT_TRUE(QFile::remove(a + "filler"));
      } else {
        // The disk thread's own pace, before the frame's clock runs on.
        ASSERT_EQ(checkEvery(100), 1);
        ASSERT_TRUE(WaitUntil([&] { return !QFileInfo::exists(oldDay); }, kWaitMs));
      }
    }
    const QString next = road == TheOtherDisk ? b : a;
    ASSERT_TRUE(WaitUntil(
        [&] {
          // The retries of the schedule's timer, until the alarm goes on (then its frames, which
          // come in real time, while its time stands).
          if (road != TheOtherDisk && Ledger::Of(ledger.rows, 60104, rows).size() < 2)
            clock->Advance(2000);
          QStringList files = alarmFiles(next);
          files.removeAll(first);
          return !files.isEmpty() && MarksOf(files.last()).size() >= 3;
        },
        kWaitMs))
        << ledger.rows.mid(rows).join('\n').toStdString();
    QStringList later = alarmFiles(next);
    later.removeAll(first);
    ASSERT_EQ(later.size(), 1) << later.join('\n').toStdString();
    // Where another disk takes over, the check may find the disk short before the write does.
    const QStringList rowsOfFirst = Ledger::RowsOf(ledger.rows, first);
    EXPECT_TRUE(rowsOfFirst == (QStringList{"start", RecordStopText(RecordStop::DiskFull)}) ||
                (road == TheOtherDisk &&
                 rowsOfFirst == (QStringList{"start", RecordStopText(RecordStop::DiskMove)})))
        << rowsOfFirst.join(", ").toStdString();
    if (road == TheOtherDisk) {
      const std::vector<Mark> was = MarksOf(first), is = MarksOf(later[0]);
      EXPECT_EQ(is.front().frame, was.back().frame + 1) << "no frame lost at the hand-over";
      EXPECT_TRUE(Ledger::Of(ledger.notices, 60114, notices).isEmpty())
          << ledger.notices.mid(notices).join('\n').toStdString();
    } else {
      EXPECT_EQ(Ledger::Of(ledger.notices, 60113, notices).size() +
                    Ledger::Of(ledger.notices, 60114, notices).size(),
                1)
          << "the full disk, once: " << ledger.notices.mid(notices).join('\n').toStdString();
    }
    // The rest of its minute, and no more: it ends by its time.
    clock->Advance(61000);
    ASSERT_TRUE(
        WaitUntil([&] { return Ledger::RowsOf(ledger.rows, later[0]).size() == 2; }, kWaitMs));
    EXPECT_EQ(Ledger::RowsOf(ledger.rows, later[0]),
              (QStringList{"start", RecordStopText(RecordStop::AlarmEnd)}));
    for (CIDevice* channel : channels)
      LiveViewContext().SetLocalRecording(channel, 0);
    EXPECT_TRUE(LedgerHolds(ledger.rows.mid(rows), {a, b}));
    if (road == DeleteOldest) {
      EXPECT_FALSE(QFileInfo::exists(oldDay));
    }
  }
  disks.StopDiskSrvr();
  disks.SetCheckInterval(10000);
}

// The device's begin of an alarm file can come after that file ended (a loaded client handles its
// reports late): it tells nothing of the channel's present alarm file, which tells its own once.
TEST_F(RecordingLedgerTest, ABeginOfAnEndedAlarmFileTellsNothingOfTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  const unsigned long yardId = Channels()[3]->GetGlobalID();
  const QString disk = home.path("late/");
  ASSERT_TRUE(QDir().mkpath(disk));
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.Disk = {};
  options.Disk[0] = disk;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  Ledger ledger;
  const auto alarmFiles = [&] { return RecordFilesBelow(disk + "TavmoFile/REAL/Alarm"); };
  StartAlarmRecording(yardId, 60);
  ASSERT_TRUE(WaitUntil([&] { return Ledger::Of(ledger.notices, 60105).size() == 1; }, kWaitMs));
  const QString ended = alarmFiles().value(0);
  clock->Advance(61000);
  ASSERT_TRUE(WaitUntil([&] { return Ledger::RowsOf(ledger.rows, ended).size() == 2; }, kWaitMs));
  clock->Advance(1000);
  const qsizetype notices = ledger.notices.size();
  StartAlarmRecording(yardId, 60);
  const QByteArray late = ended.toUtf8();
  SendMessage(app.frame->GetSafeHwnd(), WM_RECORD_BEGIN_ANOTHER, WPARAM(yardId),
              reinterpret_cast<LPARAM>(late.constData()));
  ASSERT_TRUE(WaitUntil([&] { return alarmFiles().size() == 2; }, kWaitMs));
  QStringList files = alarmFiles();
  files.removeAll(ended);
  const QString next = files.value(0);
  // Its begin went out with its first frame, before these: handled with the events waiting.
  ASSERT_TRUE(WaitUntil([&] { return MarksOf(next).size() >= 3; }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(Ledger::Of(ledger.notices, 60105, notices).size(), 1)
      << ledger.notices.mid(notices).join('\n').toStdString();
  EXPECT_EQ(Ledger::RowsOf(ledger.rows, ended).size(), 2) << "the ended file keeps its rows";
  clock->Advance(61000);
  ASSERT_TRUE(WaitUntil([&] { return Ledger::RowsOf(ledger.rows, next).size() == 2; }, kWaitMs));
}

// One cause is one notice whichever rule tells it: alarm starts on a full disk (each logged) and
// the recordings' stops there; a lost link with the alarm recording it cut.
TEST_F(RecordingLedgerTest, OneCauseIsOneNoticeWhicheverRuleTellsIt) {
  ASSERT_NO_FATAL_FAILURE(ShowChannels());
  const std::vector<CIDevice*> channels = Channels();
  TDiskServer& disks = TDiskServer::Instance();
  Ledger ledger;
  const QString full = home.path("full/");
  const auto tmpfs = std::make_unique<ScopedMount>(ScopedMount::Tmpfs, full, 64 << 20);
  if (!tmpfs->ok())
    GTEST_SKIP() << "a size-limited tmpfs needs root";
  RECORD_CONFIG options = disks.GetRecordOptions();
  options.SwitchTime = 30;
  options.ResSize = 16;
  options.ProcDiskFull = 0;
  options.Disk = {};
  options.Disk[0] = full;
  disks.OnRecordOptionsChanged(options, 0);
  const auto toldSince = [&](qsizetype since, std::initializer_list<int> codes) {
    QStringList told;
    for (int code : codes)
      told << Ledger::Of(ledger.notices, code, since);
    return told;
  };
  {
    SCOPED_TRACE("alarm starts on a full disk");
    FillDisk(full);
    const qsizetype notices = ledger.notices.size(), rows = ledger.rows.size();
    for (CIDevice* channel : {channels[0], channels[3], channels[0]})
      StartAlarmRecording(channel->GetGlobalID(), 60);
    EXPECT_EQ(ledger.rows.mid(rows).filter(Op(60106)).size(), 3) << "each start is logged";
    EXPECT_EQ(toldSince(notices, {60106, 60113, 60114}).size(), 1)
        << ledger.notices.mid(notices).join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(full + "filler"));
    // Room came: the alarms go on for the rest of their minute.
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (Ledger::Of(ledger.rows, 60104, rows).size() < 2)
            clock->Advance(2000);
          return RecordFilesBelow(full + "TavmoFile/REAL/Alarm").size() == 2;
        },
        kWaitMs))
        << ledger.rows.mid(rows).join('\n').toStdString();
  }
  {
    SCOPED_TRACE("a lost link cuts an alarm recording");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return MarksOf(RecordFilesBelow(full + "TavmoFile/REAL/Alarm/Gatehouse").value(0))
                     .size() >= 3;
        },
        kWaitMs));
    const qsizetype notices = ledger.notices.size();
    sim->Device(0)->DropLinks(3000);
    ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOffline; }, kWaitMs));
    ASSERT_TRUE(WaitUntil(
        [&] { return !Ledger::Of(ledger.rows, 60114, 0).filter("Gatehouse").isEmpty(); }, kWaitMs));
    WaitUntil([] { return false; }, 300); // a late extra, if any
    EXPECT_EQ(toldSince(notices, {60112, 60113, 60114}).size(), 1)
        << ledger.notices.mid(notices).join('\n').toStdString();
  }
}
