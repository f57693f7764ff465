// A recording exported as Motion-JPEG is what a player opens, checked by ffprobe. Apart from the
// concurrency tests: the thread sanitizer cannot follow a threaded process that starts a program.
#include "PlaybackPanelFixture.h"
#include "events/StreamToAviConverter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>

namespace {

class RecordingExportTest : public PlaybackPanelTest {};

// What ffprobe reads of a file: its container and, for each stream, the codec and the frames it
// counted.
QString Probe(const QString& ffprobe, const QString& file) {
  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-count_frames", "-show_entries",
                        "format=format_name:stream=codec_type,codec_name,nb_read_frames", "-of",
                        "default=noprint_wrappers=1", file});
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
    return "ffprobe failed: " + QString::fromUtf8(probe.readAllStandardError());
  return QString::fromUtf8(probe.readAllStandardOutput());
}

} // namespace

// The playback page exports the chosen file, and a time range of its channel across the cut
// files, to AVI files that ffprobe reads as Motion-JPEG with every frame of the file or range.
TEST_F(RecordingExportTest, ThePlaybackPageExportsAFileAndATimeRangeAcrossCutFiles) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  QString first, second;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&first, 20));
  clock->Advance(10000);
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&second, 20));
  ASSERT_NE(first, second);
  const int firstFrames = int(MarksOf(first).size());
  const int secondFrames = int(MarksOf(second).size());
  UseUser(kUserLevelAdministrator);
  Panel().ChannelBox()->setValue(4); // the schedule records channel 1 meanwhile
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  CPlayBackOcx& panel = Panel();
  panel.SetExportChooser(
      [](QWidget*, const QString&, const QString& proposed) { return proposed; });
  ASSERT_EQ(panel.Items().size(), 2u) << RecordFilesBelow(folder).join(' ').toStdString();
  EXPECT_EQ(panel.Items()[0].path, second) << "newest first";

  auto exported = [&](QPushButton* button) {
    const QString before = panel.LastExport();
    QFile::remove(before);
    Click(button);
    EXPECT_TRUE(
        WaitUntil([&] { return !panel.IsExporting() && panel.LastExport() != before; }, kWaitMs))
        << panel.StatusLabel()->text().toStdString();
    return panel.LastExport();
  };
  struct Case {
    const char* what;
    int row;
    QPushButton* button;
    QTime from;
    int frames;
  } cases[] = {
      {"the older file", 1, panel.ExportFileButton(), QTime(0, 0), firstFrames},
      {"the whole day", 0, panel.ExportRangeButton(), QTime(0, 0), firstFrames + secondFrames},
      {"from the second file's start", 0, panel.ExportRangeButton(), QTime(23, 57, 10),
       secondFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickRow(c.row);
    panel.FromEdit()->setTime(c.from);
    const QString avi = exported(c.button);
    ASSERT_TRUE(avi.startsWith(panel.ExportFolder())) << avi.toStdString();
    const QString out = Probe(ffprobe, avi);
    EXPECT_TRUE(out.contains("format_name=avi")) << out.toStdString();
    EXPECT_TRUE(out.contains("codec_name=mjpeg")) << out.toStdString();
    EXPECT_TRUE(out.contains(QString("nb_read_frames=%1\n").arg(c.frames))) << out.toStdString();
  }
}

