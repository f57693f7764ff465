// Voice frames from devices and recordings arrive one after another into one decoder state, which
// is the caller's memory: any sequence of frames, from any state, decodes or is refused, inside
// the output.
#include "adapters/HiVoice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + HI_VOICE_HEADER_SIZE)
    return 0;
  HI_VOICE_STATE state;
  HI_VOICE_DecReset(&state, (data[0] & 1) ? HI_VOICE_G726 : HI_VOICE_G711);
  std::size_t at = 1;
  // A state the caller scribbled over: the codec's words (the first 64 bytes after the mode and
  // the mark) come from the input.
  if (data[0] & 2) {
    const std::size_t taken = std::min<std::size_t>(size - at, 64);
    std::memcpy(&state.words[2], data + at, taken);
    at += taken;
  }
  short pcm[HI_VOICE_MAX_SAMPLES];
  while (at + HI_VOICE_HEADER_SIZE <= size) {
    // The frame as it would sit in a buffer: its announced payload may run past the input.
    unsigned char frame[HI_VOICE_HEADER_SIZE + 510] = {};
    std::memcpy(frame, data + at, std::min(size - at, sizeof frame));
    int samples = 0;
    HI_VOICE_DecodeFrame(&state, frame, pcm, &samples);
    at += HI_VOICE_HEADER_SIZE + 2 * std::size_t(frame[2]);
  }
  return 0;
}
