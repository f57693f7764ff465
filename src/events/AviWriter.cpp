/*
 * Writes an AVI front to back in one pass, then returns to fill in what was not known at the
 * start. Opening reserves the header's room and begins a movi list; each chunk is appended at
 * moviEnd_ and noted for the indexes. When a part is full, EndRiff writes its indexes, patches its
 * sizes and begins the next part. Close ends the last part before it builds the header, which
 * needs the totals and index positions gathered on the way. A failed write sets failed_, and no
 * chunk is taken after that until the next opening.
 */
#include "events/AviWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kKeyFrame = 0x10;
constexpr std::uint32_t kNotKeyFrame = 0x80000000u; // in a part's own index
constexpr std::uint32_t kHasIndex = 0x10, kIsInterleaved = 0x100;
constexpr int kRateScale =
    1000; // rates are written in thousandths, so a corrected rate keeps its fraction
// 24 bytes of index head and 16 for each part (64-bit offset, size, duration): 24 + 16 * 512 =
// 8216.
constexpr int kSuperIndexBytes = 24 + 16 * AviWriter::kMaxRiffs;
constexpr int kExtendedHeaderBytes = 248; // "dmlh": the total frame count and room
// The header list with both streams and their super indexes stands before the first movi list.
constexpr qint64 kHeaderRoom = 1024 + 2 * (8 + kSuperIndexBytes);
const char* const kChunkIds[] = {"00dc", "01wb"};
const char* const kPartIndexIds[] = {"ix00", "ix01"};

// Builds pieces of the file in memory, numbers lowest byte first as RIFF wants them whatever the
// machine: U32(0x01020304) gives 04 03 02 01.
class Bytes {
public:
  void U8(std::uint8_t v) { data.append(char(v)); }
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v & 0xFF));
    U8(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(std::uint16_t(v & 0xFFFF));
    U16(std::uint16_t(v >> 16));
  }
  void U64(std::uint64_t v) {
    U32(std::uint32_t(v & 0xFFFFFFFFu));
    U32(std::uint32_t(v >> 32));
  }
  void Id(const char id[4]) { data.append(id, 4); }
  // A chunk or list of the bytes given, padded to an even size.
  void Chunk(const char id[4], const QByteArray& body) {
    Id(id);
    // The size leaves out the padding: a body of 5 bytes is recorded as 5 but takes 8 + 6 = 14 in
    // the file.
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

enum IndexType { kIndexOfIndexes = 0, kIndexOfChunks = 1 };

// The start of an OpenDML index of the stream's chunks or of its parts' indexes.
Bytes IndexHead(IndexType type, size_t entries, const char chunkId[4]) {
  Bytes b;
  b.U16(type == kIndexOfIndexes ? 4 : 2); // 32-bit words an entry
  b.U8(0);
  b.U8(std::uint8_t(type));
  b.U32(std::uint32_t(entries));
  b.Id(chunkId);
  return b;
}

// "LIST", the size to come, "movi": the start of a movi list.
QByteArray MoviListStart() {
  Bytes b;
  b.Id("LIST");
  b.U32(0);
  b.Id("movi");
  return b.data;
}

} // namespace

AviWriter::~AviWriter() { Close(); }

bool AviWriter::Open(const QString& path) {
  Close();
  file_.setFileName(path);
  error_.clear();
  // Without Qt's own buffer a full disk shows at the write that meets it, so WriteAt can report it
  // there and not at a later flush.
  if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
    error_ = file_.errorString();
    return false;
  }
  return Start(&file_);
}

bool AviWriter::Open(QIODevice* device) {
  Close();
  error_.clear();
  return device && device->isWritable() && Start(device);
}

