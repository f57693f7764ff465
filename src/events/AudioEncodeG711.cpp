/*
 * Cuts a stream of PCM into fixed blocks and codes each as a frame, keeping the unfilled rest and
 * the codec state from call to call.
 */
#include "events/AudioEncodeG711.h"

#include <cstring>

CAudioEncode_G711::CAudioEncode_G711() { HI_VOICE_EncReset(&state_, HI_VOICE_G711); }

int CAudioEncode_G711::CodeBlock(const char* block, unsigned char* out, int capacity) {
  if (capacity < kFrameBytes)
    return 0;
  short samples[kBlockBytes / 2];
  std::memcpy(samples, block, sizeof samples); // the input need not be aligned for shorts
  if (HI_VOICE_EncodeFrame(&state_, samples, out, kBlockBytes / 2) != 0)
    return 0;
  // The length is read back from the header just written: 40 words give 84 bytes.
  return HI_VOICE_HEADER_SIZE + 2 * out[2];
}

int CAudioEncode_G711::Encode(const char* pcm, int length, unsigned char* out, int outCapacity) {
  if (!pcm || length <= 0 || !out || outCapacity < 0)
    return 0;
  int at = 0;
  int produced = 0;
  if (pending_ > 0) {
    if (pending_ + length < kBlockBytes) {
      std::memcpy(buffer_ + pending_, pcm, size_t(length));
      pending_ += length;
      return 0;
    }
    // With 100 bytes pending and 300 new ones, 60 complete the block, 160 are coded straight from
    // the input and 80 wait.
    at = kBlockBytes - pending_;
    std::memcpy(buffer_ + pending_, pcm, size_t(at));
    pending_ = 0;
    produced += CodeBlock(buffer_, out, outCapacity);
  }
  for (; length - at >= kBlockBytes; at += kBlockBytes)
    produced += CodeBlock(pcm + at, out + produced, outCapacity - produced);
  pending_ = length - at;
  std::memcpy(buffer_, pcm + at, size_t(pending_));
  return produced;
}
