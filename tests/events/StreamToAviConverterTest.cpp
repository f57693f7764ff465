// Device streams become AVI files that ffprobe reads as Motion-JPEG video with PCM audio: frame
// count, rate and audio as the stream said; hostile lengths in the stream take nothing with them.
#include "events/StreamToAviConverter.h"
#include "AviTestSupport.h"
#include "adapters/RecordFile.h"
#include "events/AudioEncodeG711.h"
#include "events/AviWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// An audio chunk of the stream: "<digit>wb" at bytes 1-3, the length at 4, payload from 8.
QByteArray AudioChunk(char digit, const QByteArray& payload) {
  QByteArray chunk(8, '\0');
  chunk[1] = digit;
  chunk[2] = 'w';
  chunk[3] = 'b';
  chunk[4] = char(payload.size() & 0xFF);
  chunk[5] = char(payload.size() >> 8);
  chunk += payload;
  chunk.append((8 - chunk.size() % 8) % 8, '\0');
  return chunk;
}

// 100 ms of G.711 frames of a 440 Hz tone, from sample first on.
QByteArray ToneFrames(CAudioEncode_G711& encoder, int first) {
  std::vector<short> pcm(800);
  for (int i = 0; i < 800; ++i)
    pcm[size_t(i)] = short(8000 * std::sin(2 * std::numbers::pi * 440 * (first + i) / 8000.0));
  QByteArray out(2000, '\0');
  const int n = encoder.Encode(reinterpret_cast<const char*>(pcm.data()), 1600,
                               reinterpret_cast<unsigned char*>(out.data()), int(out.size()));
  out.resize(n);
  return out;
}

// A recording stream: header, then per frame one video chunk and 100 ms of audio.
QByteArray Stream(int frames, int fps, bool audio = true) {
  QByteArray stream = RecordFile::Header(176, 144, fps);
  CAudioEncode_G711 encoder;
  for (int i = 0; i < frames; ++i) {
    stream += RecordFile::VideoChunk(Jpeg(176, 144, i), i % 5 == 0);
    if (audio)
      stream += AudioChunk('1', ToneFrames(encoder, i * 800));
  }
  return stream;
}

class StreamToAviTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("ffprobe").isEmpty())
      GTEST_SKIP() << "ffprobe is not installed (tools/setup/deps.sh installs it)";
  }
  QTemporaryDir dir;
};

} // namespace

TEST_F(StreamToAviTest, AConvertedStreamIsMotionJpegWithPcmAudio) {
  const QString avi = dir.filePath("out.avi");
  {
    StreamToAviConverter converter(avi, 0);
    ASSERT_TRUE(converter.IsOpen());
    const QByteArray stream = Stream(30, 10);
    converter.Feed(int(stream.size()), stream.data());
    EXPECT_EQ(converter.VideoFrames(), 30);
    EXPECT_EQ(converter.AudioPackets(), 30);
  }
  const QString video = Probe(avi, "stream=codec_name,codec_tag_string,width,height,r_frame_rate,"
                                   "nb_read_frames,sample_rate,channels");
  const QStringList streams = video.split("codec_name=", Qt::SkipEmptyParts);
  ASSERT_EQ(streams.size(), 2) << video.toStdString();
  EXPECT_TRUE(streams[0].startsWith("mjpeg")) << video.toStdString();
  EXPECT_TRUE(streams[0].contains("codec_tag_string=MJPG"));
  EXPECT_TRUE(streams[0].contains("width=176") && streams[0].contains("height=144"));
  EXPECT_TRUE(streams[0].contains("r_frame_rate=10/1")) << streams[0].toStdString();
  EXPECT_TRUE(streams[0].contains("nb_read_frames=30")) << streams[0].toStdString();
  EXPECT_TRUE(streams[1].startsWith("pcm_s16le")) << streams[1].toStdString();
  EXPECT_TRUE(streams[1].contains("sample_rate=8000"));
  EXPECT_TRUE(streams[1].contains("channels=1"));

  // The audio that ffmpeg reads back is the tone: 100 ms a frame, as coded.
  QProcess ffmpeg;
  ffmpeg.start(QStandardPaths::findExecutable("ffmpeg"),
               {"-v", "error", "-i", avi, "-map", "0:a", "-f", "s16le", dir.filePath("a.pcm")});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  const QByteArray pcm = Read(dir.filePath("a.pcm"));
  ASSERT_EQ(pcm.size(), 30 * 800 * 2);
  double signal = 0, noise = 0;
  for (int i = 0; i < 30 * 800; ++i) {
    const double tone = 8000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0);
    const double got = reinterpret_cast<const qint16*>(pcm.data())[i];
    signal += tone * tone;
    noise += (tone - got) * (tone - got);
  }
  EXPECT_GT(10 * std::log10(signal / noise), 30);
}