// The save dialog proposes the export folder and the file's name; the operator's choice of
// another folder and name is where the export goes, and the next export proposes that folder. A
// cancel exports nothing.
TEST_F(RecordingExportTest, TheOperatorChoosesWhereAnExportGoes) {
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording));
  UseUser(kUserLevelAdministrator);
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  CPlayBackOcx& panel = Panel();
  ASSERT_FALSE(panel.Items().empty());
  ClickRow(0);
  const QString elsewhere = home.path("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));

  QStringList proposed;
  // Answers the dialog once it shows: a file name typed, or a cancel.
  const auto answer = [&](const QString& typed) {
    QTimer::singleShot(0, [&, typed] {
      QFileDialog* dialog = ShownWindow<QFileDialog>();
      ASSERT_TRUE(dialog);
      proposed << dialog->directory().absolutePath() + u'/' +
                      dialog->selectedFiles().value(0).section('/', -1);
      if (typed.isEmpty()) {
        dialog->reject();
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_TRUE(name);
      name->setText(typed);
      QTest::keyClick(name, Qt::Key_Return);
    });
  };

  answer("");
  Click(panel.ExportFileButton());
  EXPECT_FALSE(panel.IsExporting());
  EXPECT_EQ(panel.LastExport(), "") << "a cancel exports nothing";
  ASSERT_EQ(proposed.size(), 1);
  EXPECT_EQ(proposed[0].section('/', 0, -2), QDir(panel.ExportFolder()).absolutePath());
  EXPECT_TRUE(proposed[0].endsWith(".avi")) << proposed[0].toStdString();

  answer(elsewhere + "/clip");
  Click(panel.ExportFileButton());
  ASSERT_TRUE(
      WaitUntil([&] { return !panel.IsExporting() && !panel.LastExport().isEmpty(); }, kWaitMs));
  EXPECT_EQ(panel.LastExport(), elsewhere + "/clip.avi");
  EXPECT_GT(QFileInfo(elsewhere + "/clip.avi").size(), 0);

  answer("");
  Click(panel.ExportRangeButton());
  ASSERT_EQ(proposed.size(), 3);
  EXPECT_EQ(proposed[2].section('/', 0, -2), elsewhere) << "the folder of the last export";
}

// A recording exported as Motion-JPEG is what a player opens: ffprobe counts the frames the
// recording holds, at the device's frame rate.
TEST_F(RecordingExportTest, AnExportedRecordingOpensInAnOrdinaryPlayer) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording));
  RecordFileReader reader;
  QString error;
  ASSERT_TRUE(reader.Open(recording, &error)) << error.toStdString();
  EXPECT_EQ(reader.FrameRate(), 10);
  const QString exported = home.path("export.mjpeg");
  const qint64 frames = ExportMotionJpeg(recording, exported, &error);
  ASSERT_GE(frames, 20) << error.toStdString();

  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-f", "mjpeg", "-framerate", "10", "-count_frames",
                        "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,nb_read_frames:frame=pts_time", "-of",
                        "default=noprint_wrappers=1", exported});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("codec_name=mjpeg")) << out.toStdString();
  EXPECT_TRUE(out.contains("width=176")) << out.toStdString();
  EXPECT_TRUE(out.contains("height=144")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString("nb_read_frames=%1").arg(frames))) << out.toStdString();
  // The duration a player shows: the last frame's time plus one frame, at 10 a second.
  double lastPts = -1;
  for (const QString& line : out.split('\n'))
    if (line.startsWith("pts_time="))
      lastPts = line.mid(9).toDouble();
  EXPECT_NEAR(lastPts + 0.1, double(frames) / 10.0, 0.001);
}

// A recording converted to AVI, fed to the converter in pieces as a stream arrives: ffprobe reads
// Motion-JPEG video with every frame of the recording at the device's rate and size; a recording
// without sound gives no sound stream.
TEST_F(RecordingExportTest, ARecordingConvertedToAviOpensInAnOrdinaryPlayer) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  QString recording;
  ASSERT_NO_FATAL_FAILURE(RecordOneFile(&recording));
  RecordFileReader reader;
  QString error;
  ASSERT_TRUE(reader.Open(recording, &error)) << error.toStdString();
  int frames = 0;
  QByteArray frame;
  bool key = false;
  while (reader.Next(&frame, &key, &error))
    ++frames;
  ASSERT_GE(frames, 20) << error.toStdString();

  QFile file(recording);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString avi = home.path("recording.avi");
  {
    StreamToAviConverter converter(avi, 0);
    while (!file.atEnd()) {
      const QByteArray piece = file.read(4096);
      converter.Feed(int(piece.size()), piece.data());
    }
    EXPECT_EQ(converter.VideoFrames(), frames);
  }
  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-count_frames", "-show_entries",
                        "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames",
                        "-of", "default=noprint_wrappers=1", avi});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  const QStringList streams = out.split("codec_name=", Qt::SkipEmptyParts);
  ASSERT_EQ(streams.size(), 1) << out.toStdString();
  EXPECT_TRUE(streams[0].startsWith("mjpeg")) << out.toStdString();
  EXPECT_TRUE(streams[0].contains("r_frame_rate=10/1")) << out.toStdString();
  EXPECT_TRUE(streams[0].contains(QString("nb_read_frames=%1").arg(frames))) << out.toStdString();
  const QImage first = FrameOf(recording, 0);
  EXPECT_TRUE(
      streams[0].contains(QString("width=%1\nheight=%2").arg(first.width()).arg(first.height())))
      << out.toStdString();
}

