// What the sound output is given of a device's audio frame: 16-bit samples as they are, G.711
// mu-law codes decoded one sample a code, nothing of a frame it cannot play.
#include "adapters/DeviceAudio.h"
#include "adapters/HiVoice.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace devsim;

namespace {

QByteArray Pcm(const std::vector<short>& samples) {
  QByteArray out(qsizetype(samples.size() * 2), Qt::Uninitialized);
  qToLittleEndian<qint16>(samples.data(), qsizetype(samples.size()), out.data());
  return out;
}

std::vector<short> Ramp(int count) {
  std::vector<short> samples;
  for (int i = 0; i < count; ++i)
    samples.push_back(short((i * 997) % 60000 - 30000));
  return samples;
}

// The codes of the samples and the samples they decode to, by the codec itself.
std::pair<QByteArray, QByteArray> MuLawOf(const std::vector<short>& samples) {
  QByteArray codes, decoded;
  for (size_t at = 0; at < samples.size(); at += 2) {
    HI_VOICE_STATE state;
    HI_VOICE_EncReset(&state, HI_VOICE_G711);
    short pair[2] = {samples[at], at + 1 < samples.size() ? samples[at + 1] : short(0)};
    unsigned char frame[HI_VOICE_HEADER_SIZE + 2];
    EXPECT_EQ(HI_VOICE_EncodeFrame(&state, pair, frame, 2), 0);
    HI_VOICE_DecReset(&state, HI_VOICE_G711);
    short back[2];
    int count = 0;
    EXPECT_EQ(HI_VOICE_DecodeFrame(&state, frame, back, &count), 0);
    const int n = at + 1 < samples.size() ? 2 : 1;
    codes.append(reinterpret_cast<const char*>(frame + HI_VOICE_HEADER_SIZE), n);
    decoded += Pcm(std::vector<short>(back, back + n));
  }
  return {codes, decoded};
}

} // namespace

TEST(DeviceAudioTest, FramesDecodeToPcmOrToNothing) {
  const std::vector<short> ramp = Ramp(1201); // odd, and more than two codec frames
  const auto [codes, decoded] = MuLawOf(ramp);
  struct Case {
    const char* name;
    AudioCodec codec;
    int rate;
    QByteArray data;
    QByteArray expected;
  } cases[] = {
      {"pcm as it is", AudioCodec::Pcm16, 8000, Pcm(ramp), Pcm(ramp)},
      {"pcm, a stray last byte cut", AudioCodec::Pcm16, 8000, Pcm({1, -2}) + 'x', Pcm({1, -2})},
      {"mu-law, one sample a code", AudioCodec::G711u, 8000, codes, decoded},
      {"mu-law, one code", AudioCodec::G711u, 8000, codes.left(1), decoded.left(2)},
      {"another rate", AudioCodec::Pcm16, 16000, Pcm(ramp), {}},
      {"mu-law at another rate", AudioCodec::G711u, 44100, codes, {}},
      {"empty", AudioCodec::G711u, 8000, {}, {}},
  };
  for (const Case& c : cases) {
    const QByteArray pcm =
        DecodeDeviceAudio(AudioFrame{1, 0, 0, c.codec, std::uint16_t(c.rate), c.data});
    EXPECT_EQ(pcm, c.expected) << c.name;
  }
  EXPECT_EQ(decoded.size(), 2 * 1201);
}
