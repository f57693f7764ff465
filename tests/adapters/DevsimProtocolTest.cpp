// The codec of the simulated-device protocol: every message survives a round trip, and
// malformed, truncated, oversized or hostile input is refused with a reason, never read past.
#include "adapters/DevsimProtocol.h"
#include "adapters/DevsimSearch.h"

#include <gtest/gtest.h>

using namespace devsim;

namespace {

// Writes the 16 header bytes by hand: magic (4), type (2), a zero (2), request id (4), payload
// length (4). The values go in unchecked, so a test can declare a wrong magic or a length with no
// payload behind it.
QByteArray Header(std::uint32_t magic, std::uint16_t type, std::uint32_t id, std::uint32_t length) {
  ByteWriter w;
  w.u32(magic);
  w.u16(type);
  w.u16(0);
  w.u32(id);
  w.u32(length);
  return w.bytes();
}

// A refused decode is reported with the decoder's own reason but does not stop the test: the
// message is returned as far as it was filled, and the field checks of the caller then fail as
// well.
template <class T> T RoundTrip(const T& m) {
  T out;
  QString error;
  EXPECT_TRUE(Decode(Encode(m), &out, &error)) << error.toStdString();
  return out;
}

} // namespace

TEST(DevsimProtocol, MessagesSurviveRoundTrip) {
  // The messages here are filled by position, so a field added or moved in a struct shifts the
  // values behind it; the checks below name the fields and would show that.
  DeviceInfo info{256,
                  4,
                  "Gate",
                  "ONVIF",
                  "02:00:00:00:00:01",
                  "VZ128-000001",
                  "d.local",
                  "V2",
                  554,
                  80,
                  100004,
                  704,
                  576,
                  352,
                  288};
  const DeviceInfo i = RoundTrip(info);
  EXPECT_EQ(i.typeCode, 256u);
  EXPECT_EQ(i.channels, 4);
  EXPECT_EQ(i.name, "Gate");
  EXPECT_EQ(i.p2pId, "VZ128-000001");
  EXPECT_EQ(i.dataPort, 554);
  EXPECT_EQ(i.configKind, 100004u);
  EXPECT_EQ(i.subHeight, 288);

  // The two characters take six bytes in UTF-8, so a length counted in characters instead of bytes
  // would cut the name.
  const Login l = RoundTrip(Login{QString::fromUtf8("用户"), QByteArray(kProofSize, 'p'), 64});
  EXPECT_EQ(l.user, QString::fromUtf8("用户"));
  EXPECT_EQ(l.family, 64u);

  // Channel 32 is the highest the decoders accept, and the time stamp is above 4,294,967,295, so
  // it survives only if it travels in 64 bits.
  const VideoFrame v =
      RoundTrip(VideoFrame{32, StreamKind::Sub, 1, 7, 123456789012ull, 352, 288, "jpeg"});
  EXPECT_EQ(v.channel, 32);
  EXPECT_EQ(v.stream, StreamKind::Sub);
  EXPECT_EQ(v.ptsMs, 123456789012ull);
  EXPECT_EQ(v.jpeg, "jpeg");

  // The negative parameter must come back with its sign, as must the event value of -1 at the end
  // of this test.
  const PtzRequest p = RoundTrip(PtzRequest{3, 25, -5, 200});
  EXPECT_EQ(p.command, 25);
  EXPECT_EQ(p.param1, -5);

  ConfigValues c{0, {{"0x20000", QByteArray(168, '\1')}, {"name", "x"}}};
  EXPECT_EQ(RoundTrip(c).entries, c.entries);

  CruiseState cs;
  cs.channel = 1;
  cs.cruising = 1;
  cs.path = 4;
  // Path 4 alone has points. Their first two numbers are preset and dwell, so the second point
  // must come back as preset 4 with a dwell of 20.
  cs.paths[4] = {{3, 10, 5}, {4, 20, 7}};
  const CruiseState csOut = RoundTrip(cs);
  ASSERT_EQ(csOut.paths[4].size(), 2);
  EXPECT_EQ(csOut.paths[4][1].preset, 4);
  EXPECT_EQ(csOut.paths[4][1].dwell, 20);

  const Event e = RoundTrip(Event{event::kVideoLoss, 2, 0, -1, "loss"});
  EXPECT_EQ(e.code, event::kVideoLoss);
  EXPECT_EQ(e.active, 0);
  EXPECT_EQ(e.value, -1);
}

