/*
 * Walks a buffer of voice frames by the length in each header and decodes them through one codec
 * state that carries over between calls.
 */
#include "events/AudioDecodeG711.h"

CAudioDecode_G711::CAudioDecode_G711() { HI_VOICE_DecReset(&state_, HI_VOICE_G711); }

int CAudioDecode_G711::Decode(const void* data, int length, short* out, int outCapacity) {
  if (!data || !out || length <= 0 || outCapacity <= 0)
    return 0;
  const auto* in = static_cast<const unsigned char*>(data);
  const int capacity = outCapacity / 2;
  int produced = 0;
  for (int at = 0; length - at >= HI_VOICE_HEADER_SIZE;) {
    const int words = in[at + 2];
    // A length of 40 words makes a frame of 84 bytes that needs room for 80 samples.
    const int frameBytes = HI_VOICE_HEADER_SIZE + 2 * words;
    if (frameBytes > length - at || 2 * words > capacity - produced)
      break;
    int count = words;
    if (HI_VOICE_DecodeFrame(&state_, in + at, out + produced, &count) == 0)
      produced += count;
    at += frameBytes;
  }
  return produced * 2;
}
