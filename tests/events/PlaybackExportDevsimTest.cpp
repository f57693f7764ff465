// Playback exports that ffprobe checks (apart from the concurrency tests: the thread sanitizer
// cannot follow a threaded process that starts a program): a recording still being written
// exports what is written so far, and a range across midnight takes the files of both days.
#include "PlaybackPageFixture.h"

#include <QTimeEdit>

// A recording still being written, its next frame's chunk only partly there: its export takes the
// frames written so far and says the recording goes on, without calling it damaged; it plays to
// its last frame and waits there for more, past the grace of a file merely written recently.
TEST_F(PlaybackPageTest, AGrowingRecordingExportsWhatIsWrittenAndSaysSo) {
  const QString path = ChannelFolder(kDayA, 5) + "08_00_00.asf";
  RecordFile writer;
  QString error;
  ASSERT_TRUE(writer.Open(path, &error)) << error.toStdString();
  NotePlantedRecordFile(path);
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(writer.WriteVideo(Jpeg(176, 144, i), i == 0, 176, 144, 10));
  QFile tail(path);
  ASSERT_TRUE(tail.open(QIODevice::Append));
  tail.write(RecordFile::VideoChunk(Jpeg(176, 144, 30), false).left(100));
  tail.close();
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 1u);
  const QString target = home.path("growing.avi");
  Panel().SetExportChooser([&](QWidget*, const QString&, const QString&) { return target; });
  ClickRow(0);
  Click(Panel().ExportFileButton());
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  EXPECT_EQ(Status().toStdString(), (GetLanText(12716).arg(30).arg(target) + "\n" +
                                     GetLanText(12723).arg(path + " (08:00:02)"))
                                        .toStdString());
  EXPECT_EQ(Probe(target, "stream=nb_read_frames"), "nb_read_frames=30\n");

  Click(Panel().PlayButton());
  ASSERT_TRUE(WaitUntil([&] { return Panel().ShownFrame() == 29; }, kWaitMs));
  QTest::qWait(2500); // longer than a file merely written recently is waited for
  EXPECT_TRUE(StateIs(RecordPlayer::State::Playing)) << Status().toStdString();
}

// A range from 23:58 to 00:02 runs into the next day: the search lists the files of both days in
// it, and its export holds every frame from 23:58 to 00:02, as ffprobe counts them. A range moved
// past midnight after a search of one day is not exported short: the page asks for a search.
TEST_F(PlaybackPageTest, ARangeAcrossMidnightListsAndExportsBothDays) {
  Write(kDayA, 5, QTime(23, 57), 100);     // ends before the range
  Write(kDayA, 5, QTime(23, 58), 100);     // 100 frames in the range
  Write(kDayA, 5, QTime(23, 59, 50), 100); // 100
  Write(kDayB, 5, QTime(0, 0), 100);       // 100
  Write(kDayB, 5, QTime(0, 1, 55), 100);   // 51: up to 00:02:00.0
  Write(kDayB, 5, QTime(0, 3), 10);        // after the range
  QStringList targets;
  ExportTo(&targets, "midnight");
  Panel().FromEdit()->setTime(QTime(23, 58));
  Panel().ToEdit()->setTime(QTime(23, 59, 59));
  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  ASSERT_EQ(Panel().Items().size(), 2u);
  ClickRow(0);
  Panel().ToEdit()->setTime(QTime(0, 2));
  Click(Panel().ExportRangeButton());
  EXPECT_FALSE(Panel().IsExporting());
  EXPECT_EQ(Status().toStdString(), GetLanText(12724).toStdString());

  SearchFor(kDayA, 5);
  ASSERT_TRUE(Listed());
  QStringList starts;
  for (const RecordingItem& item : Panel().Items())
    starts << item.start.toString("MM-dd HH:mm:ss");
  EXPECT_EQ(starts,
            (QStringList{"01-04 00:01:55", "01-04 00:00:00", "01-03 23:59:50", "01-03 23:58:00"}));
  ClickRow(3);
  Click(Panel().ExportRangeButton());
  ASSERT_TRUE(WaitUntil([&] { return !Panel().IsExporting(); }, kWaitMs));
  ASSERT_EQ(targets.size(), 1) << "the refused range asked for no file";
  EXPECT_EQ(Status().toStdString(), GetLanText(12716).arg(351).arg(targets[0]).toStdString());
  EXPECT_EQ(Probe(targets[0], "stream=nb_read_frames"), "nb_read_frames=351\n");
}
