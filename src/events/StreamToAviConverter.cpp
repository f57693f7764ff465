#include "events/StreamToAviConverter.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kVideoHeader = 24;
constexpr int kAudioHeader = 8;
constexpr int kMinChunk = 24; // the search needs this many bytes before it looks at a chunk
// The longest chunk taken: the largest frame with the largest extra header.
constexpr long long kMaxChunk =
    (kVideoHeader + 0xFFFF + StreamToAviConverter::kMaxFrameBytes + 7) / 8 * 8;

std::uint32_t Le(const unsigned char* p, int size) {
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i)
    v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

long long Padded(long long size) { return (size + 7) / 8 * 8; }

struct Resolution {
  int width, height;
};

// The size a JPEG frame declares, read from its header without decoding it.
QSize JpegSize(const unsigned char* data, int length) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), length);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer, "JPEG").size();
}

Resolution ResolutionOf(int code) {
  switch (code) {
  case 0: return {720, 576};
  case 1: return {720, 288};
  case 2: return {352, 288};
  case 3: return {176, 144};
  default: return {0, 0};
  }
}

} // namespace

StreamToAviConverter::StreamToAviConverter(const QString& path, int headerVariant, qint64 riffBytes)
    : avi_(riffBytes), headerVariant_(std::clamp(headerVariant, 0, 3)) {
  Prepare(avi_.Open(path));
}

StreamToAviConverter::StreamToAviConverter(QIODevice* out, int headerVariant, qint64 riffBytes)
    : avi_(riffBytes), headerVariant_(std::clamp(headerVariant, 0, 3)) {
  Prepare(avi_.Open(out));
}

void StreamToAviConverter::Prepare(bool opened) {
  if (!opened)
    return;
  buffer_.assign(kBufferSize, 0);
  g726_ = std::make_unique<CG726ADecoder>();
  g711_ = std::make_unique<CAudioDecode_G711>();
  pcm_.assign(kBufferSize / 2, 0);
}

StreamToAviConverter::~StreamToAviConverter() { Close(); }

void StreamToAviConverter::Feed(int length, const void* data) {
  if (buffer_.empty() || length <= 0 || !data)
    return;
  const auto* in = static_cast<const unsigned char*>(data);
  // A piece larger than the free room goes in as much as fits at a time.
  while (length > 0) {
    if (fill_ == int(buffer_.size()))
      MakeRoom();
    const int take = std::min(length, int(buffer_.size()) - fill_);
    if (take == 0)
      break; // cannot happen: a full buffer of the largest size always holds a chunk or a byte to
             // pass
    std::memcpy(buffer_.data() + fill_, in, size_t(take));
    fill_ += take;
    in += take;
    length -= take;
    if (headerPending_)
      ReadHeader();
    if (!headerPending_)
      Parse();
  }
}

// Moves the bytes not yet parsed to the front; a chunk that fills the buffer alone makes it grow.
void StreamToAviConverter::MakeRoom() {
  if (parseAt_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + parseAt_, size_t(fill_ - parseAt_));
    fill_ -= parseAt_;
    parseAt_ = 0;
  } else if (buffer_.size() < size_t(kMaxChunk)) {
    buffer_.resize(std::min(buffer_.size() * 2, size_t(kMaxChunk)));
  }
}

void StreamToAviConverter::ReadHeader() {
  const int base = 40 * headerVariant_;
  if (fill_ < std::max(68, base + 103))
    return; // the header arrives in a later piece
  const unsigned char* h = buffer_.data();
  frameRate_ = h[base + 101] & 0x1F;
  const Resolution size = ResolutionOf(h[base + 102]);
  width_ = size.width;
  height_ = size.height;
  channels_ = h[56];
  sampleRate_ = int(std::min<std::uint32_t>(Le(h + 64, 4), 1u << 30));
  byteRate_ = int(std::min<std::uint32_t>(Le(h + 60, 4), 1u << 30));
  if (byteRate_ == 0)
    byteRate_ = int(std::min<long long>(1LL * h[57] * h[56] * sampleRate_, 1LL << 30));
  SetVideoFormat();
  // What the file holds is what the decoders give: 16-bit mono PCM at 8 kHz.
  avi_.SetAudioFormat(1, 8000, 16);
  headerPending_ = false;
}