TEST_F(StreamToAviTest, PiecesOfAnySizeGiveTheSameFile) {
  const QByteArray stream = Stream(12, 25);
  const QString whole = dir.filePath("whole.avi"), bytes = dir.filePath("bytes.avi"),
                odd = dir.filePath("odd.avi");
  {
    StreamToAviConverter converter(whole, 0);
    converter.Feed(int(stream.size()), stream.data());
  }
  {
    StreamToAviConverter converter(bytes, 0);
    for (char byte : stream)
      converter.Feed(1, &byte);
  }
  {
    // Pieces larger than the buffer's room and ones that split chunks anywhere.
    StreamToAviConverter converter(odd, 0);
    QByteArray big = stream;
    while (big.size() < 3 * StreamToAviConverter::kBufferSize)
      big += stream.mid(RecordFile::kHeaderSize);
    for (qsizetype at = 0, piece = 7; at < big.size(); at += piece, piece = piece * 5 % 300007 + 3)
      converter.Feed(int(std::min(piece, big.size() - at)), big.data() + at);
    EXPECT_GT(converter.VideoFrames(), 36);
  }
  EXPECT_EQ(Read(whole), Read(bytes));
  EXPECT_TRUE(Probe(odd, "stream=nb_read_frames").contains("nb_read_frames="));
}

// Header variants and resolution codes: the variant's sub-record gives size and rate.
TEST_F(StreamToAviTest, TheHeaderVariantDescribesTheVideo) {
  struct Case {
    int variant;
    int code;
    int width, height;
  };
  const Case cases[] = {{0, 0, 720, 576}, {1, 1, 720, 288}, {2, 2, 352, 288},
                        {3, 3, 176, 144}, {0, 4, 0, 0},     {2, 200, 0, 0}};
  for (const Case& c : cases) {
    QByteArray stream(256, '\0');
    stream[40 * c.variant + 101] = char(0xE0 | 12); // only the low 5 bits are the rate
    stream[40 * c.variant + 102] = char(c.code);
    StreamToAviConverter converter(dir.filePath("v.avi"), c.variant);
    converter.Feed(int(stream.size()), stream.data());
    EXPECT_EQ(converter.Width(), c.width) << c.variant << " " << c.code;
    EXPECT_EQ(converter.Height(), c.height);
    EXPECT_EQ(converter.FrameRate(), 12);
  }
}

// Lengths in the stream are outside input: chunks that claim more than there is, or more than
// the buffer takes, are passed over, and the frames around them arrive whole.
TEST_F(StreamToAviTest, HostileLengthsArePassedOver) {
  QByteArray stream = RecordFile::Header(176, 144, 10);
  stream += RecordFile::VideoChunk(Jpeg(176, 144, 1), true);
  QByteArray huge = RecordFile::VideoChunk("x", true);
  huge[8] = huge[9] = huge[10] = huge[11] = char(0xFF); // 4 GiB of payload
  stream += huge;
  QByteArray wide = RecordFile::VideoChunk("y", true);
  wide[12] = wide[13] = char(0xFF); // extra header past the buffer with the payload
  wide[10] = 0x04;
  stream += wide;
  stream += AudioChunk('3', QByteArray(4, '\0') + QByteArray(1, char(200))); // claims 200 words
  stream += AudioChunk('1', QByteArray("\0\1\xff\1", 4));                    // 255 words, 0 there
  stream += RecordFile::VideoChunk(Jpeg(176, 144, 2), true);
  const QString avi = dir.filePath("hostile.avi");
  {
    StreamToAviConverter converter(avi, 3); // variant 3 reads up to byte 222: still inside
    converter.Feed(int(stream.size()), stream.data());
    // A claim within a frame's size is waited for until the stream ends.
    ASSERT_TRUE(converter.Close());
    EXPECT_EQ(converter.VideoFrames(), 2);
  }
  EXPECT_TRUE(Probe(avi, "stream=nb_read_frames").contains("nb_read_frames=2"));
}

