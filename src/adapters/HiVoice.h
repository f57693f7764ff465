#pragma once
// The voice codec of the ZELK SDK over 16-bit mono PCM at 8000 samples a second: mode 1 is G.711
// mu-law; mode 3 is G.726 at 32 kbit/s, two 4-bit codes a byte, the first in the low half (the
// "right-justified" packing that players read as raw G.726).
//
// A coded frame is a 4-byte header {0, 1, payload length in 16-bit words, mode} and the payload.
// So one frame carries at most 255 words: 510 samples of G.711, 1020 of G.726. The state is the
// caller's memory (1024 bytes), set up by the reset of the same mode; G.726 carries its predictor
// from frame to frame. Results: 0 on success, -1 on a bad argument or a frame that is not one.

#include <cstdint>

inline constexpr int HI_VOICE_G711 = 1;
inline constexpr int HI_VOICE_G726 = 3;
inline constexpr int HI_VOICE_HEADER_SIZE = 4;
inline constexpr int HI_VOICE_MAX_SAMPLES = 1020; // of one frame, either mode

struct HI_VOICE_STATE {
  std::uint32_t words[256];
};

int HI_VOICE_EncReset(HI_VOICE_STATE* state, int mode);
int HI_VOICE_DecReset(HI_VOICE_STATE* state, int mode);
// Codes samples (G.711: an even count up to 510; G.726: a multiple of 4 up to 1020) into one
// frame of 4 + samples (G.711) or 4 + samples / 2 (G.726) bytes.
int HI_VOICE_EncodeFrame(HI_VOICE_STATE* state, const short* pcm, unsigned char* frame,
                         int samples);
// Decodes one frame; samples receives the number written to pcm, which must hold the frame's
// (2 per payload word for G.711, 4 for G.726; at most HI_VOICE_MAX_SAMPLES).
int HI_VOICE_DecodeFrame(HI_VOICE_STATE* state, const unsigned char* frame, short* pcm,
                         int* samples);
