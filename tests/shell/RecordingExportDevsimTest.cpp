// A recording exported as Motion-JPEG is what a player opens, checked by ffprobe. Apart from the
// concurrency tests: the thread sanitizer cannot follow a threaded process that starts a program.
#include "PlaybackPanelFixture.h"
#include "events/StreamToAviConverter.h"

#include <QSpinBox>
#include <QTimeEdit>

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
// Motion-JPEG video with every frame of the recording at the device's rate, and the PCM audio
// stream beside it.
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
                        "stream=codec_type,codec_name,r_frame_rate,nb_read_frames,sample_rate",
                        "-of", "default=noprint_wrappers=1", avi});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  const QStringList streams = out.split("codec_name=", Qt::SkipEmptyParts);
  ASSERT_EQ(streams.size(), 2) << out.toStdString();
  EXPECT_TRUE(streams[0].startsWith("mjpeg")) << out.toStdString();
  EXPECT_TRUE(streams[0].contains("r_frame_rate=10/1")) << out.toStdString();
  EXPECT_TRUE(streams[0].contains(QString("nb_read_frames=%1").arg(frames))) << out.toStdString();
  EXPECT_TRUE(streams[1].startsWith("pcm_s16le")) << out.toStdString();
  EXPECT_TRUE(streams[1].contains("codec_type=audio") && streams[1].contains("sample_rate=8000"));
}
