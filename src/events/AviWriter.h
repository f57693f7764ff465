#pragma once
// Writes an AVI (RIFF) file: one video stream and, when audio is written, one PCM audio stream.
// Frames go into the movi list as they come ("00db" key frames, "00dc" others, "01wb" audio).
// The file is cut into RIFF parts of about riffBytes each (the OpenDML extension): the first,
// "AVI ", carries the header list and the old idx1 index of its own frames; each later one,
// "AVIX", holds a movi list only. Every part ends its movi list with an index of its chunks per
// stream ("ix00", "ix01"), and the header's super index ("indx") points at them, so ordinary
// players read a file of any length. Closing writes the header into the room kept for it at the
// front, so the formats may change until then; a stream that received nothing is left out.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

class AviWriter {
public:
  // A RIFF part of the file closes once it holds this many bytes.
  static constexpr qint64 kRiffBytes = qint64(1) << 30;
  // The parts one file may have (the room of the super index): 512 GiB at the usual part size.
  static constexpr int kMaxRiffs = 512;

  explicit AviWriter(qint64 riffBytes = kRiffBytes) : riffBytes_(riffBytes) {}
  ~AviWriter();
  bool Open(const QString& path);
  // Into a device open for writing, at its start, that may seek; it stays open after Close.
  bool Open(QIODevice* device);
  bool IsOpen() const { return out_ && out_->isOpen(); }
  // fourcc names the compressor ("MJPG", "H264"); a rate of 0 or less counts as 1.
  void SetVideoFormat(int width, int height, double framesPerSecond, const char fourcc[4]);
  void SetAudioFormat(int channels, int samplesPerSecond, int bitsPerSample);
  // False when the frame was not written (a write error, or the file's last part is full).
  bool WriteVideoFrame(const void* data, int length, bool keyFrame);
  bool WriteAudio(const void* data, int length);
  // Writes the indexes and the header; false when any write failed.
  bool Close();

  // The system's reason for the last failure; empty when it gave none (a short write).
  QString Error() const { return error_; }
  qint64 VideoFrames() const { return videoFrames_; }
  qint64 AudioBytes() const { return audioBytes_; }

private:
  enum { kVideo, kAudio, kStreams };
  struct LegacyEntry {
    char id[4];
    std::uint32_t flags, offset, size;
  };
  struct PartEntry {
    std::uint32_t offset, size; // size with bit 31 set for a frame that is not a key frame
  };
  struct SuperEntry {
    std::uint64_t offset;
    std::uint32_t size, duration;
  };
  bool Start(QIODevice* out);
  bool WriteChunk(int stream, const char id[4], const void* data, int length, bool key);
  bool WriteAt(qint64 at, const QByteArray& bytes);
  QString SystemError() const;
  // Ends the part at hand: its indexes, its sizes; and, unless the file closes, starts the next.
  bool EndRiff(bool last);
  QByteArray HeaderList() const;
  QByteArray SuperIndex(int stream) const;

  qint64 riffBytes_;
  QFile file_;
  QIODevice* out_ = nullptr;        // file_ or the device given
  qint64 riffAt_ = 0;               // "RIFF" of the part at hand
  qint64 moviAt_ = 0;               // "movi" of the part at hand: the base of its offsets
  qint64 moviEnd_ = 0;              // where the next chunk goes
  std::vector<LegacyEntry> legacy_; // the first part's chunks, for idx1
  std::vector<PartEntry> part_[kStreams];
  qint64 partBytes_[kStreams] = {0, 0};
  std::vector<SuperEntry> superIndex_[kStreams];
  qint64 firstRiffFrames_ = -1;
  std::uint32_t firstRiffSize_ = 0;
  int width_ = 0, height_ = 0;
  double fps_ = 1;
  char fourcc_[4] = {'M', 'J', 'P', 'G'};
  bool hasAudio_ = false;
  int channels_ = 1, sampleRate_ = 8000, bits_ = 16;
  qint64 videoFrames_ = 0, audioBytes_ = 0;
  std::uint32_t largestChunk_ = 0;
  bool failed_ = false;
  QString error_;
};
