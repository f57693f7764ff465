// The voice codec: both modes code a tone with little loss, frames carry their length in words,
// ADPCM carries its state across frames, and frames that are not frames are refused.
#include "adapters/HiVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<short> Tone(int samples, double hz = 440) {
  std::vector<short> pcm(size_t(samples), 0);
  for (int i = 0; i < samples; ++i)
    pcm[size_t(i)] = short(12000 * std::sin(2 * std::numbers::pi * hz * i / 8000));
  return pcm;
}

// Signal-to-noise ratio in dB of decoded against original.
double Snr(const std::vector<short>& original, const std::vector<short>& decoded) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    signal += double(original[i]) * original[i];
    noise += std::pow(double(original[i]) - decoded[i], 2);
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// Codes pcm in frames of frameSamples and decodes them again with one state each way.
std::vector<short> RoundTrip(int mode, const std::vector<short>& pcm, int frameSamples,
                             std::vector<int>* frameBytes = nullptr) {
  HI_VOICE_STATE enc, dec;
  EXPECT_EQ(HI_VOICE_EncReset(&enc, mode), 0);
  EXPECT_EQ(HI_VOICE_DecReset(&dec, mode), 0);
  std::vector<short> out;
  for (size_t at = 0; at < pcm.size(); at += size_t(frameSamples)) {
    unsigned char frame[4 + 1024];
    EXPECT_EQ(HI_VOICE_EncodeFrame(&enc, pcm.data() + at, frame, frameSamples), 0);
    if (frameBytes)
      frameBytes->push_back(4 + 2 * frame[2]);
    short decoded[HI_VOICE_MAX_SAMPLES];
    int count = frame[2];
    EXPECT_EQ(HI_VOICE_DecodeFrame(&dec, frame, decoded, &count), 0);
    out.insert(out.end(), decoded, decoded + count);
  }
  return out;
}

TEST(HiVoiceTest, BothModesCodeAToneInFramesOfTheirSize) {
  const std::vector<short> pcm = Tone(8000);
  std::vector<int> bytes;
  const std::vector<short> g711 = RoundTrip(HI_VOICE_G711, pcm, 80, &bytes);
  ASSERT_EQ(g711.size(), pcm.size());
  EXPECT_EQ(bytes.front(), 84) << "80 samples of G.711: 40 words";
  EXPECT_GT(Snr(pcm, g711), 30);

  bytes.clear();
  const std::vector<short> adpcm = RoundTrip(HI_VOICE_G726, pcm, 320, &bytes);
  ASSERT_EQ(adpcm.size(), pcm.size());
  EXPECT_EQ(bytes.front(), 164) << "320 samples of 4-bit ADPCM: 80 words";
  // The predictor runs on across frames: decoding them with one state is as good as one frame.
  EXPECT_GT(Snr(pcm, adpcm), 20);
}

TEST(HiVoiceTest, BadCallsAndForeignFramesAreRefused) {
  HI_VOICE_STATE state{};
  const std::vector<short> pcm = Tone(80);
  unsigned char frame[4 + 1024];
  EXPECT_NE(HI_VOICE_EncodeFrame(&state, pcm.data(), frame, 80), 0) << "never reset";
  EXPECT_NE(HI_VOICE_EncReset(&state, 2), 0) << "no such mode";
  ASSERT_EQ(HI_VOICE_EncReset(&state, HI_VOICE_G711), 0);
  EXPECT_NE(HI_VOICE_EncodeFrame(&state, pcm.data(), frame, 79), 0) << "odd sample count";
  EXPECT_NE(HI_VOICE_EncodeFrame(&state, pcm.data(), frame, 512), 0) << "more than a frame";
  ASSERT_EQ(HI_VOICE_EncodeFrame(&state, pcm.data(), frame, 80), 0);

  HI_VOICE_STATE adpcm;
  ASSERT_EQ(HI_VOICE_DecReset(&adpcm, HI_VOICE_G726), 0);
  short out[HI_VOICE_MAX_SAMPLES];
  int count = 0;
  EXPECT_NE(HI_VOICE_DecodeFrame(&adpcm, frame, out, &count), 0) << "a G.711 frame";
  frame[1] = 7;
  HI_VOICE_STATE g711;
  ASSERT_EQ(HI_VOICE_DecReset(&g711, HI_VOICE_G711), 0);
  EXPECT_NE(HI_VOICE_DecodeFrame(&g711, frame, out, &count), 0) << "not a frame header";

  // A state the caller scribbled over still decodes inside its tables.
  std::fill(std::begin(adpcm.words) + 2, std::end(adpcm.words), 0xFFFFFFFFu);
  const unsigned char loud[4 + 2] = {0, 1, 1, HI_VOICE_G726, 0x77, 0xFF};
  ASSERT_EQ(HI_VOICE_DecodeFrame(&adpcm, loud, out, &count), 0);
  EXPECT_EQ(count, 4);
}

} // namespace