bool AviWriter::Start(QIODevice* out) {
  // The formats are not reset here, so those set for an earlier file hold for the next one until
  // changed.
  out_ = out;
  legacy_.clear();
  for (int s = 0; s < kStreams; ++s) {
    part_[s].clear();
    partBytes_[s] = 0;
    superIndex_[s].clear();
  }
  videoFrames_ = audioBytes_ = 0;
  firstRiffFrames_ = -1;
  largestChunk_ = 0;
  failed_ = false;
  firstRiffSize_ = 0;
  riffAt_ = 0;
  // moviAt_ is the place of the "movi" id itself, after "LIST" and its size; with the room at
  // 17472 bytes it is 17480, and the first chunk goes to 17484.
  moviAt_ = kHeaderRoom + 8;
  moviEnd_ = moviAt_ + 4;
  // The header's room, written at the close.
  return WriteAt(0, QByteArray(kHeaderRoom, '\0')) && WriteAt(kHeaderRoom, MoviListStart());
}

QString AviWriter::SystemError() const {
  // QFile has a text such as "Unknown error" even when no error is set, so that case is turned
  // into an empty string.
  if (out_ == &file_)
    return file_.error() == QFileDevice::NoError ? QString() : file_.errorString();
  return out_ ? out_->errorString() : QString();
}

void AviWriter::SetVideoFormat(int width, int height, double framesPerSecond,
                               const char fourcc[4]) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // NaN, infinity and rates not above 0 become 1, because the header divides by the rate.
  fps_ = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 1;
  std::memcpy(fourcc_, fourcc, 4);
}

void AviWriter::SetAudioFormat(int channels, int samplesPerSecond, int bitsPerSample) {
  hasAudio_ = true;
  channels_ = std::clamp(channels, 1, 8);
  sampleRate_ = std::clamp(samplesPerSecond, 1, 384000);
  // Rounded down to whole bytes, so 12 becomes 8 and 20 becomes 16. With at least 1 channel and 8
  // bits, the block size used as a divisor later is never 0.
  bits_ = std::clamp(bitsPerSample, 8, 32) / 8 * 8;
}

bool AviWriter::WriteAt(qint64 at, const QByteArray& bytes) {
  if (out_->seek(at) && out_->write(bytes) == bytes.size())
    return true;
  failed_ = true;
  error_ = SystemError();
  return false;
}

bool AviWriter::WriteChunk(int stream, const char id[4], const void* data, int length, bool key) {
  if (!IsOpen() || failed_ || length < 0 || (length > 0 && !data))
    return false;
  const qint64 chunk = 8 + length + (length % 2);
  // Only a part that already holds a chunk is ended, so a chunk larger than riffBytes_ still goes
  // in instead of leaving an empty part behind. The indexes come on top of the size tested here.
  const bool partHolds = !part_[kVideo].empty() || !part_[kAudio].empty();
  if (partHolds && moviEnd_ + chunk - riffAt_ > riffBytes_) {
    if (int(superIndex_[kVideo].size()) + 1 >= kMaxRiffs)
      return false; // the super index has no room for another part
    if (!EndRiff(false))
      return false;
  }
  Bytes head;
  head.Id(id);
  head.U32(std::uint32_t(length));
  QByteArray bytes = head.data;
  bytes.append(static_cast<const char*>(data), length);
  if (length % 2)
    bytes.append('\0');
  if (!WriteAt(moviEnd_, bytes))
    return false;
  // The notes are made after the write succeeded, so a chunk that failed appears in no index.
  if (riffAt_ == 0) {
    LegacyEntry entry{};
    std::memcpy(entry.id, id, 4);
    entry.flags = key ? kKeyFrame : 0;
    // Counted from "movi" to the chunk's own header: 4 for the first chunk.
    entry.offset = std::uint32_t(moviEnd_ - moviAt_);
    entry.size = std::uint32_t(length);
    legacy_.push_back(entry);
  }
  // Unlike idx1, this index points past the 8-byte chunk header to the data: 12 for the first
  // chunk.
  part_[stream].push_back(
      {std::uint32_t(moviEnd_ + 8 - moviAt_), std::uint32_t(length) | (key ? 0 : kNotKeyFrame)});
  partBytes_[stream] += length;
  moviEnd_ += chunk;
  largestChunk_ = std::max(largestChunk_, std::uint32_t(length));
  return true;
}

