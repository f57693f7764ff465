// Voice frames from devices and recordings: any bytes decode or are refused, inside the output.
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
  // The frame as it would sit in a buffer: its announced payload may run past the input.
  unsigned char frame[HI_VOICE_HEADER_SIZE + 510] = {};
  std::memcpy(frame, data + 1, std::min(size - 1, sizeof frame));
  short pcm[HI_VOICE_MAX_SAMPLES];
  int samples = 0;
  HI_VOICE_DecodeFrame(&state, frame, pcm, &samples);
  return 0;
}