TEST(DevsimProtocol, MalformedPayloadsAreRefused) {
  ByteWriter longText;
  // The declared length is one above the limit and that many bytes really follow, so it is the
  // limit that must refuse the text and not a shortage of input.
  longText.u16(kMaxTextBytes + 1);
  longText.raw(QByteArray(kMaxTextBytes + 1, 'a'));

  ByteWriter hugeBlob; // a video frame whose JPEG claims 4 GB
  hugeBlob.u8(1);
  hugeBlob.u8(0);
  hugeBlob.u8(1);
  hugeBlob.u32(0);
  hugeBlob.u64(0);
  hugeBlob.u16(16);
  hugeBlob.u16(16);
  // No byte follows this length. A bounds check that added it in 32 bits would wrap: 23 bytes read
  // so far plus 0xFFFFFFFF gives 22, which looks like it fits.
  hugeBlob.u32(0xFFFFFFFF);

  AudioFrame badCodec{1, 0, 0, AudioCodec::Pcm16, 8000, "pcm"};
  QByteArray badCodecBytes = Encode(badCodec);
  // The offset counts the encoded fields before the codec; if one is added there or changes its
  // width, it has to follow.
  badCodecBytes[13] = 9; // the codec byte

  struct Case {
    const char* name;
    bool (*decode)(const QByteArray&);
    QByteArray payload;
  };
  // Turns a message type into a plain function pointer, so that decoders of different types fit in
  // one table. The null pointer passed in carries the type alone and is not dereferenced; the
  // unary plus converts the lambda, which it can do because nothing is captured.
  auto as = [](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    return +[](const QByteArray& p) {
      T out;
      return Decode(p, &out);
    };
  };
  // Numbers in the hex strings are little-endian. In the truncated text 0500 promises five bytes
  // and 616263 brings three; the chunk length 01000100 is 65,537, one above 64 KiB; 21 is 33, one
  // channel or cruise point too many.
  const Case cases[] = {
      {"empty stream request", as((StreamRequest*)nullptr), {}},
      {"channel above 32", as((StreamRequest*)nullptr), QByteArray::fromHex("2100")},
      {"unknown stream kind", as((StreamRequest*)nullptr), QByteArray::fromHex("0102")},
      {"switch neither on nor off", as((ChannelSwitch*)nullptr), QByteArray::fromHex("0102")},
      {"hello versions reversed", as((Hello*)nullptr), QByteArray::fromHex("020001000000")},
      {"login proof too short", as((Login*)nullptr), QByteArray::fromHex("0000010000007840000000")},
      {"text above its limit", as((Login*)nullptr), longText.bytes()},
      {"truncated text", as((Event*)nullptr),
       QByteArray::fromHex("000200000100000000000500616263")},
      {"blob beyond the end", as((VideoFrame*)nullptr), hugeBlob.bytes()},
      {"too many config keys", as((ConfigGet*)nullptr), QByteArray::fromHex("00ffff")},
      {"cruise path 5", as((CruiseRequest*)nullptr), QByteArray::fromHex("01010500010101")},
      {"cruise op 0", as((CruiseRequest*)nullptr), QByteArray::fromHex("01000000010101")},
      {"cruise path of 33 points", as((CruiseState*)nullptr), QByteArray::fromHex("01000021")},
      {"device info of 33 channels", as((DeviceInfo*)nullptr),
       QByteArray::fromHex("4000000021") + QByteArray(12, '\0') + QByteArray(16, '\0')},
      {"unknown audio codec", as((AudioFrame*)nullptr), badCodecBytes},
      {"upgrade chunk above 64 KiB", as((UpgradeData*)nullptr),
       QByteArray::fromHex("0000000001000100")},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(c.decode(c.payload)) << c.name;
  // Bytes after the known fields are what a later version adds: accepted.
  StreamRequest s;
  EXPECT_TRUE(Decode(QByteArray::fromHex("0101ffff"), &s));
  EXPECT_EQ(s.stream, StreamKind::Sub);
}

TEST(DevsimProtocol, FrameDecoderCutsFramesAcrossArbitraryReads) {
  QByteArray stream;
  for (std::uint32_t id = 1; id <= 3; ++id)
    stream += EncodeMessage(MsgType::Ping, id, Ping{id * 100});
  stream += EncodeFrame(MsgType::Logout, 4, {});
  // 16 is exactly one header, 17 reaches a byte past it, the small sizes cut inside fields, and
  // the large one brings several frames in one call.
  for (int chunk : {1, 3, 16, 17, 1000}) {
    FrameDecoder decoder;
    std::vector<Frame> frames;
    for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
      // The last piece is shortened to what is left, since the stream's length need not be a
      // multiple of the chunk.
      decoder.Append(stream.constData() + pos, std::min<qsizetype>(chunk, stream.size() - pos));
      Frame f;
      // One read can complete several frames, so Next is called until it has no more; stopping
      // after the first would leave frames behind in the buffer.
      while (decoder.Next(&f, nullptr) == FrameDecoder::Status::Ready)
        frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 4u) << "chunk " << chunk;
    Ping ping;
    ASSERT_TRUE(Decode(frames[2].payload, &ping));
    EXPECT_EQ(ping.stamp, 300u);
    EXPECT_EQ(frames[3].type, MsgType::Logout);
    EXPECT_EQ(frames[3].requestId, 4u);
    EXPECT_EQ(decoder.buffered(), 0);
  }
}