// Audio of kind 5 keeps the clock: the frame rate is fitted to the audio's length.
TEST_F(StreamToAviTest, KindFiveAudioCorrectsTheFrameRate) {
  QByteArray stream = RecordFile::Header(176, 144, 25);
  CAudioEncode_G711 encoder;
  for (int i = 0; i < 40; ++i) {
    stream += RecordFile::VideoChunk(Jpeg(176, 144, i), true);
    stream += AudioChunk('5', ToneFrames(encoder, 0).left(84));
    stream += AudioChunk('5', ToneFrames(encoder, 0).left(84));
    stream += AudioChunk('5', ToneFrames(encoder, 0).left(84));
  }
  const QString avi = dir.filePath("rate.avi");
  StreamToAviConverter converter(avi, 0);
  converter.Feed(int(stream.size()), stream.data());
  ASSERT_TRUE(converter.Close());
  // 120 packets: 120 x 640 / 8000 x 0.5 = 4.8 s for 40 frames.
  EXPECT_NEAR(converter.FrameRate(), 40 / 4.8, 1e-9);
  EXPECT_TRUE(Probe(avi, "stream=r_frame_rate").contains("r_frame_rate=8333/1000"));
}

// A file of many RIFF parts (OpenDML, here with parts of 32 KiB in place of 1 GiB) is read whole:
// ffprobe counts every frame, and ffmpeg reads every sample of the sound.
TEST_F(StreamToAviTest, AFileOfManyPartsIsReadWhole) {
  const QString avi = dir.filePath("parts.avi");
  {
    StreamToAviConverter converter(avi, 0, 32 * 1024);
    const QByteArray stream = Stream(60, 10);
    converter.Feed(int(stream.size()), stream.data());
    ASSERT_TRUE(converter.Close());
    EXPECT_EQ(converter.VideoFrames(), 60);
  }
  const QByteArray bytes = Read(avi);
  EXPECT_GE(bytes.count("AVIX"), 4) << "parts beyond the first";
  EXPECT_EQ(bytes.count("idx1"), 1);
  const QString out = Probe(avi, "stream=codec_name,nb_read_frames");
  EXPECT_TRUE(out.contains("codec_name=mjpeg\nnb_read_frames=60\n")) << out.toStdString();
  QProcess ffmpeg;
  ffmpeg.start(QStandardPaths::findExecutable("ffmpeg"),
               {"-v", "error", "-i", avi, "-map", "0:a", "-f", "s16le", dir.filePath("a.pcm")});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  EXPECT_EQ(Read(dir.filePath("a.pcm")).size(), 60 * 800 * 2);
}

// Frames as large as the player plays (past the 256 KiB buffer, up to 16 MiB) are written whole,
// at the size the frames have whatever the header's resolution code says; without sound the
// file has no sound stream.
TEST_F(StreamToAviTest, LargeFramesOfAnySizeAreWrittenAtTheirOwnSize) {
  struct Case {
    int width, height, bytes, frames;
  } cases[] = {{704, 576, 260 * 1000, 12}, {1920, 1080, 1400 * 1000, 4}, {320, 240, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    QByteArray stream = RecordFile::Header(c.width, c.height, 5);
    for (int i = 0; i < c.frames; ++i)
      stream += RecordFile::VideoChunk(PaddedJpeg(c.width, c.height, i, c.bytes), i == 0);
    const QString avi = dir.filePath(QString("large%1.avi").arg(c.width));
    StreamToAviConverter converter(avi, 0);
    for (qsizetype at = 0; at < stream.size(); at += 100000)
      converter.Feed(int(std::min<qsizetype>(100000, stream.size() - at)), stream.data() + at);
    ASSERT_TRUE(converter.Close());
    EXPECT_EQ(converter.VideoFrames(), c.frames);
    const QString out = Probe(avi, "stream=codec_type,width,height,nb_read_frames");
    EXPECT_EQ(out, QString("codec_type=video\nwidth=%1\nheight=%2\nnb_read_frames=%3\n")
                       .arg(c.width)
                       .arg(c.height)
                       .arg(c.frames))
        << out.toStdString();
  }
}
