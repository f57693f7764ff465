// Reading a recording back: frames in order, audio chunks skipped, and a broken or truncated file
// read up to the damage.
#include "adapters/RecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

QByteArray AudioChunk(int length) {
  QByteArray chunk(8 + length, 'a');
  chunk[0] = 0;
  chunk[1] = '5';
  chunk[2] = 'w';
  chunk[3] = 'b';
  chunk[4] = char(length & 0xFF);
  chunk[5] = char(length >> 8);
  chunk.append((8 - chunk.size() % 8) % 8, '\0');
  return chunk;
}

// Every frame of a file, and the reader's last error.
QList<QByteArray> ReadAll(const QString& path, QString* error) {
  RecordFileReader reader;
  QList<QByteArray> frames;
  if (!reader.Open(path, error))
    return frames;
  QByteArray frame;
  bool key = false;
  while (reader.Next(&frame, &key, error))
    frames << frame;
  return frames;
}

TEST(RecordFileTest, FramesComeBackInOrderPastAudioAndUpToDamage) {
  QTemporaryDir dir;
  const QByteArray good = RecordFile::Header(352, 288, 25) + RecordFile::VideoChunk("first", true) +
                          AudioChunk(13) + RecordFile::VideoChunk("second!", false);
  struct Case {
    const char* name;
    QByteArray bytes;
    QList<QByteArray> frames;
    bool broken;
  };
  const Case cases[] = {
      {"whole", good, {"first", "second!"}, false},
      {"truncated payload", good.left(good.size() - 10), {"first"}, true},
      {"garbage after", good + QByteArray(30, 'x'), {"first", "second!"}, true},
      {"huge length",
       RecordFile::Header(352, 288, 25) +
           RecordFile::VideoChunk("x", true).replace(8, 4, "\xff\xff\xff\x7f"),
       {},
       true},
      {"header only", RecordFile::Header(176, 144, 10), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    QString error;
    EXPECT_EQ(ReadAll(path, &error), c.frames);
    EXPECT_EQ(!error.isEmpty(), c.broken) << error.toStdString();
  }

  QString error;
  RecordFileReader reader;
  EXPECT_FALSE(reader.Open(dir.filePath("missing"), &error));
  QFile tiny(dir.filePath("tiny"));
  ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
  tiny.write("short");
  tiny.close();
  EXPECT_FALSE(reader.Open(tiny.fileName(), &error)) << "no header";
}

// A recording whose file is no longer where it was written stops at the next frame, and leaves
// whatever now stands at its name alone.
TEST(RecordFileTest, AFileThatIsNoLongerInItsPlaceTakesNoMoreFrames) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder, const QString& file)> take;
  };
  const Case cases[] = {
      {"folder removed", [](const QString& folder,
                            const QString&) { ASSERT_TRUE(QDir(folder).removeRecursively()); }},
      {"folder renamed",
       [](const QString& folder, const QString&) {
         ASSERT_TRUE(QDir().rename(folder, folder + "_away"));
       }},
      {"another file in its place",
       [](const QString&, const QString& file) {
         ASSERT_TRUE(QFile::remove(file));
         QFile other(file);
         ASSERT_TRUE(other.open(QIODevice::WriteOnly));
         other.write("theirs");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString folder = dir.filePath("P_01");
    const QString file = folder + "/10_00_00.asf";
    ASSERT_TRUE(QDir().mkpath(folder));
    RecordFile recording;
    ASSERT_TRUE(recording.Open(file, nullptr));
    ASSERT_TRUE(recording.WriteVideo("frame", true, 352, 288, 25));
    c.take(folder, file);
    EXPECT_FALSE(recording.WriteVideo("frame", false, 352, 288, 25));
    recording.Close();
    if (QFileInfo::exists(file)) {
      EXPECT_EQ(QFileInfo(file).size(), 6) << "the other file is left as it is";
    }
  }
}

// A file-size limit makes the writes past it short, as a full disk does.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

private:
  rlimit old_ = {};
  void (*oldSignal_)(int) = nullptr;
};

