// Voice frames are outside input: the decoders keep to the input length and the output capacity
// they are given, whatever the frame headers claim.
#include "events/AudioDecodeG711.h"
#include "events/G726ADecoder.h"

#include <algorithm>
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
  // Each decoder takes the frames of a stream one after another, as a device sends them: what one
  // frame leaves behind meets the next. The frames' lengths come from their headers.
  for (std::size_t at = 0; at + 4 <= frames.size(); at += 4 + 2 * std::size_t(frames[at + 2])) {
    const int left = int(frames.size() - at);
    g711.Decode(frames.data() + at, std::min(left, 4 + 2 * int(frames[at + 2])), out.data(),
                capacity);
    int bytes = 0;
    g726.Decode(out.data(), capacity, frames.data() + at, left, &bytes);
  }
  return 0;
}