// The order is fixed by the nesting: the stream indexes lie inside the movi list and count in its
// size, while idx1 follows the list and counts only in the RIFF size.
bool AviWriter::EndRiff(bool last) {
  const int blockAlign = channels_ * bits_ / 8;
  for (int s = 0; s < kStreams; ++s) {
    if (part_[s].empty())
      continue;
    Bytes entries = IndexHead(kIndexOfChunks, part_[s].size(), kChunkIds[s]);
    // The 64-bit base for the 32-bit offsets below, which lets parts beyond 4 GiB be addressed.
    entries.U64(std::uint64_t(moviAt_));
    entries.U32(0);
    for (const PartEntry& e : part_[s]) {
      entries.U32(e.offset);
      entries.U32(e.size);
    }
    Bytes index;
    index.Chunk(kPartIndexIds[s], entries.data);
    if (!WriteAt(moviEnd_, index.data))
      return false;
    // Video lasts as many ticks as it has frames, audio as many as it has sample blocks: 16000
    // bytes of 16-bit mono are 8000.
    const qint64 duration = s == kVideo ? qint64(part_[s].size()) : partBytes_[s] / blockAlign;
    superIndex_[s].push_back(
        {std::uint64_t(moviEnd_), std::uint32_t(index.data.size()), std::uint32_t(duration)});
    moviEnd_ += index.data.size();
    part_[s].clear();
    partBytes_[s] = 0;
  }
  Bytes size;
  // The size counts from the "movi" id on. One frame of 100 bytes gives 4 + 108, and its index 8 +
  // 24 + 8 more: 152.
  size.U32(std::uint32_t(moviEnd_ - moviAt_));
  if (!WriteAt(moviAt_ - 4, size.data))
    return false;
  qint64 end = moviEnd_;
  const bool first = riffAt_ == 0;
  if (first) {
    Bytes idx1;
    for (const LegacyEntry& entry : legacy_) {
      idx1.Id(entry.id);
      idx1.U32(entry.flags);
      idx1.U32(entry.offset);
      idx1.U32(entry.size);
    }
    Bytes index;
    index.Chunk("idx1", idx1.data);
    if (!WriteAt(end, index.data))
      return false;
    end += index.data.size();
    legacy_.clear();
    legacy_.shrink_to_fit();
    // Kept because the main header counts the first part's frames alone; the total of all parts
    // goes into "dmlh".
    firstRiffFrames_ = videoFrames_;
  }
  Bytes riffSize;
  // A RIFF size leaves out the id and the size field itself, 8 bytes.
  riffSize.U32(std::uint32_t(end - riffAt_ - 8));
  if (first)
    firstRiffSize_ = std::uint32_t(end - 8); // written with the header
  else if (!WriteAt(riffAt_ + 4, riffSize.data))
    return false;
  if (last)
    return true;
  Bytes next;
  next.Id("RIFF");
  next.U32(0);
  next.Id("AVIX");
  riffAt_ = end;
  // "RIFF", its size and "AVIX" take 12 bytes, "LIST" and its size 8; then comes "movi".
  moviAt_ = riffAt_ + 12 + 8;
  moviEnd_ = moviAt_ + 4;
  return WriteAt(riffAt_, next.data + MoviListStart());
}

bool AviWriter::WriteVideoFrame(const void* data, int length, bool keyFrame) {
  if (!WriteChunk(kVideo, keyFrame ? "00db" : "00dc", data, length, keyFrame))
    return false;
  ++videoFrames_;
  return true;
}

bool AviWriter::WriteAudio(const void* data, int length) {
  // Audio is refused until SetAudioFormat was called. Its chunks all count as key frames, since
  // PCM can be entered at any of them.
  if (!hasAudio_ || !WriteChunk(kAudio, "01wb", data, length, true))
    return false;
  audioBytes_ += length;
  return true;
}

