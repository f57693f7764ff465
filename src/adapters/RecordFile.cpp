#include "adapters/RecordFile.h"

namespace {

void PutU32(QByteArray& bytes, int offset, quint32 value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

bool RecordFile::Open(const QString& path, QString* error) {
  Close();
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error)
      *error = file_.errorString();
    return false;
  }
  return true;
}

bool RecordFile::WriteVideo(const QByteArray& payload, bool keyFrame, int width, int height,
                            int fps) {
  if (!file_.isOpen())
    return false;
  QByteArray bytes;
  if (frames_ == 0)
    bytes = Header(width, height, fps);
  bytes += VideoChunk(payload, keyFrame);
  if (file_.write(bytes) != bytes.size())
    return false;
  ++frames_;
  return true;
}

void RecordFile::Close() {
  if (file_.isOpen())
    file_.close();
  frames_ = 0;
}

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
  header[101] = char(fps & 0x1F);
  header[102] = char(ResolutionCode(width, height));
  return header;
}

QByteArray RecordFile::VideoChunk(const QByteArray& payload, bool keyFrame) {
  QByteArray chunk(kChunkHeaderSize, '\0');
  chunk.replace(1, 7, keyFrame ? "0dcH264" : "1dcH264");
  PutU32(chunk, 8, quint32(payload.size()));
  chunk += payload;
  chunk.append((8 - chunk.size() % 8) % 8, '\0');
  return chunk;
}