// A write that fails part way leaves the file at its last whole frame, read back frame by frame
// without a broken tail; a file without a whole frame is gone.
TEST(RecordFileTest, AFailedWriteLeavesTheFileAtItsLastWholeFrame) {
  const QByteArray payload(100, 'p');
  const qint64 chunk = RecordFile::VideoChunk(payload, true).size();
  const qint64 first = RecordFile::kHeaderSize + chunk;
  struct Case {
    const char* name;
    qint64 limit;
    int whole;
  };
  const Case cases[] = {
      {"inside the header", 100, 0},
      {"inside the first frame", RecordFile::kHeaderSize + 30, 0},
      {"inside a chunk header", first + 2 * chunk + 10, 3},
      {"inside a payload", first + 3 * chunk + 60, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("10_00_00.asf");
    RecordFile recording;
    ASSERT_TRUE(recording.Open(path, nullptr));
    int written = 0;
    {
      FileSizeLimit limit(rlim_t(c.limit));
      while (written < 10 && recording.WriteVideo(payload, written == 0, 352, 288, 25))
        ++written;
      EXPECT_FALSE(recording.WriteVideo(payload, false, 352, 288, 25)) << "and again";
    }
    EXPECT_EQ(written, c.whole);
    recording.Close();
    if (c.whole == 0) {
      EXPECT_FALSE(QFileInfo::exists(path));
      continue;
    }
    EXPECT_EQ(QFileInfo(path).size(), first + (c.whole - 1) * chunk);
    QString error;
    EXPECT_EQ(ReadAll(path, &error).size(), c.whole);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
}

} // namespace

// A recording never replaces a file and leaves none that holds no frame: the name of a finished
// file is refused, a file appears with its first frame, and one that got none is gone on close.
TEST(RecordFileTest, NeverOverwritesAndLeavesNoFileWithoutAFrame) {
  QTemporaryDir dir;
  const QString finished = dir.filePath("02_00_00.asf");
  {
    RecordFile first;
    ASSERT_TRUE(first.Open(finished, nullptr));
    EXPECT_FALSE(QFileInfo::exists(finished)) << "created with its first frame";
    ASSERT_TRUE(first.WriteVideo("frame", true, 352, 288, 25));
    first.Close();
  }
  const qint64 size = QFileInfo(finished).size();
  ASSERT_GT(size, RecordFile::kHeaderSize);
  RecordFile again;
  QString error;
  EXPECT_FALSE(again.Open(finished, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QFileInfo(finished).size(), size);

  EXPECT_FALSE(RecordFile().Open(dir.filePath("no/such/02_00_00.asf"), nullptr))
      << "a folder that is not there is refused at once";

  const QString empty = dir.filePath("02_00_00_01.asf");
  {
    RecordFile none;
    ASSERT_TRUE(none.Open(empty, nullptr));
    none.Close();
  }
  EXPECT_FALSE(QFileInfo::exists(empty));
  // A file that appeared after the open is another's: the first frame fails, the file stays.
  RecordFile late;
  ASSERT_TRUE(late.Open(empty, nullptr));
  QFile other(empty);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("theirs");
  other.close();
  EXPECT_FALSE(late.WriteVideo("frame", true, 352, 288, 25));
  late.Close();
  EXPECT_EQ(QFileInfo(empty).size(), 6);
}

// A device sends its first frames as it answers for the stream, so a recorder can meet them before
// it knows the rate: the file takes the rate when it comes, and keeps the first one it had.
TEST(RecordFileTest, AFileCarriesTheRateThatCameAfterItsFirstFrames) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    std::vector<int> rates; // the rate known at each frame
    int carried;
  } cases[] = {
      {"known from the start", {10, 10, 10}, 10},
      {"known after two frames", {0, 0, 10, 10}, 10},
      {"known at the last frame", {0, 0, 25}, 25},
      {"a later rate does not replace the first", {10, 25}, 10},
      {"never known", {0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    {
      RecordFile file;
      ASSERT_TRUE(file.Open(path, nullptr));
      for (int rate : c.rates)
        ASSERT_TRUE(file.WriteVideo("frame", true, 176, 144, rate));
    }
    RecordFileReader reader;
    QString error;
    ASSERT_TRUE(reader.Open(path, &error)) << error.toStdString();
    EXPECT_EQ(reader.FrameRate(), c.carried);
    EXPECT_EQ(ReadAll(path, &error).size(), qsizetype(c.rates.size())) << "no frame lost";
  }
}
