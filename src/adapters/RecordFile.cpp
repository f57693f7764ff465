/*
 * Writes video frames to a recording, reads them back and exports them as one stream. The writer
 * creates its file at the first frame and tracks in size_ the length up to the last whole frame,
 * to which a failed write is cut back. The files held by writers are listed process-wide by device
 * and inode, which lets IsBeingWritten answer for a path. The reader steps from chunk to chunk by
 * the lengths stored in them, and ExportMotionJpeg drives it until it stops.
 */
#include "adapters/RecordFile.h"

#include "foundation/AtomicWrite.h"
#include "foundation/FileSystem.h"

#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stores the lowest byte first whatever the host's byte order: 16000 (0x3E80) becomes 80 3E 00 00.
// The array must already reach offset + 3.
void PutU32(QByteArray& bytes, int offset, quint32 value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// Reads size bytes, at most 4, lowest first. The cast to quint8 keeps a byte of 0x80 or more from
// being sign-extended over the higher bits.
quint32 GetLe(const QByteArray& bytes, int offset, int size) {
  quint32 v = 0;
  for (int i = 0; i < size; ++i)
    v |= quint32(quint8(bytes[offset + i])) << (8 * i);
  return v;
}

// Rounds up to a multiple of 8: 29 becomes 32, and 32 stays 32.
qint64 Padded(qint64 size) { return (size + 7) / 8 * 8; }

std::mutex g_writingMutex;
// Device and inode rather than paths, so a file is recognised under another spelling of its path
// or through a link.
std::set<std::pair<std::uint64_t, std::uint64_t>> g_writing;

} // namespace

// A path that cannot be examined counts as not being written.
bool RecordFile::IsBeingWritten(const QString& path) {
  struct stat named = {};
  if (::stat(QFile::encodeName(path).constData(), &named) != 0)
    return false;
  std::lock_guard lock(g_writingMutex);
  return g_writing.count({std::uint64_t(named.st_dev), std::uint64_t(named.st_ino)}) > 0;
}

void RecordFile::Register() {
  struct stat open = {};
  if (::fstat(fd_, &open) != 0)
    return;
  writing_ = {std::uint64_t(open.st_dev), std::uint64_t(open.st_ino)};
  std::lock_guard lock(g_writingMutex);
  g_writing.insert(writing_);
}

