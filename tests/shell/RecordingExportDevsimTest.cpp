// A recording exported as Motion-JPEG is what a player opens, checked by ffprobe. Apart from the
// concurrency tests: the thread sanitizer cannot follow a threaded process that starts a program.
#include "LocalRecordingFixture.h"

// A recording exported as Motion-JPEG is what a player opens: ffprobe counts the frames the
// recording holds, at the device's frame rate.
TEST_F(LocalRecordingTest, AnExportedRecordingOpensInAnOrdinaryPlayer) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  ASSERT_TRUE(WaitUntil([&] { return Image() == kImageDeviceOnline; }, kWaitMs));
  UseRecordFolder();
  CIDevice* channel = device_->GetSubChannel(3); // not scheduled
  ASSERT_TRUE(Window(0)->OpenChannel(channel));
  ASSERT_TRUE(WaitUntil([&] { return device_->IsPlaying(4) == 1; }, kWaitMs));
  LiveViewContext().SetLocalRecording(channel, 1);
  ASSERT_TRUE(NewestFileHolds(1, 20));
  LiveViewContext().SetLocalRecording(channel, 0);

  const QString recording = RecordFilesBelow(folder).last();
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
