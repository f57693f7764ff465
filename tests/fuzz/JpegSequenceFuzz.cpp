// Video frames from devices go one after another through one decoder a thread, which keeps its
// decompressor and row buffers between them: any sequence of frames, damaged ones among whole
// ones, decodes or is refused, and a refused frame leaves the decoder fit for the next.
#include "adapters/FrameBufferPool.h"
#include "adapters/JpegDecoder.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static JpegDecoder* decoder = new JpegDecoder; // as a decode thread keeps it
  static const std::shared_ptr<FrameBufferPool> pool = FrameBufferPool::Create();
  // Frames: a byte of how to decode (divisor, fitted or not), two bytes of length, the bytes.
  for (std::size_t at = 0; at + 3 <= size;) {
    const std::uint8_t how = data[at];
    const std::size_t length = std::size_t(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    const QByteArray jpeg(reinterpret_cast<const char*>(data + at),
                          qsizetype(std::min(length, size - at)));
    at += std::size_t(jpeg.size());
    const int divisor = 1 << (how & 3);
    QSize picture;
    if (!decoder->ReadSize(jpeg, &picture) || qint64(picture.width()) * picture.height() > 1 << 22)
      continue; // the size a device would not send is refused before the decode in use
    if (how & 4) {
      QImage to(QSize(1 + (how >> 3), 1 + (how >> 4)), QImage::Format_RGB32);
      const QSize scaled = JpegScaledSize(picture, divisor);
      decoder->DecodeFitted(jpeg, picture, divisor, QRect(QPoint(0, 0), scaled), to);
    } else {
      decoder->Decode(jpeg, picture, divisor, *pool);
    }
  }
  return 0;
}
