// Voice frames are outside input: the decoders keep to the input length and the output capacity
// they are given, whatever the frame headers claim.
#include "events/AudioDecodeG711.h"
#include "events/G726ADecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const int capacity = data[0] * 8; // bytes of output room, picked by the input
  std::vector<short> out(std::size_t(capacity / 2));
  // Copies, so that a read past the input is a read past an allocation of its own size.
  const std::vector<std::uint8_t> frames(data + 1, data + size);
  CAudioDecode_G711 g711;
  g711.Decode(frames.data(), int(frames.size()), out.data(), capacity);
  CG726ADecoder g726;
  // G.726 carries its state from frame to frame: every frame of the input goes through one decoder.
  for (std::size_t at = 0; at + 4 <= frames.size(); at += 4 + 2 * std::size_t(frames[at + 2])) {
    int bytes = 0;
    g726.Decode(out.data(), capacity, frames.data() + at, int(frames.size() - at), &bytes);
  }
  return 0;
}
