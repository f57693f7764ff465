#pragma once
// G.711 encoder over the device SDK's voice codec: 16-bit mono PCM at 8 kHz is coded in blocks
// of 160 bytes (80 samples), each block one frame of 84 bytes (a 4-byte header whose byte 2 is
// the payload length in 16-bit words). Input that does not fill a block waits for the next call.

#include "adapters/HiVoice.h"

class CAudioEncode_G711 {
public:
  static constexpr int kBlockBytes = 160;
  static constexpr int kFrameBytes = HI_VOICE_HEADER_SIZE + kBlockBytes / 2;

  CAudioEncode_G711();
  virtual ~CAudioEncode_G711() = default;
  // Bytes of coded frames written to out, which holds outCapacity bytes. A frame that would not
  // fit is not coded (kFrameBytes per block of input is always enough).
  virtual int Encode(const char* pcm, int length, unsigned char* out, int outCapacity);
  int PendingBytes() const { return pending_; }

private:
  int CodeBlock(const char* block, unsigned char* out, int capacity);

  HI_VOICE_STATE state_{};
  int pending_ = 0;
  char buffer_[kBlockBytes] = {};
};
