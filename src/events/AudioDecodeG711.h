#pragma once
// G.711 decoder over the device SDK's voice codec: a run of frames (4-byte header, byte 2 the
// payload length in 16-bit words) becomes 16-bit mono PCM at 8 kHz. The frames are outside input.

#include "adapters/HiVoice.h"

class CAudioDecode_G711 {
public:
  CAudioDecode_G711();
  virtual ~CAudioDecode_G711() = default;
  // Bytes of PCM written to out, which holds outCapacity bytes. Decoding ends before a frame
  // that runs past the input or whose samples do not fit; a frame the codec refuses is skipped.
  virtual int Decode(const void* data, int length, short* out, int outCapacity);

private:
  HI_VOICE_STATE state_{};
};
