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
#include "device/tree/BoxAnswers.h"
#include "shell/ChildView.h"
#include "support/LedgerRows.h"
#include "support/ScopedMount.h"
#include "users/LogServer.h"
#include "widgets/SkinLayout.h"

#include <QPushButton>
#include <QRegularExpression>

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
// with a cause; every row names a file that is there; no stop row names no file.
::testing::AssertionResult LedgerHolds(const QStringList& rows, const QStringList& folders) {
  std::map<QString, int> starts, stops;
  auto failure = ::testing::AssertionFailure();
  bool failed = false;
  for (const QString& row : rows) {
    const bool start = row.startsWith(Op(60101) + ' ') || row.startsWith(Op(60104) + ' ');
    const bool stop = row.startsWith(Op(60113) + ' ') || row.startsWith(Op(60114) + ' ');
    if (!start && !stop)
      continue;
    const QString file = FileOf(row);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
      failure << "a row naming no file there: " << row.toStdString() << '\n';
      failed = true;
      continue;
    }
    if (stop && !row.endsWith(u')')) {
      failure << "a stop without its cause: " << row.toStdString() << '\n';
      failed = true;
    }
    ++(start ? starts : stops)[file];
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

  CIDevice* yard_ = nullptr;
};

} // namespace

TEST_F(RecordingLedgerTest, EveryFileClosedAtOnceHasItsRowAndEveryCauseOneNotice) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  yard_ = YardDevice();
  ASSERT_TRUE(yard_);
  ASSERT_TRUE(WaitUntil([&] { return yard_->GetLoginHandle() != 0; }, kWaitMs));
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
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Window(i)->OpenChannel(channels[size_t(i)]));
    ASSERT_TRUE(WaitUntil(
        [&] {
          CIDevice* parent = channels[size_t(i)]->GetParentDevice();
          const long number = long(channels[size_t(i)]->GetChannelNumber());
          return parent->IsPlaying(number) == 1 && parent->GetConnectState(number) == CONNECT_OK;
        },
        kWaitMs))
        << i;
    LiveViewContext().SetLocalRecording(channels[size_t(i)], 1);
  }
  ASSERT_TRUE(AllRecord());
  ASSERT_TRUE(WaitUntil([&] { return RecordFilesBelow(first).size() == 4; }, kWaitMs));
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
    const qsizetype rows = ledger.rows.size(), notices = ledger.notices.size();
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