void RecordFile::Unregister() {
  std::lock_guard lock(g_writingMutex);
  g_writing.erase(writing_);
  writing_ = {};
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped. A
// result of 0 counts as a failure, or the loop could spin without progress.
bool RecordFile::WriteAll(const QByteArray& bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

bool RecordFile::Open(const QString& path, QString* error) {
  // A recording in progress ends here even when the new name is then refused.
  Close();
  const QFileInfo folder(QFileInfo(path).path());
  QString refused;
  if (path.isEmpty())
    refused = QStringLiteral("no file name");
  else if (QFileInfo::exists(path))
    refused = QStringLiteral("%1 exists").arg(path);
  else if (!folder.isDir() || !folder.isWritable())
    refused = QStringLiteral("%1 is no folder that can be written").arg(folder.filePath());
  if (!refused.isEmpty()) {
    if (error)
      *error = refused;
    return false;
  }
  path_ = path;
  open_ = true;
  return true;
}

bool RecordFile::WriteVideo(const QByteArray& payload, bool keyFrame, int width, int height,
                            int fps) {
  if (!open_)
    return false;
  // Each frame is one write of its whole chunk; a buffer in between would only copy it again.
  // O_EXCL: a file that appeared meanwhile is another recording's, never truncated.
  if (fd_ < 0) {
    fd_ =
        ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
      return false;
    size_ = 0;
    Register();
  }
  // Checked before every frame, since the descriptor would go on taking data after the file's name
  // is gone.
  if (!InPlace())
    return false;
  QByteArray bytes = VideoChunk(payload, keyFrame);
  // frames_ stays 0 until a frame is written whole. If the first write fails, the file is cut to
  // length 0 and the next attempt brings the header again.
  if (frames_ == 0)
    bytes.prepend(Header(width, height, fps));
  if (!WriteAll(bytes)) {
    // A short write (a full disk) leaves part of a chunk: the file ends at its last whole frame.
    [[maybe_unused]] const int cut = ::ftruncate(fd_, size_);
    return false;
  }
  // Advanced only after a complete write, so it is a valid place to cut. A first frame of 100
  // bytes gives 160 for the header plus 128 for the padded chunk, 288 in all.
  size_ += bytes.size();
  if (frames_++ == 0)
    fps_ = fps;
  // The stream's rate can come after its first frames (the device sends as it answers): the
  // header takes it then, so a file always carries its rate.
  if (fps_ == 0 && fps > 0 && WriteRate(fps))
    fps_ = fps;
  return true;
}

// pwrite leaves the file offset alone, so the next chunk still goes to the end of the file.
bool RecordFile::WriteRate(int fps) {
  const char rate = char(fps & 0x1F);
  ssize_t n;
  do
    n = ::pwrite(fd_, &rate, 1, kRateOffset);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

void RecordFile::Close() {
  if (fd_ >= 0) {
    // Asked while the descriptor is still open, because InPlace compares against it. If another
    // file now has this path, it must not be removed below.
    const bool ours = InPlace();
    // Before the descriptor is closed: afterwards the inode of a deleted file can be given to a
    // new recording, and erasing then would drop that one's entry.
    Unregister();
    ::close(fd_);
    fd_ = -1;
    if (frames_ == 0 && ours)
      QFile::remove(path_); // a header or a part of a frame is no recording
  }
  open_ = false;
  frames_ = 0;
  fps_ = 0;
}

// True while the open file still has a name and path_ leads to that same file. Comparing device
// and inode tells it from a different file put at the same path.
bool RecordFile::InPlace() const {
  struct stat open = {};
  struct stat named = {};
  return ::fstat(fd_, &open) == 0 && open.st_nlink > 0 &&
         ::stat(QFile::encodeName(path_).constData(), &named) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

// A width of 704 counts as 720, so 704x576 gives 0, while 720x480 matches nothing and gives 4.
int RecordFile::ResolutionCode(int width, int height) {
  if ((width == 720 || width == 704) && height == 576)
    return 0;
  if ((width == 720 || width == 704) && height == 288)
    return 1;
  if (width == 352 && height == 288)
    return 2;
  if (width == 176 && height == 144)
    return 3;
  return 4;
}

QByteArray RecordFile::Header(int width, int height, int fps) {
  QByteArray header(kHeaderSize, '\0');
  header[56] = 1; // audio: one channel of 16-bit samples at 8 kHz
  header[57] = 2;
  PutU32(header, 60, 16000);
  PutU32(header, 64, 8000);
  header[kRateOffset] = char(fps & 0x1F);
  header[102] = char(ResolutionCode(width, height));
  return header;
}

// The length field holds the payload without its padding: 100 bytes are stored as 100, and 24 +
// 100 = 124 is filled with 4 zero bytes to 128.
QByteArray RecordFile::VideoChunk(const QByteArray& payload, bool keyFrame) {
  QByteArray chunk(kChunkHeaderSize, '\0');
  chunk.reserve(Padded(kChunkHeaderSize + payload.size()));
  // Seven bytes replace seven, so the header keeps its size and the length field stays at byte 8.
  chunk.replace(1, 7, keyFrame ? "0dcH264" : "1dcH264");
  PutU32(chunk, 8, quint32(payload.size()));
  chunk += payload;
  // The outer remainder makes the padding 0, not 8, when the chunk already ends on a multiple of
  // 8.
  chunk.append((8 - chunk.size() % 8) % 8, '\0');
  return chunk;
}

bool RecordFileReader::Open(const QString& path, QString* error) {
  file_.close();
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly)) {
    *error = file_.errorString();
    return false;
  }
  const QByteArray header = file_.read(RecordFile::kHeaderSize);
  // Only the header's size is checked here; whether chunks follow shows at the first call of Next.
  if (header.size() != RecordFile::kHeaderSize) {
    *error = QStringLiteral("no recording header");
    return false;
  }
  fps_ = header[RecordFile::kRateOffset] & 0x1F;
  resolution_ = quint8(header[102]);
  return true;
}

// Passes over audio chunks until it has a video chunk, the end or a broken chunk. error and
// keyFrame must not be null; payload may be.
bool RecordFileReader::Next(QByteArray* payload, bool* keyFrame, QString* error) {
  error->clear();
  cutAtEnd_ = false;
  for (;;) {
    const qint64 at = file_.pos();
    const QByteArray head = file_.read(8);
    if (head.isEmpty())
      return false; // the end
    // Going back to the chunk's start lets a caller try the same chunk again once a growing file
    // holds more of it.
    auto broken = [&](const char* why, bool cut = false) {
      *error = QStringLiteral("%1 at byte %2").arg(QLatin1String(why)).arg(at);
      cutAtEnd_ = cut;
      file_.seek(at);
      return false;
    };
    if (head.size() < 8)
      return broken("truncated chunk", true);
    // An audio chunk has only these 8 bytes before its data, with the length at byte 4: a length
    // of 163 makes 171, padded to 176 bytes.
    if (head.mid(2, 2) == "wb" && head[1] >= '1' && head[1] <= '7') {
      // An audio chunk: skipped.
      if (!file_.seek(at + Padded(8 + GetLe(head, 4, 2))))
        return broken("truncated audio chunk", true);
      continue;
    }
    const QByteArray tag = head.mid(1, 7);
    if (tag != "0dcH264" && tag != "1dcH264")
      return broken("not a chunk");
    const QByteArray rest = file_.read(RecordFile::kChunkHeaderSize - 8);
    if (rest.size() != RecordFile::kChunkHeaderSize - 8)
      return broken("truncated chunk header", true);
    const qint64 length = GetLe(rest, 0, 4);
    const qint64 extra = GetLe(rest, 4, 2);
    // Tested before the file's size and not reported as cut: a length this large is refused
    // however much the file still grows.
    if (length > kMaxPayload)
      return broken("chunk longer than the file");
    if (at + RecordFile::kChunkHeaderSize + extra + length > file_.size())
      return broken("chunk longer than the file", true);
    if (payload) {
      file_.seek(at + RecordFile::kChunkHeaderSize + extra);
      *payload = file_.read(length);
      if (payload->size() != length)
        return broken("unreadable chunk");
    }
    *keyFrame = tag[0] == '0';
    const qint64 next = at + Padded(RecordFile::kChunkHeaderSize + extra + length);
    // The last chunk may lack its padding. Stopping at the file's size lets the next call find the
    // end there.
    file_.seek(std::min(next, file_.size()));
    return true;
  }
}

qint64 ExportMotionJpeg(const QString& recording, const QString& target, QString* error) {
  RecordFileReader reader;
  if (!reader.Open(recording, error))
    return -1;
  qint64 frames = 0;
  QString readError;
  const bool written = ReplaceFileWhole(
      target,
      [&](QIODevice& out, QString* why) {
        QByteArray frame;
        bool key = false;
        // The loop ends alike at the end of the recording and at a broken chunk, and both count as
        // written. readError keeps the difference apart from the errors of writing, and is handed
        // to the caller after success.
        while (reader.Next(&frame, &key, &readError)) {
          if (out.write(frame) != frame.size()) {
            *why = out.errorString();
            return false;
          }
          ++frames;
        }
        return true;
      },
      error);
  if (!written) {
    *error = WriteProblem(target, *error); // a disk that filled says so, not the system's words
    return -1;
  }
  *error = readError;
  return frames; // a broken tail (a recording cut short) leaves the frames before it
}
