/*
 * Turns G.726 voice frames into 16-bit PCM and back, one frame per call. Each direction has its
 * own codec state that adapts from frame to frame, so the frames of one stream go through in
 * order. The constructor resets the decoder, and InitEncoder must run before the first Encode.
 */
#include "events/G726ADecoder.h"

CG726ADecoder::CG726ADecoder() { HI_VOICE_DecReset(&decoder_, HI_VOICE_G726); }

bool CG726ADecoder::Decode(short* out, int outCapacity, const void* frame, int frameLength,
                           int* outBytes) {
  if (outBytes)
    *outBytes = 0;
  if (!out || !frame || !outBytes || frameLength < HI_VOICE_HEADER_SIZE)
    return false;
  const auto* in = static_cast<const unsigned char*>(frame);
  // 80 words, for example, are 160 code bytes, which become 320 samples or 640 PCM bytes.
  const int words = in[2];
  // Four samples a word: the frame must be whole and its samples must fit.
  if (HI_VOICE_HEADER_SIZE + 2 * words > frameLength || 4 * words * 2 > outCapacity)
    return false;
  int samples = 0;
  if (HI_VOICE_DecodeFrame(&decoder_, in, out, &samples) != 0)
    return false;
  *outBytes = samples * 2;
  return true;
}

int CG726ADecoder::InitEncoder() {
  HI_VOICE_EncReset(&encoder_, HI_VOICE_G726);
  inputFormat_ = WaveFormat{};
  return 16;
}

bool CG726ADecoder::Encode(const short* pcm, int length, unsigned char* out, int outCapacity,
                           int* outBytes) {
  if (outBytes)
    *outBytes = 0;
  const int samples = length / 2;
  // A sample takes half a byte of code: 320 samples need 4 + 160 = 164 bytes.
  if (!pcm || !out || !outBytes || HI_VOICE_HEADER_SIZE + samples / 2 > outCapacity)
    return false;
  if (HI_VOICE_EncodeFrame(&encoder_, pcm, out, samples) != 0)
    return false;
  *outBytes = HI_VOICE_HEADER_SIZE + 2 * out[2]; // out is unsigned: frames of 128 words and more
  return true;
}
