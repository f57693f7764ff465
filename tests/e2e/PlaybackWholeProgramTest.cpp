// The running program under an X server of its own: an alarm records a simulated channel, the
// playback page lists the file, plays it (the pictures of two moments are the recorded frames
// and differ) and exports it to an AVI that ffprobe reads with every recorded frame.
#include "AutoLoginHome.h"
#include "DemoSimulator.h"
#include "ProgramRun.h"
#include "XServer.h"

#include "adapters/RecordFile.h"
#include "events/PlayBackOcx.h"
#include "shell/DemoDevices.h"
#include "support/FilesBelow.h"
#include "support/Invariants.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

constexpr int kPanelTop = 73; // the playback page below the title and tab bars

QPoint OnScreen(QPoint inPanel) { return inPanel + QPoint(0, kPanelTop); }
QSize PanelSize() { return {kScreenWidth, kScreenHeight - kPanelTop}; }

std::vector<QByteArray> FramesOf(const QString& file) {
  std::vector<QByteArray> frames;
  RecordFileReader reader;
  QString error;
  QByteArray payload;
  bool key = false;
  if (reader.Open(file, &error))
    while (reader.Next(&payload, &key, &error))
      frames.push_back(payload);
  return frames;
}

// The video area as the panel paints the frame: scaled into the area, aspect kept, on black.
QImage Painted(const QByteArray& jpeg, QSize area) {
  const QImage frame = QImage::fromData(jpeg, "JPEG");
  QImage out(area, QImage::Format_RGB32);
  out.fill(Qt::black);
  const QSize size = frame.size().scaled(area, Qt::KeepAspectRatio);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(
      QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size),
      frame);
  return out;
}

// Mean difference of the colour channels of two pictures of one size, 0 to 255.
double Difference(const QImage& a, const QImage& b) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
      n += 3;
    }
  return n ? sum / n : 255;
}

} // namespace