TEST(DevsimProtocol, BrokenStreamsStopTheDecoderForGood) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The oversized frame is a bare header: its length alone must be an error, or the decoder would
  // wait for a payload it can't accept. The HTTP text is 18 bytes, enough for a whole header, so
  // it too must fail and not wait.
  const Case cases[] = {
      {"bad magic", Header(0x12345678, 4, 1, 0)},
      {"payload above the maximum", Header(kMagic, 0x100, 0, kMaxPayload + 1)},
      {"HTTP instead of frames", QByteArray("GET / HTTP/1.1\r\n\r\n")},
  };
  for (const Case& c : cases) {
    FrameDecoder decoder;
    decoder.Append(c.bytes.constData(), c.bytes.size());
    Frame f;
    QString error;
    EXPECT_EQ(decoder.Next(&f, &error), FrameDecoder::Status::Error) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    // A valid frame after the broken bytes must not bring the decoder back: once the stream is out
    // of step, nothing tells a real header from payload that looks like one.
    const QByteArray good = EncodeFrame(MsgType::Ping, 1, {});
    decoder.Append(good.constData(), good.size());
    EXPECT_EQ(decoder.Next(&f, &error), FrameDecoder::Status::Error)
        << c.name << ": no resynchronising";
  }
  // A header that promises more than arrives just waits, holding only what came.
  FrameDecoder decoder;
  const QByteArray partial = Header(kMagic, 0x100, 0, 1000) + QByteArray(10, 'x');
  decoder.Append(partial.constData(), partial.size());
  Frame f;
  EXPECT_EQ(decoder.Next(&f, nullptr), FrameDecoder::Status::NeedMore);
}

TEST(DevsimProtocol, DatagramsMustMatchTheirHeader) {
  const QByteArray probe =
      EncodeFrame(MsgType::SearchProbe, 9, Encode(SearchProbe{SearchMethod::Zelk, {}}));
  Frame f;
  QString error;
  ASSERT_TRUE(DecodeDatagram(probe, &f, &error));
  SearchProbe p;
  ASSERT_TRUE(Decode(f.payload, &p));
  EXPECT_EQ(p.method, SearchMethod::Zelk);
  // A datagram has to be exactly one frame, unlike a stream, where missing bytes may still come.
  // One byte too few, one too many and less than the 16 header bytes are all refused.
  EXPECT_FALSE(DecodeDatagram(probe.left(probe.size() - 1), &f, &error));
  EXPECT_FALSE(DecodeDatagram(probe + 'x', &f, &error));
  EXPECT_FALSE(DecodeDatagram(probe.left(10), &f, &error));
  EXPECT_FALSE(Decode(QByteArray::fromHex("060000"), &p)) << "method 6 does not exist";
}

