// The playback page over real recordings of a simulated device: it lists them for the user who
// may see them, plays them at their own pace off the UI thread with every control, plays a file
// being recorded as it grows, and a damaged one up to the damage.
#include "PlaybackPanelFixture.h"
#include "support/Invariants.h"

#include <QElapsedTimer>
#include <QSlider>

namespace {

// Frame marks of two pictures: which frames of the recording they are.
std::uint32_t MarkOfFrame(const QString& file, int index) {
  const std::vector<Mark> marks = MarksOf(file);
  return index < int(marks.size()) ? marks[size_t(index)].frame : 0;
}

TEST_F(PlaybackPanelTest, ARecordingIsListedAndPlaysAtItsPaceWithEveryControl) {
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording, 30));
  const int frames = int(MarksOf(recording).size());
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  CPlayBackOcx& panel = Panel();
  ASSERT_EQ(panel.Items().size(), 1u);
  EXPECT_EQ(panel.Items()[0].path, recording);
  EXPECT_EQ(panel.RowText(0, 0), "Gatehouse");
  EXPECT_EQ(panel.RowText(0, 1), "4");
  EXPECT_EQ(panel.RowText(0, 2), "2026-01-05 23:57:00");

  ClickRow(0);
  // The first frame may show before the player tells that it paused on it.
  ASSERT_TRUE(WaitUntil(
      [&] { return panel.ShownFrame() == 0 && StateIs(RecordPlayer::State::Paused); }, kWaitMs));
  EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(recording, 0));
  EXPECT_EQ(panel.TimeLabel()->text(), "23:57:00.000");
  // The painted area shows the picture (not black) in its middle.
  const QImage painted = panel.VideoArea()->grab().toImage();
  const QPoint middle = panel.VideoArea()->PictureRect().center();
  EXPECT_NE(painted.pixelColor(middle), QColor(Qt::black));

  // Play runs to the end at the file's rate (10 a second), never faster.
  QElapsedTimer played;
  played.start();
  Click(panel.PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Ended); }, kWaitMs));
  EXPECT_GE(played.elapsed(), (frames - 1) * 100 * 8 / 10);
  EXPECT_EQ(panel.ShownFrame(), frames - 1);
  EXPECT_EQ(panel.Slider()->value(), frames - 1);
  EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(recording, frames - 1));
  EXPECT_NE(panel.VideoArea()->Picture(), FrameOf(recording, 0)) << "two moments differ";
  EXPECT_EQ(panel.TimeLabel()->text(),
            QTime(23, 57).addMSecs((frames - 1) * 100).toString("HH:mm:ss.zzz"));

  // Single steps back and on, and the slider's keys.
  Click(panel.BackButton());
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == frames - 2; }, kWaitMs));
  EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(recording, frames - 2));
  Click(panel.ForwardButton());
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == frames - 1; }, kWaitMs));
  panel.Slider()->setFocus();
  QTest::keyClick(panel.Slider(), Qt::Key_Home);
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == 0; }, kWaitMs));
  QTest::keyClick(panel.Slider(), Qt::Key_PageUp);
  const int page = panel.Slider()->pageStep();
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == std::min(page, frames - 1); }, kWaitMs));
  EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(recording, int(panel.ShownFrame())));

  // Pause holds the frame; stop clears the picture and the next play starts at the beginning.
  Click(panel.PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() > page + 2; }, kWaitMs));
  Click(panel.PauseButton());
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Paused); }, kWaitMs));
  const qint64 held = panel.ShownFrame();
  WaitUntil([] { return false; }, 400);
  EXPECT_EQ(panel.ShownFrame(), held);
  Click(panel.StopButton());
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Stopped); }, kWaitMs));
  EXPECT_TRUE(panel.VideoArea()->Picture().isNull());
  EXPECT_TRUE(panel.TimeLabel()->text().isEmpty());
  Click(panel.ForwardButton());
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == 0; }, kWaitMs));

  // Leaving the page stops the play (the control's member 13).
  Click(panel.PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Playing); }, kWaitMs));
  app.frame->ChildView()->BottomTool().Button(TDlgBottomTool::IDC_LIVE).click();
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Stopped); }, kWaitMs));
  EXPECT_FALSE(panel.isVisible());
  EXPECT_NE(MarkOfFrame(recording, 0), MarkOfFrame(recording, frames - 1));
}

