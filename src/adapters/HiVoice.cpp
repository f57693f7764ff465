#include "adapters/HiVoice.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMagic = 0x484E4F56; // marks a state that a reset set up
enum Word { Magic, Mode, Predictor, StepIndex };

constexpr int kStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int Reset(HI_VOICE_STATE* state, int mode) {
  if (!state || (mode != HI_VOICE_G711 && mode != HI_VOICE_G726))
    return -1;
  *state = HI_VOICE_STATE{};
  state->words[Magic] = kMagic;
  state->words[Mode] = std::uint32_t(mode);
  return 0;
}

bool Ready(const HI_VOICE_STATE* state) { return state && state->words[Magic] == kMagic; }

std::uint8_t MuLaw(int sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  const int sign = sample < 0 ? 0x80 : 0;
  int magnitude = std::min(sample < 0 ? -sample : sample, kClip) + kBias;
  int exponent = 7;
  for (int mask = 0x4000; exponent > 0 && !(magnitude & mask); mask >>= 1)
    --exponent;
  const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
  return std::uint8_t(~(sign | (exponent << 4) | mantissa));
}

short FromMuLaw(std::uint8_t code) {
  code = std::uint8_t(~code);
  const int exponent = (code >> 4) & 0x07;
  const int magnitude = (((code & 0x0F) << 3) + 0x84) << exponent;
  return short((code & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

// One ADPCM step: the decoded sample of a nibble, updating predictor and step index.
// The state is the caller's memory: its index is kept inside the table whatever it holds.
int StepIndexOf(const HI_VOICE_STATE* state) {
  return std::clamp(std::int32_t(state->words[StepIndex]), 0, 88);
}

short Decode(HI_VOICE_STATE* state, int nibble) {
  int predictor = std::clamp(std::int32_t(state->words[Predictor]), -32768, 32767);
  int index = StepIndexOf(state);
  const int step = kStepSizes[index];
  int delta = step >> 3;
  if (nibble & 4)
    delta += step;
  if (nibble & 2)
    delta += step >> 1;
  if (nibble & 1)
    delta += step >> 2;
  predictor = std::clamp(predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
  index = std::clamp(index + kIndexSteps[nibble & 7], 0, 88);
  state->words[Predictor] = std::uint32_t(predictor);
  state->words[StepIndex] = std::uint32_t(index);
  return short(predictor);
}

int Encode(HI_VOICE_STATE* state, int sample) {
  const int predictor = std::clamp(std::int32_t(state->words[Predictor]), -32768, 32767);
  const int step = kStepSizes[StepIndexOf(state)];
  int diff = sample - predictor;
  int nibble = 0;
  if (diff < 0) {
    nibble = 8;
    diff = -diff;
  }
  for (int bit = 4, s = step; bit > 0; bit >>= 1, s >>= 1) {
    if (diff >= s) {
      nibble |= bit;
      diff -= s;
    }
  }
  Decode(state, nibble); // the decoder's view of the sample becomes the next prediction
  return nibble;
}

} // namespace

int HI_VOICE_EncReset(HI_VOICE_STATE* state, int mode) { return Reset(state, mode); }

int HI_VOICE_DecReset(HI_VOICE_STATE* state, int mode) { return Reset(state, mode); }

int HI_VOICE_EncodeFrame(HI_VOICE_STATE* state, const short* pcm, unsigned char* frame,
                         int samples) {
  if (!Ready(state) || !pcm || !frame || samples <= 0)
    return -1;
  const int mode = int(state->words[Mode]);
  const bool g711 = mode == HI_VOICE_G711;
  if (samples % (g711 ? 2 : 4) != 0 || samples > (g711 ? 510 : HI_VOICE_MAX_SAMPLES))
    return -1;
  const int bytes = g711 ? samples : samples / 2;
  frame[0] = 0;
  frame[1] = 1;
  frame[2] = std::uint8_t(bytes / 2);
  frame[3] = std::uint8_t(mode);
  unsigned char* out = frame + HI_VOICE_HEADER_SIZE;
  for (int i = 0; i < bytes; ++i)
    out[i] = g711 ? MuLaw(pcm[i])
                  : std::uint8_t(Encode(state, pcm[2 * i]) | (Encode(state, pcm[2 * i + 1]) << 4));
  return 0;
}

int HI_VOICE_DecodeFrame(HI_VOICE_STATE* state, const unsigned char* frame, short* pcm,
                         int* samples) {
  if (!Ready(state) || !frame || !pcm || !samples)
    return -1;
  const int mode = int(state->words[Mode]);
  if (frame[0] != 0 || frame[1] != 1 || frame[3] != mode)
    return -1;
  const int bytes = 2 * frame[2];
  const unsigned char* in = frame + HI_VOICE_HEADER_SIZE;
  int produced = 0;
  for (int i = 0; i < bytes; ++i) {
    if (mode == HI_VOICE_G711) {
      pcm[produced++] = FromMuLaw(in[i]);
    } else {
      pcm[produced++] = Decode(state, in[i] & 0x0F);
      pcm[produced++] = Decode(state, in[i] >> 4);
    }
  }
  *samples = produced;
  return 0;
}