TEST(DevsimProtocol, LoginProofDependsOnPasswordNonceAndUser) {
  const QByteArray nonce(kNonceSize, 'n');
  const QByteArray proof = LoginProof("secret", nonce, "qorte");
  EXPECT_EQ(proof.size(), kProofSize);
  EXPECT_FALSE(proof.contains("secret"));
  // Equal input must give an equal proof. After that one input at a time is changed, so a proof
  // that left out the password, the nonce or the user would show up as a match.
  EXPECT_EQ(proof, LoginProof("secret", nonce, "qorte"));
  EXPECT_NE(proof, LoginProof("secreT", nonce, "qorte"));
  EXPECT_NE(proof, LoginProof("secret", QByteArray(kNonceSize, 'm'), "qorte"));
  EXPECT_NE(proof, LoginProof("secret", nonce, "admin"));
}

TEST(DevsimProtocol, VendorSearchRecordsHaveTheirLayouts) {
  DeviceInfo info;
  info.typeCode = 16;
  info.channels = 8;
  info.name = "DVR-1";
  info.mac = "02:56:5A:10:00:01";
  info.dataPort = 8200;
  info.httpPort = 80;
  // Reads a little-endian number from its highest byte down: 8200 is stored as 08 20 and becomes
  // 0x20, then 0x2008. The cast to an unsigned byte keeps values from 0x80 up from spreading their
  // sign bit over the result.
  auto le = [](const QByteArray& r, int offset, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
      v = v << 8 | std::uint8_t(r[offset + i]);
    return v;
  };
  const QByteArray zelk = VendorSearchRecord(SearchMethod::Zelk, "127.0.0.9", info);
  ASSERT_EQ(zelk.size(), kZelkPacketSize);
  EXPECT_EQ(le(zelk, 0, 4), std::uint32_t(kZelkPacketSize));
  EXPECT_EQ(le(zelk, 4, 4), kZelkSearchTag);
  // Building the array from a char pointer stops at the first zero, so this also checks that the
  // text is terminated inside its field.
  EXPECT_EQ(QByteArray(zelk.constData() + 8), "127.0.0.9");
  EXPECT_EQ(le(zelk, 24, 2), 8200u);
  EXPECT_EQ(le(zelk, 26, 2), 80u);
  EXPECT_EQ(zelk[28], 8);
  EXPECT_EQ(QByteArray(zelk.constData() + 30), "DVR-1");
  EXPECT_EQ(le(zelk, 64, 4), kZelkDvrType);
  // This record holds the MAC as six raw bytes, while the A5 record below holds it as text with
  // colons.
  EXPECT_EQ(zelk.mid(80, 6), QByteArray::fromHex("02565a100001"));

  const QByteArray a5 = VendorSearchRecord(SearchMethod::A5, "127.0.0.9", info);
  ASSERT_EQ(a5.size(), kA5RecordSize);
  EXPECT_EQ(le(a5, 16, 4), 8200u);
  EXPECT_EQ(QByteArray(a5.constData() + 56), "02:56:5A:10:00:01");
  const QByteArray a6 = VendorSearchRecord(SearchMethod::A6, "127.0.0.9", info);
  ASSERT_EQ(a6.size(), kA6RecordSize);
  // The address is stored as its four numbers in reading order: 127, 0, 0, 9.
  EXPECT_EQ(a6.mid(64, 4), QByteArray::fromHex("7f000009"));
  EXPECT_EQ(le(a6, 80, 4), 8200u);
  const QByteArray a3 = VendorSearchRecord(SearchMethod::A3, "127.0.0.9", info);
  ASSERT_EQ(a3.size(), kA3RecordSize);
  EXPECT_EQ(QByteArray(a3.constData() + 2748), "127.0.0.9");
  // This record is no fixed layout but two strings with a zero between them: the scopes, which
  // carry the name, and the service address, which carries the HTTP port.
  const QList<QByteArray> onvif =
      VendorSearchRecord(SearchMethod::Onvif, "127.0.0.9", info).split('\0');
  ASSERT_EQ(onvif.size(), 2);
  EXPECT_TRUE(onvif[0].contains("onvif://www.onvif.org/name/DVR-1"));
  EXPECT_EQ(onvif[1], "http://127.0.0.9:80/onvif/device_service");
}
