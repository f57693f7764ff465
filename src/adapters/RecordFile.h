#pragma once
// A local recording file in the device stream format that the stream converter turns into AVI:
// a 160-byte header (four 40-byte sub-records; the first describes the video: frame rate in the
// low 5 bits of byte 101, resolution code in byte 102; audio at bytes 56-67), then one chunk a
// frame: "0dcH264" (key frame) or "1dcH264" at bytes 1-7, the payload length at 8, an extra
// header length of 0 at 12, the payload from byte 24, padded to a multiple of 8.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <utility>

//
// A recording never replaces a file: Open refuses a name that exists, and the file is created
// (never truncated) with its first frame, so a recording that receives no frame leaves no file.
// A file closed before a whole frame reached it is removed. A file that is no longer where it was
// written (its folder removed or renamed, a disk unmounted, another file in its place) takes no
// more frames: the write fails instead of filling the disk with data nobody can find. A write
// that fails takes back what it wrote, so the file always ends at its last whole frame.
class RecordFile {
public:
  static constexpr int kHeaderSize = 160;
  static constexpr int kChunkHeaderSize = 24;
  static constexpr int kRateOffset = 101;

  ~RecordFile() { Close(); }
  bool Open(const QString& path, QString* error);
  bool IsOpen() const { return open_; }
  // Creates the file and writes the header before the first frame; false on a write error. A
  // rate first given after a frame of rate 0 is written into the header then.
  bool WriteVideo(const QByteArray& payload, bool keyFrame, int width, int height, int fps);
  bool HasFrames() const { return frames_ > 0; }
  QString Path() const { return path_; }
  void Close();

  // Whether a recorder of this program holds the file at path open for writing: a reader that
  // finds a chunk cut at its end then reads a recording still being written, not a damaged one.
  static bool IsBeingWritten(const QString& path);

  static QByteArray Header(int width, int height, int fps);
  static QByteArray VideoChunk(const QByteArray& payload, bool keyFrame);
  // 0 720x576, 1 720x288, 2 352x288, 3 176x144; 4 for any other size.
  static int ResolutionCode(int width, int height);

private:
  bool InPlace() const;
  bool WriteAll(const QByteArray& bytes);
  bool WriteRate(int fps);
  void Register();
  void Unregister();

  // A descriptor of our own, not a QFile's: the descriptor is checked (fstat) by this code, so
  // its opening and closing must be seen by the same code, as the thread sanitizer sees them.
  int fd_ = -1;
  qint64 size_ = 0;
  std::pair<std::uint64_t, std::uint64_t> writing_{}; // device and inode while held for writing
  QString path_;
  bool open_ = false;
  qint64 frames_ = 0;
  int fps_ = 0; // the rate the header holds
};

// Reads a recording back, frame by frame. A file is outside input: a chunk that is not one, or
// one that runs past the end, ends the reading with an error; the frames before it stay read.
// Audio chunks ("NwbL": codec digit, "wb", 16-bit length) are skipped.
class RecordFileReader {
public:
  static constexpr qint64 kMaxPayload = 16 * 1024 * 1024;

  bool Open(const QString& path, QString* error);
  int FrameRate() const { return fps_; }
  int ResolutionCode() const { return resolution_; }
  // The next video frame; false at the end (error empty) or at a broken chunk (error says where,
  // and the position stays on it). A null payload skips the frame's bytes unread.
  bool Next(QByteArray* payload, bool* keyFrame, QString* error);
  // Whether the last broken chunk was one cut by the file's end (as a chunk still being written
  // is), rather than one that is none.
  bool CutAtEnd() const { return cutAtEnd_; }
  // Where the next chunk is read; Seek goes back to a position Position gave.
  qint64 Position() const { return file_.pos(); }
  bool Seek(qint64 at) { return file_.seek(at); }
  // The file's length now: a recording being written grows.
  qint64 Size() const { return file_.size(); }

private:
  QFile file_;
  int fps_ = 0;
  int resolution_ = 0;
  bool cutAtEnd_ = false;
};

// Writes the frames of a recording one after the other as a Motion-JPEG stream, which ordinary
// players open (ffplay, VLC and mpv take a file ending in ".mjpeg"). The number of frames written
// (error tells of a broken tail, whose frames before it are written), or -1 with the reason.
qint64 ExportMotionJpeg(const QString& recording, const QString& target, QString* error);