void StreamToAviConverter::SetVideoFormat() {
  avi_.SetVideoFormat(width_, height_, frameRate_, fourcc_);
}

long long StreamToAviConverter::ChunkAt(int p) const {
  const unsigned char* c = buffer_.data() + p;
  const int available = fill_ - p;
  long long size = 0;
  if ((c[1] == '0' || c[1] == '1') && std::memcmp(c + 2, "dcH264", 6) == 0)
    size = Padded(kVideoHeader + (long long)Le(c + 12, 2) + Le(c + 8, 4));
  else if (c[1] >= '1' && c[1] <= '7' && c[2] == 'w' && c[3] == 'b')
    size = Padded(kAudioHeader + (long long)Le(c + 4, 2));
  else
    return 0;
  if (size > kMaxChunk)
    return 0; // more than any frame: not taken as a chunk
  return size <= available ? size : -1;
}

void StreamToAviConverter::Parse(bool streamEnded) {
  while (fill_ - parseAt_ >= kMinChunk) {
    const long long size = ChunkAt(parseAt_);
    if (size < 0 && !streamEnded)
      return; // completed by a later piece
    if (size <= 0) {
      ++parseAt_;
      continue;
    }
    TakeChunk(parseAt_, int(size));
    parseAt_ += int(size);
  }
}

void StreamToAviConverter::TakeChunk(int p, int size) {
  const unsigned char* c = buffer_.data() + p;
  if (c[2] == 'd') {
    const int extra = int(Le(c + 12, 2));
    const int length = int(Le(c + 8, 4));
    const unsigned char* payload = c + kVideoHeader + extra;
    if (!labelled_) {
      // Recordings of this system carry JPEG frames; a player opens them as Motion-JPEG, at the
      // size the frames have.
      labelled_ = true;
      if (length >= 2 && payload[0] == 0xFF && payload[1] == 0xD8) {
        std::memcpy(fourcc_, "MJPG", 4);
        if (const QSize size = JpegSize(payload, length); size.isValid()) {
          width_ = size.width();
          height_ = size.height();
        }
        SetVideoFormat();
      }
    }
    if (avi_.WriteVideoFrame(payload, length, c[1] == '0'))
      ++videoFrames_;
    else
      failed_ = true;
    return;
  }
  ++audioPackets_;
  lastAudioType_ = c[1] & 0x0F;
  const int length = int(Le(c + 4, 2));
  int bytes = 0;
  bool ok = true;
  const int capacity = int(pcm_.size() * 2);
  if (lastAudioType_ == 3 || lastAudioType_ == 4) {
    ok = g726_->Decode(pcm_.data(), capacity, c + kAudioHeader, length, &bytes);
  } else {
    // The length rounded up to whole words stays inside the chunk, which is padded to 8 bytes.
    bytes = g711_->Decode(c + kAudioHeader, std::min(length + (length & 1), size - kAudioHeader),
                          pcm_.data(), capacity);
    ok = bytes > 0;
  }
  if (!ok)
    std::printf("AFrameDecoder error!\n");
  if (bytes > 0 && !avi_.WriteAudio(pcm_.data(), bytes))
    failed_ = true;
}

bool StreamToAviConverter::Close() {
  if (!avi_.IsOpen())
    return false;
  if (!headerPending_)
    Parse(true); // a chunk the stream ended inside was none
  buffer_.clear();
  if (lastAudioType_ == 5 && audioPackets_ > 0) {
    // Audio of kind 5 keeps the stream's clock: the video rate is fitted to its length.
    const double seconds = std::max(1.0, audioPackets_ * 640.0 / 8000.0 * 0.5);
    frameRate_ = videoFrames_ / seconds;
    SetVideoFormat();
  }
  return avi_.Close() && !failed_;
}
