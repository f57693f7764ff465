#include "events/AviWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 kMoviAt = 1024; // the header list and a JUNK filler stand before it
constexpr std::uint32_t kKeyFrame = 0x10;
constexpr std::uint32_t kHasIndex = 0x10, kIsInterleaved = 0x100;
constexpr int kRateScale =
    1000; // rates are written in thousandths, so a corrected rate keeps its fraction

class Bytes {
public:
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data.append(char((v >> (8 * i)) & 0xFF));
  }
  void U16(std::uint16_t v) {
    data.append(char(v & 0xFF));
    data.append(char(v >> 8));
  }
  void Id(const char id[4]) { data.append(id, 4); }
  // A chunk or list of the bytes given, padded to an even size.
  void Chunk(const char id[4], const QByteArray& body) {
    Id(id);
    U32(std::uint32_t(body.size()));
    data += body;
    if (body.size() % 2)
      data.append('\0');
  }
  void List(const char type[4], const QByteArray& body) {
    Bytes inner;
    inner.Id(type);
    inner.data += body;
    Chunk("LIST", inner.data);
  }
  QByteArray data;
};

} // namespace

AviWriter::~AviWriter() { Close(); }

bool AviWriter::Open(const QString& path) {
  Close();
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate))
    return false;
  index_.clear();
  videoFrames_ = audioBytes_ = 0;
  largestChunk_ = 0;
  failed_ = false;
  moviEnd_ = kMoviAt + 12; // behind "LIST", its size and "movi"
  return file_.resize(moviEnd_);
}

void AviWriter::SetVideoFormat(int width, int height, double framesPerSecond,
                               const char fourcc[4]) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  fps_ = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 1;
  std::memcpy(fourcc_, fourcc, 4);
}

void AviWriter::SetAudioFormat(int channels, int samplesPerSecond, int bitsPerSample) {
  hasAudio_ = true;
  channels_ = std::clamp(channels, 1, 8);
  sampleRate_ = std::clamp(samplesPerSecond, 1, 384000);
  bits_ = std::clamp(bitsPerSample, 8, 32) / 8 * 8;
}

bool AviWriter::WriteChunk(const char id[4], const void* data, int length, std::uint32_t flags) {
  if (!file_.isOpen() || length < 0 || (length > 0 && !data))
    return false;
  const qint64 chunk = 8 + length + (length % 2);
  const qint64 indexBytes = 8 + 16 * qint64(index_.size() + 1);
  if (moviEnd_ + chunk + indexBytes > maxFileBytes_)
    return false;
  Bytes head;
  head.Id(id);
  head.U32(std::uint32_t(length));
  QByteArray bytes = head.data;
  bytes.append(static_cast<const char*>(data), length);
  if (length % 2)
    bytes.append('\0');
  if (!file_.seek(moviEnd_) || file_.write(bytes) != bytes.size()) {
    failed_ = true;
    return false;
  }
  IndexEntry entry{};
  std::memcpy(entry.id, id, 4);
  entry.flags = flags;
  entry.offset = std::uint32_t(moviEnd_ - (kMoviAt + 8)); // from the "movi" type
  entry.size = std::uint32_t(length);
  index_.push_back(entry);
  moviEnd_ += chunk;
  largestChunk_ = std::max(largestChunk_, std::uint32_t(length));
  return true;
}

bool AviWriter::WriteVideoFrame(const void* data, int length, bool keyFrame) {
  if (!WriteChunk(keyFrame ? "00db" : "00dc", data, length, keyFrame ? kKeyFrame : 0))
    return false;
  ++videoFrames_;
  return true;
}

bool AviWriter::WriteAudio(const void* data, int length) {
  if (!hasAudio_ || !WriteChunk("01wb", data, length, kKeyFrame))
    return false;
  audioBytes_ += length;
  return true;
}

