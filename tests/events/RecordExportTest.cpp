// Exports of local recordings are whole at any length and count what they wrote, carry the
// frames' own size, and leave nothing behind when they fail; a FIFO in a recording's place is
// refused at once.
#include "events/RecordExport.h"
#include "AviTestSupport.h"
#include "adapters/RecordFile.h"
#include "foundation/LanTable.h"
#include "support/ScopedMount.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecordExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
      GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
    ASSERT_TRUE(CLanTable::Global().Load("LanTable-en.xml")); // the notes are the operator's
  }
  // A recording of frames padded to bytes each, started at second s of the day.
  RecordingItem Recording(int s, int frames, int width, int height, int bytes = 0) {
    const QDateTime start(QDate(2026, 1, 5), QTime(10, 0).addSecs(s));
    const QString path = dir.filePath(QString("rec%1.asf").arg(s));
    RecordFile file;
    QString error;
    EXPECT_TRUE(file.Open(path, &error)) << error.toStdString();
    for (int i = 0; i < frames; ++i)
      EXPECT_TRUE(
          file.WriteVideo(PaddedJpeg(width, height, s + i, bytes), i % 10 == 0, width, height, 10));
    file.Close();
    return {path, "Gatehouse", 1, 1, start, QFileInfo(path).size()};
  }
  QTemporaryDir dir;
};

qint64 ProbedFrames(const QString& avi) {
  const QString out = Probe(avi, "stream=nb_read_frames");
  return out.startsWith("nb_read_frames=") ? out.mid(15).trimmed().toLongLong() : -1;
}

} // namespace

// An export far past the size of an AVI part (parts of 256 KiB here, of 1 GiB in use) is one
// file that ffprobe reads whole: its frame count is the one the export reports.
TEST_F(RecordExportTest, AnExportOfManyPartsCountsWhatItWrote) {
  const std::vector<RecordingItem> files = {Recording(0, 40, 176, 144, 30000),
                                            Recording(60, 40, 176, 144, 30000)};
  const QString target = dir.filePath("long.avi");
  QString note;
  const qint64 frames = ExportRecordingsToAvi(files, {}, {}, target, &note, nullptr, 256 * 1024);
  EXPECT_EQ(frames, 80) << note.toStdString();
  EXPECT_GE(Read(target).count("AVIX"), 8);
  EXPECT_EQ(ProbedFrames(target), frames);
}

// Frames over the converter's first buffer (260 KB) and far over it (1.4 MB) are exported whole,
// and the AVI says the frames' size, not the resolution code's.
TEST_F(RecordExportTest, LargeFramesAreExportedWholeAtTheirSize) {
  struct Case {
    int frames, width, height, bytes;
  } cases[] = {{50, 704, 576, 260 * 1000}, {6, 1920, 1080, 1400 * 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const RecordingItem file = Recording(c.bytes % 3600, c.frames, c.width, c.height, c.bytes);
    const QString target = dir.filePath(QString("large%1.avi").arg(c.bytes));
    QString note;
    EXPECT_EQ(ExportRecordingsToAvi({file}, {}, {}, target, &note), c.frames) << note.toStdString();
    EXPECT_EQ(Probe(target, "stream=codec_type,width,height,nb_read_frames"),
              QString("codec_type=video\nwidth=%1\nheight=%2\nnb_read_frames=%3\n")
                  .arg(c.width)
                  .arg(c.height)
                  .arg(c.frames));
  }
}

// A disk that fills up fails the export and the note names the full disk; neither the target nor
// a part of it is left, and a file of the target's name that was there stays as it was.
TEST_F(RecordExportTest, AFailedExportLeavesNothing) {
  const RecordingItem file = Recording(0, 40, 176, 144, 60000);
  const QString full = dir.filePath("full");
  ScopedMount disk(ScopedMount::Tmpfs, full, 1 << 20);
  if (!disk.ok())
    GTEST_SKIP() << "no tmpfs can be mounted here";
  QFile kept(full + "/keep.avi");
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write("kept");
  kept.close();
  for (const QString& name : {QString("new.avi"), QString("keep.avi")}) {
    SCOPED_TRACE(name.toStdString());
    QString note;
    EXPECT_EQ(ExportRecordingsToAvi({file}, {}, {}, full + '/' + name, &note), -1);
    EXPECT_EQ(note.toStdString(),
              (full + '/' + name + ": cannot be written (the disk is full)").toStdString());
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"keep.avi"});
    EXPECT_EQ(Read(full + "/keep.avi"), "kept");
  }
}

// A recording still being written ends in a chunk cut by the file's end: its export takes the
// frames written so far and names it as still recorded, never as damaged. The same cut in a file
// no recorder holds is damage.
TEST_F(RecordExportTest, AGrowingRecordingExportsWhatIsWrittenAndIsNotDamaged) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held by a recorder" : "closed");
    const int s = held ? 0 : 60;
    const QString path = dir.filePath(QString("growing%1.asf").arg(s));
    auto writer = std::make_unique<RecordFile>();
    QString error;
    ASSERT_TRUE(writer->Open(path, &error)) << error.toStdString();
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(writer->WriteVideo(PaddedJpeg(176, 144, i, 0), i % 10 == 0, 176, 144, 10));
    // The next frame's write has begun: its chunk is only partly there.
    QFile tail(path);
    ASSERT_TRUE(tail.open(QIODevice::Append));
    tail.write(RecordFile::VideoChunk(PaddedJpeg(176, 144, 20, 0), false).left(100));
    tail.close();
    if (!held)
      writer.reset();
    const RecordingItem file{path,
                             "Gatehouse",
                             1,
                             1,
                             QDateTime(QDate(2026, 1, 5), QTime(10, 0).addSecs(s)),
                             QFileInfo(path).size()};
    const QString target = dir.filePath(QString("growing%1.avi").arg(s));
    QString note;
    QStringList recording;
    EXPECT_EQ(ExportRecordingsToAvi({file}, {}, {}, target, &note, &recording), 20);
    EXPECT_EQ(ProbedFrames(target), 20);
    if (held) {
      EXPECT_EQ(note.toStdString(), "");
      EXPECT_EQ(recording.join(";").toStdString(), (path + " (10:00:01)").toStdString());
    } else {
      EXPECT_TRUE(note.contains("chunk longer than the file")) << note.toStdString();
      EXPECT_TRUE(recording.isEmpty());
    }
  }
}

// A FIFO put where a recording was is not opened for reading: the export says so at once, and the
// next export runs.
TEST_F(RecordExportTest, AFifoInARecordingsPlaceIsRefusedAtOnce) {
  RecordingItem fifo = Recording(0, 5, 176, 144);
  ASSERT_TRUE(QFile::remove(fifo.path));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo.path).constData(), 0600), 0);
  QString note;
  auto exporting = std::async(std::launch::async, [&] {
    return ExportRecordingsToAvi({fifo}, {}, {}, dir.filePath("fifo.avi"), &note);
  });
  const bool answered = WaitUntil(
      [&] { return exporting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      5000);
  if (!answered) { // a writer sets the blocked export free
    const int fd = ::open(QFile::encodeName(fifo.path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }
  ASSERT_TRUE(answered) << "the export waited on the FIFO";
  EXPECT_EQ(exporting.get(), -1);
  EXPECT_TRUE(note.contains("not a regular file")) << note.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("fifo.avi")));
  const RecordingItem next = Recording(60, 5, 176, 144);
  EXPECT_EQ(ExportRecordingsToAvi({next}, {}, {}, dir.filePath("next.avi"), &note), 5);
}
