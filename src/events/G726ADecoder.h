#pragma once
// G.726 (32 kbit/s) over the device SDK's voice codec: one frame at a time each way, a frame being
// a 4-byte header (byte 2 the payload length in 16-bit words, read unsigned) and its codes.
// The PCM side is 16-bit mono at 8 kHz, as both wave formats say.

#include "adapters/HiVoice.h"

#include <cstdint>

struct WaveFormat {
  std::uint16_t formatTag = 1; // PCM
  std::uint16_t channels = 1;
  std::uint32_t samplesPerSec = 8000;
  std::uint32_t avgBytesPerSec = 16000;
  std::uint16_t blockAlign = 2;
  std::uint16_t bitsPerSample = 16;
  std::uint16_t extraSize = 0;
};

class CG726ADecoder {
public:
  CG726ADecoder();
  virtual ~CG726ADecoder() = default;
  // Decodes the frame at the start of frameLength bytes into out (outCapacity bytes); outBytes
  // receives the PCM bytes. False, with 0 bytes, for a frame that is cut short, does not fit or
  // is refused by the codec.
  virtual bool Decode(short* out, int outCapacity, const void* frame, int frameLength,
                      int* outBytes);
  int InitEncoder();
  // Codes length bytes of PCM (length / 2 samples, a multiple of 4 up to HI_VOICE_MAX_SAMPLES)
  // into one frame in out (outCapacity bytes); outBytes receives its size.
  bool Encode(const short* pcm, int length, unsigned char* out, int outCapacity, int* outBytes);
  void GetOutputFormat(WaveFormat* format) const { *format = outputFormat_; }
  void GetInputFormat(WaveFormat* format) const { *format = inputFormat_; }

private:
  HI_VOICE_STATE decoder_{};
  WaveFormat outputFormat_;
  HI_VOICE_STATE encoder_{};
  WaveFormat inputFormat_;
};