// A file whose tail was cut off and one broken in its middle play up to the damage and say so.
TEST_F(PlaybackPanelTest, ADamagedRecordingPlaysUpToTheDamageAndSaysSo) {
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording, 20));
  const int frames = int(MarksOf(recording).size());
  QFile source(recording);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  // Where each chunk starts.
  std::vector<qint64> chunks;
  {
    RecordFileReader reader;
    QString error;
    bool key = false;
    ASSERT_TRUE(reader.Open(recording, &error));
    for (qint64 at = reader.Position(); reader.Next(nullptr, &key, &error); at = reader.Position())
      chunks.push_back(at);
  }
  ASSERT_EQ(int(chunks.size()), frames);
  const QString day = QFileInfo(recording).path() + '/';
  QByteArray broken = bytes;
  broken.replace(int(chunks[7]) + 1, 7, "garbage");
  struct Case {
    const char* name;
    QByteArray bytes;
    int playable;
  } cases[] = {
      {"23_58_00.asf", bytes.left(chunks[frames - 1] + 30), frames - 1}, // cut inside the last
      {"23_58_30.asf", broken, 7},
  };
  for (const Case& c : cases) {
    QFile file(day + c.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    NotePlantedRecordFile(file.fileName());
  }
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  CPlayBackOcx& panel = Panel();
  ASSERT_EQ(panel.Items().size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = std::find_if(panel.Items().begin(), panel.Items().end(),
                                  [&](const RecordingItem& i) { return i.path.endsWith(c.name); });
    ASSERT_NE(row, panel.Items().end());
    ClickRow(int(row - panel.Items().begin()));
    ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == 0; }, kWaitMs));
    EXPECT_EQ(panel.KnownFrames(), c.playable);
    Click(panel.PlayButton());
    ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Damaged); }, kWaitMs));
    EXPECT_EQ(panel.ShownFrame(), c.playable - 1);
    EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(recording, c.playable - 1));
    EXPECT_TRUE(panel.StatusLabel()->text().startsWith(GetLanText(12715).section("%1", 0, 0)))
        << panel.StatusLabel()->text().toStdString();
  }
}

// A file still being recorded plays on past what it held when it was opened, to its end.
TEST_F(PlaybackPanelTest, AFileBeingRecordedPlaysOnAsItGrows) {
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(3);
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(4); }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 5));
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  CPlayBackOcx& panel = Panel();
  ASSERT_EQ(panel.Items().size(), 1u);
  ClickRow(0);
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() == 0; }, kWaitMs));
  const qint64 atOpening = panel.KnownFrames();
  Click(panel.PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return panel.ShownFrame() >= atOpening + 10; }, kWaitMs));
  EXPECT_TRUE(StateIs(RecordPlayer::State::Playing));
  LiveViewContext().SetLocalRecording(channel, 0);
  ASSERT_TRUE(WaitUntil([&] { return StateIs(RecordPlayer::State::Ended); }, kWaitMs));
  const QString file = panel.Items()[0].path;
  const int recorded = int(MarksOf(file).size());
  EXPECT_EQ(panel.ShownFrame(), recorded - 1);
  EXPECT_EQ(panel.VideoArea()->Picture(), FrameOf(file, recorded - 1));
}

// An administrator sees every device's recordings; anyone else only the assigned devices'.
TEST_F(PlaybackPanelTest, OnlyTheAssignedDevicesRecordingsAreListed) {
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording, 5));
  const int user = UseUser(0);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_TRUE(Panel().Items().empty());
  EXPECT_EQ(Panel().DeviceBox()->count(), 1) << "only the choice of all devices";
  // Another device assigned: still nothing. The test plants that assignment of a device that is
  // not there.
  ExpectKnownFault(Invariant::DatabaseIntegrity, "an assignment the test plants",
                   "DeviceAssignInfo .* refers to");
  ExecuteSql("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,0)",
             {user, DEVTYPE_VORN, int(device_->GetDevID()) + 100});
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_TRUE(Panel().Items().empty());
  ExecuteSql("insert into DeviceAssignInfo(UserID,DevType,DevID,ParentID) values(?,?,?,0)",
             {user, DEVTYPE_VORN, int(device_->GetDevID())});
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_EQ(Panel().Items().size(), 1u);
  EXPECT_EQ(Panel().Items()[0].path, recording);
  EXPECT_EQ(Panel().DeviceBox()->count(), 2);
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  EXPECT_EQ(Panel().Items().size(), 1u);
}

} // namespace
