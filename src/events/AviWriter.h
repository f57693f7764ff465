#pragma once
// Writes an AVI (RIFF) file: one video stream and, when its format is set, one PCM audio stream.
// The movi list grows as frames come ("00db" key frames, "00dc" others, "01wb" audio); closing
// writes the idx1 index and then the header list into the room kept for it at the front, so the
// formats may change until then. A write that would take the file with its index past
// kMaxFileBytes is refused and the file stays whole.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

class AviWriter {
public:
  static constexpr qint64 kMaxFileBytes = 2000000000;

  explicit AviWriter(qint64 maxFileBytes = kMaxFileBytes) : maxFileBytes_(maxFileBytes) {}
  ~AviWriter();
  bool Open(const QString& path);
  bool IsOpen() const { return file_.isOpen(); }
  // fourcc names the compressor ("MJPG", "H264"); a rate of 0 or less counts as 1.
  void SetVideoFormat(int width, int height, double framesPerSecond, const char fourcc[4]);
  void SetAudioFormat(int channels, int samplesPerSecond, int bitsPerSample);
  bool WriteVideoFrame(const void* data, int length, bool keyFrame);
  bool WriteAudio(const void* data, int length);
  // Writes index and header; false when a write failed.
  bool Close();

  qint64 VideoFrames() const { return videoFrames_; }
  qint64 AudioBytes() const { return audioBytes_; }

private:
  struct IndexEntry {
    char id[4];
    std::uint32_t flags, offset, size;
  };
  bool WriteChunk(const char id[4], const void* data, int length, std::uint32_t flags);
  QByteArray HeaderList() const;

  qint64 maxFileBytes_;
  QFile file_;
  qint64 moviEnd_ = 0;
  std::vector<IndexEntry> index_;
  int width_ = 0, height_ = 0;
  double fps_ = 1;
  char fourcc_[4] = {'M', 'J', 'P', 'G'};
  bool hasAudio_ = false;
  int channels_ = 1, sampleRate_ = 8000, bits_ = 16;
  qint64 videoFrames_ = 0, audioBytes_ = 0;
  std::uint32_t largestChunk_ = 0;
  bool failed_ = false;
};