QByteArray AviWriter::SuperIndex(int stream) const {
  Bytes indx = IndexHead(kIndexOfIndexes, superIndex_[stream].size(), kChunkIds[stream]);
  for (int i = 0; i < 3; ++i)
    indx.U32(0);
  for (const SuperEntry& e : superIndex_[stream]) {
    indx.U64(e.offset);
    indx.U32(e.size);
    indx.U32(e.duration);
  }
  // Filled to a fixed length, so the header does not grow with the parts: 3 entries use 24 + 48 =
  // 72 bytes and 8144 zeros follow.
  indx.data.append(kSuperIndexBytes - indx.data.size(), '\0'); // room that stays unused
  Bytes chunk;
  chunk.Chunk("indx", indx.data);
  return chunk.data;
}

QByteArray AviWriter::HeaderList() const {
  // 29.97 frames per second are written as 29970 over a scale of 1000.
  const auto rate = std::uint32_t(std::llround(fps_ * kRateScale));
  const int blockAlign = channels_ * bits_ / 8;
  const bool audio = hasAudio_ && audioBytes_ > 0;
  Bytes avih;
  avih.U32(std::uint32_t(std::llround(1e6 / fps_)));
  // An upper estimate of the bytes per second: every frame as large as the largest chunk.
  avih.U32(std::uint32_t(std::llround(largestChunk_ * fps_)));
  avih.U32(0);
  avih.U32(kHasIndex | kIsInterleaved);
  avih.U32(std::uint32_t(firstRiffFrames_ >= 0 ? firstRiffFrames_ : videoFrames_));
  avih.U32(0);
  avih.U32(audio ? 2 : 1);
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
  video.data += SuperIndex(kVideo);

  Bytes streams;
  streams.List("strl", video.data);
  if (audio) {
    Bytes sound;
    const char none[4] = {0, 0, 0, 0};
    // Rate over scale gives the sample rate: 16-bit mono at 8000 Hz has 16000 over 2. The length
    // is in sample blocks, and the buffer size is one second of sound.
    sound.Chunk("strh", streamHeader("auds", none, std::uint32_t(blockAlign),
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
    sound.Chunk("strf", wave.data);
    sound.data += SuperIndex(kAudio);
    streams.List("strl", sound.data);
  }
  Bytes extended;
  extended.U32(std::uint32_t(videoFrames_)); // the frames of every part
  extended.data.append(kExtendedHeaderBytes - 4, '\0');
  Bytes dmlh;
  dmlh.Chunk("dmlh", extended.data);
  streams.List("odml", dmlh.data);

  Bytes header;
  header.Chunk("avih", avih.data);
  header.data += streams.data;
  Bytes hdrl;
  hdrl.List("hdrl", header.data);
  return hdrl.data;
}

bool AviWriter::Close() {
  // With nothing open this changes nothing, so opening and the destructor can call it at any time.
  if (!IsOpen())
    return false;
  // Must come before HeaderList: it adds the last super index entries and sets the first part's
  // size. After a failed write nothing more is written.
  bool ok = !failed_ && EndRiff(true);
  Bytes front;
  front.Id("RIFF");
  front.U32(firstRiffSize_);
  front.Id("AVI ");
  front.data += HeaderList();
  // The filler, less the 8 bytes of its own chunk header, brings the front to exactly kHeaderRoom,
  // where the movi list begins. A negative value fails the close, as the header would overwrite
  // that list.
  const qint64 filler = kHeaderRoom - front.data.size() - 8;
  front.Chunk("JUNK", QByteArray(std::max<qint64>(filler, 0), '\0'));
  ok = ok && filler >= 0 && WriteAt(0, front.data);
  if (ok && out_ == &file_ && !file_.flush()) {
    error_ = SystemError();
    ok = false;
  }
  if (out_ == &file_)
    file_.close();
  out_ = nullptr;
  return ok;
}
