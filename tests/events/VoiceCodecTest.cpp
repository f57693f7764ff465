// The voice codecs against ffmpeg: what our G.711 and G.726 encoders write, ffmpeg decodes back to
// the signal that went in; and the decoders stay inside their input and output whatever the
// frame headers claim.
#include "events/AudioDecodeG711.h"
#include "events/AudioEncodeG711.h"
#include "events/G726ADecoder.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Two tones and a slow swell, so that the adaptive coder has something to follow.
std::vector<short> Speechlike(int samples) {
  std::vector<short> pcm(size_t(samples), 0);
  for (int i = 0; i < samples; ++i) {
    const double t = i / 8000.0;
    const double swell = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 1.5 * t);
    pcm[size_t(i)] = short(swell * (9000 * std::sin(2 * std::numbers::pi * 440 * t) +
                                    4000 * std::sin(2 * std::numbers::pi * 1230 * t)));
  }
  return pcm;
}

// Signal-to-noise ratio in dB of decoded against original over their common length, skipping
// the first skip samples (an adaptive coder's start).
double Snr(const std::vector<short>& original, const std::vector<short>& decoded, size_t skip = 0) {
  double signal = 0, noise = 0;
  for (size_t i = skip; i < std::min(original.size(), decoded.size()); ++i) {
    signal += double(original[i]) * original[i];
    noise += std::pow(double(original[i]) - decoded[i], 2);
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// The payloads of the frames, headers dropped: the raw stream a player reads.
QByteArray Payloads(const QByteArray& frames) {
  QByteArray raw;
  for (qsizetype at = 0; at + 4 <= frames.size();) {
    const int bytes = 2 * quint8(frames[at + 2]);
    raw += frames.mid(at + 4, bytes);
    at += 4 + bytes;
  }
  return raw;
}

// ffmpeg's decoding of raw coded audio to 16-bit PCM; empty when ffmpeg is missing or fails.
std::vector<short> FfmpegDecode(const QByteArray& raw, const QStringList& inputFormat) {
  const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
  QTemporaryDir dir;
  QFile in(dir.filePath("in.raw"));
  if (ffmpeg.isEmpty() || !in.open(QIODevice::WriteOnly) || in.write(raw) != raw.size())
    return {};
  in.close();
  QProcess process;
  process.start(ffmpeg, QStringList{"-v", "error", "-y"} + inputFormat +
                            QStringList{"-i", in.fileName(), "-f", "s16le", "-ac", "1", "-ar",
                                        "8000", dir.filePath("out.pcm")});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << process.readAllStandardError().toStdString();
    return {};
  }
  QFile out(dir.filePath("out.pcm"));
  out.open(QIODevice::ReadOnly);
  const QByteArray bytes = out.readAll();
  std::vector<short> pcm(size_t(bytes.size() / 2));
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

void RequireFfmpeg() {
  if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
    GTEST_SKIP() << "ffmpeg is not installed (tools/setup/deps.sh installs it)";
}

} // namespace

TEST(VoiceCodecTest, G711FramesAreMuLawThatFfmpegDecodesToTheInput) {
  RequireFfmpeg();
  const std::vector<short> pcm = Speechlike(16000);
  CAudioEncode_G711 encoder;
  QByteArray frames;
  // Pieces of odd sizes: the encoder keeps what does not fill a block for the next call.
  const char* bytes = reinterpret_cast<const char*>(pcm.data());
  const int total = int(pcm.size() * 2);
  for (int at = 0, piece = 37; at < total; at += piece, piece = piece * 3 % 401 + 1) {
    unsigned char out[4096];
    const int n = encoder.Encode(bytes + at, std::min(piece, total - at), out, sizeof out);
    frames.append(reinterpret_cast<const char*>(out), n);
  }
  EXPECT_EQ(frames.size(), total / 160 * 84) << "one 84-byte frame a 160-byte block";

  const std::vector<short> decoded =
      FfmpegDecode(Payloads(frames), {"-f", "mulaw", "-ar", "8000", "-ac", "1"});
  ASSERT_EQ(decoded.size(), pcm.size());
  EXPECT_GT(Snr(pcm, decoded), 30);

  CAudioDecode_G711 ours;
  std::vector<short> back(pcm.size());
  EXPECT_EQ(ours.Decode(frames.data(), int(frames.size()), back.data(), int(back.size() * 2)),
            total);
  EXPECT_EQ(back, decoded) << "our decoder and ffmpeg agree sample for sample";
}

TEST(VoiceCodecTest, G726FramesAreG726ThatFfmpegDecodesToTheInput) {
  RequireFfmpeg();
  const std::vector<short> pcm = Speechlike(16000);
  CG726ADecoder codec;
  EXPECT_EQ(codec.InitEncoder(), 16);
  QByteArray frames;
  for (size_t at = 0; at < pcm.size(); at += 320) {
    unsigned char out[4 + 160];
    int n = 0;
    ASSERT_TRUE(codec.Encode(pcm.data() + at, 640, out, sizeof out, &n));
    ASSERT_EQ(n, 164);
    frames.append(reinterpret_cast<const char*>(out), n);
  }
  const std::vector<short> decoded =
      FfmpegDecode(Payloads(frames), {"-f", "g726le", "-code_size", "4", "-sample_rate", "8000"});
  ASSERT_EQ(decoded.size(), pcm.size());
  EXPECT_GT(Snr(pcm, decoded, 400), 20);

  std::vector<short> ours;
  for (qsizetype at = 0; at < frames.size(); at += 164) {
    short out[320];
    int n = 0;
    ASSERT_TRUE(codec.Decode(out, sizeof out, frames.data() + at, 164, &n));
    ours.insert(ours.end(), out, out + n / 2);
  }
  EXPECT_GT(Snr(decoded, ours), 30) << "our decoder follows ffmpeg's";
}

TEST(VoiceCodecTest, G711EncoderCodesWholeBlocksAndKeepsTheRest) {
  const std::vector<short> pcm = Speechlike(200);
  const char* bytes = reinterpret_cast<const char*>(pcm.data());
  CAudioEncode_G711 encoder;
  unsigned char out[1024];
  EXPECT_EQ(encoder.Encode(bytes, 100, out, sizeof out), 0);
  EXPECT_EQ(encoder.PendingBytes(), 100);
  EXPECT_EQ(encoder.Encode(bytes + 100, 100, out, sizeof out), 84);
  EXPECT_EQ(encoder.PendingBytes(), 40);
  EXPECT_EQ(out[2], 40) << "the header counts 16-bit words";
  EXPECT_EQ(encoder.Encode(bytes + 200, 160, out, 83), 0) << "a frame that does not fit";
}

// Frames whose headers claim more than is there, and outputs too small for them.
TEST(VoiceCodecTest, DecodersStayInsideInputAndOutput) {
  const std::vector<short> pcm = Speechlike(480);
  CAudioEncode_G711 encoder;
  unsigned char frames[3 * 84];
  ASSERT_EQ(encoder.Encode(reinterpret_cast<const char*>(pcm.data()), 480, frames, sizeof frames),
            3 * 84);
  struct Case {
    const char* what;
    int length;
    int capacity;
    int bytes;
  };
  const Case cases[] = {
      {"all three frames", 3 * 84, 960, 480}, {"the last frame cut short", 3 * 84 - 1, 960, 320},
      {"only a header", 4, 960, 0},           {"room for two frames", 3 * 84, 479, 320},
      {"room for none", 3 * 84, 159, 0},
  };
  for (const Case& c : cases) {
    CAudioDecode_G711 decoder;
    std::vector<short> out(size_t(c.capacity / 2) + 1, 0x5A5A);
    EXPECT_EQ(decoder.Decode(frames, c.length, out.data(), c.capacity), c.bytes) << c.what;
    EXPECT_EQ(out.back(), 0x5A5A) << c.what << ": nothing written past the capacity";
  }

  // A G.726 frame of 255 words: its size reads right (the length byte is unsigned).
  CG726ADecoder codec;
  codec.InitEncoder();
  std::vector<short> long_(HI_VOICE_MAX_SAMPLES, 1000);
  unsigned char frame[4 + 510];
  int n = 0;
  ASSERT_TRUE(codec.Encode(long_.data(), HI_VOICE_MAX_SAMPLES * 2, frame, sizeof frame, &n));
  EXPECT_EQ(n, 514);
  EXPECT_FALSE(codec.Encode(long_.data(), HI_VOICE_MAX_SAMPLES * 2, frame, 513, &n));
  short out[HI_VOICE_MAX_SAMPLES];
  EXPECT_FALSE(codec.Decode(out, sizeof out, frame, 513, &n)) << "cut short";
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(codec.Decode(out, sizeof out - 2, frame, 514, &n)) << "no room";
  EXPECT_TRUE(codec.Decode(out, sizeof out, frame, 514, &n));
  EXPECT_EQ(n, HI_VOICE_MAX_SAMPLES * 2);
  CG726ADecoder fresh;
  EXPECT_FALSE(fresh.Encode(long_.data(), 640, frame, sizeof frame, &n)) << "encoder not set up";
}
