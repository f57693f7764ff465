// Every road that replaces a file of the user's writes the new one beside it, through the one
// writer that counts what reached the disk, and renames it into place only when whole: on a full
// disk the old file stays byte for byte, the failure says why, and nothing is left beside it.
#include "adapters/RecordFile.h"
#include "events/RecordExport.h"
#include "foundation/AtomicWrite.h"
#include "foundation/LanTable.h"
#include "support/FileBytes.h"
#include "support/ScopedMount.h"
#include "users/ConfigArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A recording of frames of a few KB each, started at 10:00.
RecordingItem Recording(const QString& path, int frames) {
  QImage picture(320, 240, QImage::Format_RGB32);
  RecordFile file;
  QString error;
  EXPECT_TRUE(file.Open(path, &error)) << error.toStdString();
  for (int i = 0; i < frames; ++i) {
    picture.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    EXPECT_TRUE(file.WriteVideo(jpeg, i % 10 == 0, 320, 240, 10));
  }
  file.Close();
  return {
      path, "Gatehouse", 1, 1, QDateTime(QDate(2026, 1, 5), QTime(10, 0)), QFileInfo(path).size()};
}

QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(ReplaceFileRoads, AFullDiskKeepsTheOldFileAndSaysWhy) {
  CLanTable::Global().Load("LanTable-en.xml"); // the reasons are the operator's texts
  QTemporaryDir work;
  const RecordingItem recording = Recording(work.filePath("rec.asf"), 20);
  const QString configuration = work.filePath("SystempConfig");
  QDir().mkpath(configuration);
  {
    QFile database(configuration + "/SoftData.ini");
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    database.write(QByteArray(600 * 1024, 'd'));
  }
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString disk = work.filePath("disk");
  ScopedMount tmpfs(ScopedMount::Tmpfs, disk, 1 << 20);
  if (!tmpfs.ok())
    GTEST_SKIP() << "no tmpfs can be mounted here";

  const struct {
    const char* road;
    const char* name;
    std::function<bool(const QString& target, QString* why)> replace;
  } roads[] = {
      {"small settings file", "Systemcfg.xml",
       [](const QString& target, QString* why) {
         return WriteFileAtomically(target, "<Systemcfg/>", why);
       }},
      // A small picture's bytes meet the full disk only when its writer closes the file, which
      // QImage::save does not report.
      {"picture", "P_01.jpg",
       [&](const QString& target, QString* why) {
         return ReplaceFileWhole(
             target, [&](QIODevice& out, QString*) { return picture.save(&out, "JPG"); }, why);
       }},
      {"a writer that answers yes whatever happened", "notes.txt",
       [](const QString& target, QString* why) {
         return ReplaceFileWhole(
             target,
             [](QIODevice& out, QString*) {
               out.write("new notes");
               return true;
             },
             why);
       }},
      {"settings file", "Systemcfg.xml",
       [](const QString& target, QString* why) {
         return WriteFileAtomically(target, QByteArray(512 * 1024, 's'), why);
       }},
      {"configuration archive", "backup.conf",
       [&](const QString& target, QString* why) {
         return zipDir(configuration, target, why) != 0;
       }},
      {"AVI export", "clip.avi",
       [&](const QString& target, QString* why) {
         return ExportRecordingsToAvi({recording}, {}, {}, target, why) >= 0;
       }},
      {"Motion-JPEG export", "clip.mjpeg",
       [&](const QString& target, QString* why) {
         return ExportMotionJpeg(recording.path, target, why) >= 0;
       }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    const QString target = disk + '/' + r.name;
    const QByteArray old(40979, 'o');
    ASSERT_TRUE(WriteFileAtomically(target, old));
    FillDisk(disk);
    QString why;
    EXPECT_FALSE(r.replace(target, &why));
    if (QString(r.road).contains("export") || QString(r.road).contains("archive"))
      EXPECT_TRUE(why.contains("the disk is full"))
          << "the operator's words: " << why.toStdString();
    else
      EXPECT_TRUE(why.contains("disk is full") || why.contains("No space left"))
          << why.toStdString();
    EXPECT_EQ(FileBytes(target), old) << "the old file stays";
    QStringList whole{QString(r.name), "filler"};
    whole.sort();
    EXPECT_EQ(Entries(disk), whole) << "nothing beside it";
    QFile::remove(disk + "/filler");
    EXPECT_TRUE(r.replace(target, &why)) << "with room it works: " << why.toStdString();
    EXPECT_NE(FileBytes(target), old);
    EXPECT_EQ(Entries(disk), QStringList(QString(r.name)));
    QFile::remove(target);
  }
}