TEST(PlaybackWholeProgram, ARecordingIsListedPlayedAndExported) {
  const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
  if (ffprobe.isEmpty())
    GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  const quint16 control = FreePort();
  ASSERT_NE(control, 0);
  DemoSimulator sim(control);
  ASSERT_TRUE(sim.Serving()) << sim.Output().toStdString();
  TempHome home;
  ASSERT_TRUE(SeedArmedHome(home, sim.Address(0), sim.DataPort(), 4, false));
  XServer x(kScreenWidth, kScreenHeight);
  ProgramRun run(home, x.Display());
  ASSERT_TRUE(run.Reached("Start-up: complete")) << run.Trace().toStdString();
  ASSERT_TRUE(run.Reached("Door linked")) << run.Trace().toStdString();
  sim.Send(QString("alarm %1 1 motion").arg(sim.Address(0)));
  ASSERT_TRUE(run.Reached("StartAlarmRecord:")) << run.Trace().toStdString();
  // The alarm recording of 4 s ends: its file stops growing.
  QString recording;
  qint64 last = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList files = FilesBelow(home.dir(), "*.asf");
        if (files.isEmpty())
          return false;
        recording = files.first();
        const qint64 size = QFileInfo(recording).size();
        const bool still = size > 0 && size == last;
        last = size;
        WaitUntil([] { return false; }, 1500);
        return still;
      },
      40000));
  const std::vector<QByteArray> frames = FramesOf(recording);
  ASSERT_GE(frames.size(), 10u);

  // The playback tab, the alarm recordings, the search: one file listed.
  ASSERT_TRUE(x.Click(313, 55));
  const QRect kindField(PlaybackLayout::kFieldLeft,
                        PlaybackLayout::kMargin + 2 * PlaybackLayout::kRowStep,
                        PlaybackLayout::kFieldWidth, PlaybackLayout::kRowHeight);
  ASSERT_TRUE(run.Reached("CPlayBackOcx: 0 recordings listed")) << run.Trace().toStdString();
  // The kind's list may open after the keys meant for it on a busy machine, and then takes the
  // search click to close: Home makes each try choose the same kind, open or not.
  const QPoint search = OnScreen(PlaybackLayout::SearchButton().center());
  bool listed = false;
  for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
    ASSERT_TRUE(x.Click(OnScreen(kindField.center()).x(), OnScreen(kindField.center()).y()));
    WaitUntil([] { return false; }, 500);
    ASSERT_TRUE(x.Key("Home"));
    ASSERT_TRUE(x.Key("Down"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(x.Click(search.x(), search.y()));
    listed = run.Reached("CPlayBackOcx: 1 recordings listed", 10000);
  }
  ASSERT_TRUE(listed) << run.Trace().toStdString();

  // The first row opens the file at its first frame; play runs it to its end.
  ASSERT_TRUE(x.Click(100, OnScreen({0, PlaybackLayout::kListTop + 26}).y()));
  ASSERT_TRUE(run.Reached("CPlayBackOcx: paused at frame 0")) << run.Trace().toStdString();
  const QRect video = PlaybackLayout::VideoArea(PanelSize()).translated(0, kPanelTop);
  WaitUntil([] { return false; }, 500); // the picture painted
  const QImage first = x.Screenshot().copy(video);
  const QPoint play = OnScreen(PlaybackLayout::ControlCentre(PanelSize(), 0));
  ASSERT_TRUE(x.Click(play.x(), play.y()));
  const QString ended = QString("CPlayBackOcx: ended at frame %1").arg(frames.size() - 1);
  ASSERT_TRUE(run.Reached(ended)) << run.Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  const QImage end = x.Screenshot().copy(video);
  EXPECT_TRUE(first.save(QDir::current().absoluteFilePath("playback_first.png")));
  EXPECT_TRUE(x.Screenshot().save(QDir::current().absoluteFilePath("playback_page.png")));
  const QImage expectedFirst = Painted(frames.front(), video.size());
  const QImage expectedEnd = Painted(frames.back(), video.size());
  // Each moment shows its own recorded frame: near it, farther from the other one's.
  EXPECT_LT(Difference(first, expectedFirst), 1.0);
  EXPECT_LT(Difference(end, expectedEnd), 1.0);
  EXPECT_LT(Difference(first, expectedFirst), Difference(first, expectedEnd));
  EXPECT_LT(Difference(end, expectedEnd), Difference(end, expectedFirst));
  // How far apart the frames lie depends on how long the alarm recorded.
  const double recorded = Difference(expectedFirst, expectedEnd);
  EXPECT_GT(Difference(first, end), recorded / 2) << "the two moments differ as their frames do";

  // Export of the chosen file.
  const QPoint exportFile(PlaybackLayout::kMargin + 40,
                          OnScreen({0, PanelSize().height() - PlaybackLayout::kMargin - 13}).y());
  ASSERT_TRUE(x.Click(exportFile.x(), exportFile.y()));
  // The save dialog proposes the export folder and the file's name; Return takes them.
  ASSERT_TRUE(x.Focus("Export file")) << run.Trace().toStdString();
  WaitUntil([] { return false; }, 500);
  ASSERT_TRUE(x.Key("Return"));
  ASSERT_TRUE(run.Reached("CPlayBackOcx: exported")) << run.Trace().toStdString();
  const QRegularExpressionMatch exported =
      QRegularExpression("CPlayBackOcx: exported (\\d+) frames to (\\S+\\.avi)").match(run.Trace());
  ASSERT_TRUE(exported.hasMatch()) << run.Trace().toStdString();
  EXPECT_EQ(exported.captured(1).toInt(), int(frames.size()));
  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "format=format_name:stream=codec_name,nb_read_frames", "-of",
                        "default=noprint_wrappers=1", exported.captured(2)});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(out.contains("format_name=avi")) << out.toStdString();
  EXPECT_TRUE(out.contains("codec_name=mjpeg")) << out.toStdString();
  EXPECT_TRUE(out.contains(QString("nb_read_frames=%1\n").arg(frames.size()))) << out.toStdString();
}