namespace {

// Channel 1 records 02:00 to 02:15 every day, and the fake clock stands in Berlin just before the
// night in autumn when 03:00 summer time becomes 02:00 winter time.
class FallBackRecordingTest : public LocalRecordingTest {
protected:
  FallBackRecordingTest() {
    startAt = QDateTime(QDate(2026, 10, 25), QTime(1, 59, 58), QTimeZone("Europe/Berlin"));
    beforeDevices = [](qint64 dev) {
      QString quarter(96, '0');
      quarter[8] = '3'; // 02:00 to 02:15
      const qint64 schedule = ExecuteInsert(
          "insert into [TimeSchedule](Name,Sunday,Monday,Tuesday,Wednesday,Thursday,Friday,"
          "Saturday) values(?,?,?,?,?,?,?,?)",
          {QString("Quarter"), quarter, quarter, quarter, quarter, quarter, quarter, quarter});
      ExecuteSql("update ChannelMng set RecScheduleID=? where DevID=? and ChNo=1", {schedule, dev});
    };
  }

  // ffprobe's count of the frames of a recording exported as Motion-JPEG; -1 when it fails.
  qint64 ProbedFrames(const QString& ffprobe, const QString& recording) {
    const QString exported = home.path(QFileInfo(recording).completeBaseName() + ".mjpeg");
    QString error;
    if (ExportMotionJpeg(recording, exported, &error) <= 0)
      return -1;
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-f", "mjpeg", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames", "-of",
                          "default=noprint_wrappers=1:nokey=1", exported});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
      return -1;
    bool ok = false;
    const qint64 frames = probe.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? frames : -1;
  }
};

} // namespace

// The schedule starts the same local second twice that night: the second quarter hour goes to a
// file of its own beside the first, which keeps every frame it had.
TEST_F(FallBackRecordingTest, BothQuarterHoursOfTheFallBackNightAreKept) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  RECORD_CONFIG options = TDiskServer::Instance().GetRecordOptions();
  options.SwitchTime = 30;
  TDiskServer::Instance().OnRecordOptionsChanged(options, 0);
  CIDevice* channel = device_->GetSubChannel(0);
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return Sends(1); }, kWaitMs));

  clock->Advance(2000); // 02:00:00 summer time
  // The start may wait for the device's answer, which a loaded machine gives late.
  ASSERT_TRUE(WaitUntil([&] { return device_->IsRecording(1) == 1; }, kWaitMs));
  ASSERT_TRUE(NewestFileHolds(1, 10));
  clock->Advance(15 * 60 * 1000); // 02:15: the schedule stops
  ASSERT_EQ(device_->IsRecording(1), 0);
  const QString dir = folder + "TavmoFile/REAL/Normal/Gatehouse/2026_10_25/P_01/";
  const std::vector<Mark> first = MarksOf(dir + "02_00_00.asf");
  ASSERT_GE(first.size(), 10u);

  clock->Advance(45 * 60 * 1000); // 03:00 summer time is 02:00:00 winter time
  ASSERT_EQ(clock->now().time(), QTime(2, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return device_->IsRecording(1) == 1; }, kWaitMs));
  ASSERT_TRUE(NewestFileHolds(2, 10));
  clock->Advance(15 * 60 * 1000);
  ASSERT_EQ(device_->IsRecording(1), 0);

  EXPECT_EQ(RecordFilesBelow(folder), QStringList({dir + "02_00_00.asf", dir + "02_00_00_01.asf"}));
  const std::vector<Mark> kept = MarksOf(dir + "02_00_00.asf");
  ASSERT_EQ(kept.size(), first.size());
  EXPECT_EQ(kept.front().frame, first.front().frame);
  const std::vector<Mark> second = MarksOf(dir + "02_00_00_01.asf");
  ASSERT_FALSE(second.empty());
  EXPECT_GT(second.front().frame, kept.back().frame);
  EXPECT_EQ(ProbedFrames(ffprobe, dir + "02_00_00.asf"), qint64(kept.size()));
  EXPECT_EQ(ProbedFrames(ffprobe, dir + "02_00_00_01.asf"), qint64(second.size()));
}