QByteArray AviWriter::HeaderList() const {
  const auto rate = std::uint32_t(std::llround(fps_ * kRateScale));
  const int blockAlign = channels_ * bits_ / 8;
  Bytes avih;
  avih.U32(std::uint32_t(std::llround(1e6 / fps_)));
  avih.U32(std::uint32_t(std::llround(largestChunk_ * fps_)));
  avih.U32(0);
  avih.U32(kHasIndex | kIsInterleaved);
  avih.U32(std::uint32_t(videoFrames_));
  avih.U32(0);
  avih.U32(hasAudio_ ? 2 : 1);
  avih.U32(largestChunk_ + 8);
  avih.U32(std::uint32_t(width_));
  avih.U32(std::uint32_t(height_));
  for (int i = 0; i < 4; ++i)
    avih.U32(0);

  auto streamHeader = [](const char type[4], const char handler[4], std::uint32_t scale,
                         std::uint32_t rate, std::uint32_t length, std::uint32_t bufferSize,
                         std::uint32_t sampleSize, int width, int height) {
    Bytes strh;
    strh.Id(type);
    strh.Id(handler);
    strh.U32(0); // flags
    strh.U16(0); // priority
    strh.U16(0); // language
    strh.U32(0); // initial frames
    strh.U32(scale);
    strh.U32(rate);
    strh.U32(0); // start
    strh.U32(length);
    strh.U32(bufferSize);
    strh.U32(0xFFFFFFFF); // quality: default
    strh.U32(sampleSize);
    strh.U16(0);
    strh.U16(0);
    strh.U16(std::uint16_t(width));
    strh.U16(std::uint16_t(height));
    return strh.data;
  };

  Bytes video;
  video.Chunk("strh", streamHeader("vids", fourcc_, kRateScale, rate, std::uint32_t(videoFrames_),
                                   largestChunk_, 0, width_, height_));
  Bytes bitmap;
  bitmap.U32(40);
  bitmap.U32(std::uint32_t(width_));
  bitmap.U32(std::uint32_t(height_));
  bitmap.U16(1);  // planes
  bitmap.U16(24); // bits per pixel once decoded
  bitmap.Id(fourcc_);
  bitmap.U32(std::uint32_t(width_) * std::uint32_t(height_) * 3);
  for (int i = 0; i < 4; ++i)
    bitmap.U32(0);
  video.Chunk("strf", bitmap.data);

  Bytes streams;
  streams.List("strl", video.data);
  if (hasAudio_) {
    Bytes audio;
    const char none[4] = {0, 0, 0, 0};
    audio.Chunk("strh", streamHeader("auds", none, std::uint32_t(blockAlign),
                                     std::uint32_t(sampleRate_ * blockAlign),
                                     std::uint32_t(audioBytes_ / blockAlign),
                                     std::uint32_t(sampleRate_ * blockAlign),
                                     std::uint32_t(blockAlign), 0, 0));
    Bytes wave;
    wave.U16(1); // PCM
    wave.U16(std::uint16_t(channels_));
    wave.U32(std::uint32_t(sampleRate_));
    wave.U32(std::uint32_t(sampleRate_ * blockAlign));
    wave.U16(std::uint16_t(blockAlign));
    wave.U16(std::uint16_t(bits_));
    wave.U16(0);
    audio.Chunk("strf", wave.data);
    streams.List("strl", audio.data);
  }
  Bytes header;
  header.Chunk("avih", avih.data);
  header.data += streams.data;
  Bytes hdrl;
  hdrl.List("hdrl", header.data);
  return hdrl.data;
}

bool AviWriter::Close() {
  if (!file_.isOpen())
    return false;
  Bytes idx1;
  for (const IndexEntry& entry : index_) {
    idx1.Id(entry.id);
    idx1.U32(entry.flags);
    idx1.U32(entry.offset);
    idx1.U32(entry.size);
  }
  Bytes index;
  index.Chunk("idx1", idx1.data);

  Bytes front;
  front.Id("RIFF");
  front.U32(std::uint32_t(moviEnd_ + index.data.size() - 8));
  front.Id("AVI ");
  front.data += HeaderList();
  const qint64 filler = kMoviAt - front.data.size() - 8;
  front.Chunk("JUNK", QByteArray(filler, '\0'));
  front.Id("LIST");
  front.U32(std::uint32_t(moviEnd_ - kMoviAt - 8));
  front.Id("movi");

  bool ok = !failed_ && filler >= 0 && file_.seek(moviEnd_) &&
            file_.write(index.data) == index.data.size() && file_.seek(0) &&
            file_.write(front.data) == front.data.size();
  file_.close();
  return ok;
}
