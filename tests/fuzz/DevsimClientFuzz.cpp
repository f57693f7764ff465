// What a hostile device can send the client: a frame stream whose payloads go through every
// decoder of device-to-client messages (network records too), and search-answer datagrams.
#include "adapters/DevsimProtocol.h"
#include "adapters/DevsimSearch.h"

#include <cstddef>
#include <cstdint>

using namespace devsim;

namespace {

template <class T> void Try(const QByteArray& payload) {
  T message;
  Decode(payload, &message);
}

void DecodeAll(const QByteArray& p) {
  Try<HelloReply>(p);
  Try<LoginReply>(p);
  Try<DeviceInfo>(p);
  Try<Ping>(p);
  Try<StreamReply>(p);
  Try<ChannelSwitch>(p);
  Try<SnapshotReply>(p);
  Try<CruiseState>(p);
  Try<ColorParams>(p);
  Try<ConfigValues>(p);
  Try<AudioFrame>(p);
  Try<VideoFrame>(p);
  Try<Event>(p);
  Try<ErrorReply>(p);
  Try<SearchAnswer>(p);
  Try<NetChangeReply>(p);
  NetSettings settings;
  ParseNetRecord(p, &settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  DecodeAll(bytes);

  // As a stream, in two reads split where the first byte says.
  FrameDecoder decoder;
  const qsizetype split = bytes.isEmpty() ? 0 : std::uint8_t(bytes[0]) % (bytes.size() + 1);
  decoder.Append(bytes.constData(), split);
  Frame frame;
  for (int round = 0; round < 2; ++round) {
    while (decoder.Next(&frame, nullptr) == FrameDecoder::Status::Ready)
      DecodeAll(frame.payload);
    decoder.Append(bytes.constData() + split, bytes.size() - split);
  }

  QString error;
  if (DecodeDatagram(bytes, &frame, &error))
    Try<SearchAnswer>(frame.payload);
  return 0;
}
