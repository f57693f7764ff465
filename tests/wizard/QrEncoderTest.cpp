// The QR code encoder: what a real decoder reads from its symbols across modes, levels, versions
// and masks, and the decisions a decoder cannot see (segmentation, version choice, terminator,
// mask choice and its ties, the score).

#include "wizard/QrEncoder.h"
#include "QrDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Repeat(const std::string& piece, size_t length) {
  std::string text;
  while (text.size() < length)
    text += piece;
  text.resize(length);
  return text;
}

std::string HighBytes() {
  std::string text = "bytes:";
  for (int c = 0x80; c <= 0xFF; ++c)
    if (c < 0x81 || (c > 0x9F && c < 0xE0) || c > 0xEB) // lead bytes would make Kanji pairs
      text += char(c);
  return text;
}

// Byte-mode capacity of version 40 at each level.
constexpr size_t kByteCapacity40[4] = {2953, 2331, 1663, 1273};

class QrEncoderTest : public ::testing::Test {
protected:
  std::unique_ptr<TQrEncoder> qr = std::make_unique<TQrEncoder>();
};

TEST_F(QrEncoderTest, DecoderReadsTextsOfEveryModeAtEveryLevel) {
  struct Case {
    const char* name;
    std::string text;
    std::string decoded; // empty: the text itself
  } cases[] = {
      {"one digit", "7", {}},
      {"digits", "0123456789012345678901234567890", {}},
      {"alphanumeric set", "HELLO WORLD $%*+-./: 0123", {}},
      {"domain", "cam-17.vornzud.example.com", {}},
      {"mixed short runs", "AB12cd34EF56gh78IJ90", {}},
      {"bytes above 0x7f", HighBytes(), {}},
      {"kanji", "\x93\x5f\xe4\xaa", {}},
      {"kanji among ascii",
       "QR\x93\x5f"
       "code\xe4\xaa",
       {}},
      {"long digits", Repeat("31415926535", 1200), {}},
  };
  for (int level = 0; level < 4; ++level)
    for (const Case& c : cases) {
      const std::string expected = c.decoded.empty() ? c.text : c.decoded;
      EXPECT_EQ(EncodeAndDecode(*qr, level, 0, true, -1, c.text), expected)
          << c.name << " at level " << level << " (version " << qr->Version() << ")";
    }
}

TEST_F(QrEncoderTest, DecoderReadsTheLargestByteTextOfEachLevel) {
  for (int level = 0; level < 4; ++level) {
    const std::string text = Repeat("vornzud.net/", kByteCapacity40[level]);
    EXPECT_EQ(EncodeAndDecode(*qr, level, 0, false, -1, text, 2), text) << level;
    EXPECT_EQ(qr->Version(), 40);
    EXPECT_FALSE(qr->Encode(level, 0, true, -1, (text + "x").c_str())) << "one byte too many";
  }
}

TEST_F(QrEncoderTest, DecoderReadsEveryMask) {
  for (int mask = 0; mask < 8; ++mask)
    for (int version : {2, 7}) {
      const std::string text = "mask test " + std::to_string(mask) + " 0123456789 ABC";
      EXPECT_EQ(EncodeAndDecode(*qr, mask % 4, version, true, mask, text), text) << mask;
      EXPECT_EQ(qr->Mask(), mask);
    }
}

TEST_F(QrEncoderTest, DecoderReadsEveryVersionAndItsDarkModule) {
  for (int version = 1; version <= 40; ++version) {
    const int level = version % 4;
    const std::string text = "version " + std::to_string(version);
    EXPECT_EQ(EncodeAndDecode(*qr, level, version, false, -1, text, 2), text) << version;
    ASSERT_EQ(qr->Version(), version);
    ASSERT_EQ(qr->SymbolSize(), 17 + 4 * version);
    EXPECT_EQ(qr->Module(8, qr->SymbolSize() - 8), 1) << version;
  }
}

using Seg = std::pair<TQrEncoder::Mode, int>;

std::vector<Seg> Segments(const TQrEncoder& qr) {
  std::vector<Seg> segments;
  for (int i = 0; i < qr.SegmentCount(); ++i)
    segments.emplace_back(qr.SegmentMode(i), qr.SegmentLength(i));
  return segments;
}

TEST_F(QrEncoderTest, SegmentationTable) {
  using M = TQrEncoder::Mode;
  struct Case {
    const char* text;
    std::vector<Seg> segments;
  } cases[] = {
      {"0123456789", {{M::Numeric, 10}}},
      {"HELLO", {{M::Alphanumeric, 5}}},
      {"A1B2C3D4", {{M::Alphanumeric, 8}}},       // short runs cost less as one
      {"ab12cd", {{M::Byte, 6}}},                 // 49 bits apart, 32 merged
      {"aA123", {{M::Byte, 2}, {M::Numeric, 3}}}, // the pair's letter joins the bytes before
      {"123Ab", {{M::Numeric, 3}, {M::Byte, 2}}}, // and here the bytes after
      {"0123456789abc", {{M::Numeric, 10}, {M::Byte, 3}}},
      {"\x81\x40", {{M::Kanji, 2}}},
      {"a\x81", {{M::Byte, 2}}},    // a lead byte with nothing after it
      {"\x9f\xfd", {{M::Byte, 2}}}, // past the last Kanji of lead 0x9f
      {"\x93\x5f\x93\x5f\x93\x5f\x93\x5f\xeb\xbf", {{M::Kanji, 10}}},
      {"\x93\x5f\x93\x5f\x93\x5f\x93\x5f\xeb\xc0", {{M::Kanji, 8}, {M::Byte, 2}}},
      {"\x93\x5f\xe4\xaa", {{M::Kanji, 4}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(qr->Encode(1, 0, true, -1, c.text)) << c.text;
    EXPECT_EQ(Segments(*qr), c.segments) << c.text;
  }
}

TEST_F(QrEncoderTest, VersionChoiceTable) {
  const std::string needs7(110, 'x'); // byte mode at level M: version 6 holds 106
  struct Case {
    int version;
    bool extend;
    std::string text;
    int result; // 0: failure
  } cases[] = {
      {0, false, needs7, 7},
      {5, false, needs7, 0},
      {5, true, needs7, 7},
      {9, false, needs7, 9},
      {12, false, "abc", 12},
      {1, false, "", 0},
      {0, true, std::string(TQrEncoder::kMaxTextBytes + 1, '1'), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qr->Encode(1, c.version, c.extend, -1, c.text.c_str()), c.result != 0)
        << c.version << " " << c.extend << " " << c.text.size();
    EXPECT_EQ(c.result ? qr->Version() : 0, c.result);
  }
  // Version 12 counts bytes in 16 bits: 0100, 0000000000000011, then 'a'.
  ASSERT_TRUE(qr->Encode(1, 12, false, -1, "abc"));
  const uint8_t* data = qr->DataCodewords();
  EXPECT_EQ((std::vector<int>{data[0], data[1], data[2]}), (std::vector<int>{0x40, 0x00, 0x36}));
}

TEST_F(QrEncoderTest, TerminatorAndPadding) {
  // 26 digits at level Q, version 1: 101 bits of 104, so a 3-bit terminator and no pad byte.
  ASSERT_TRUE(qr->Encode(2, 0, false, -1, std::string(26, '5').c_str()));
  EXPECT_EQ(qr->Version(), 1);
  EXPECT_EQ(qr->DataBitCount(), 104);
  EXPECT_EQ(qr->DataCodewords()[12], 0xB8); // "55" in 7 bits, then 000
  // "A" at level H: 4 + 9 + 6 bits, a 4-bit terminator, then 0xEC and 0x11 in turn.
  ASSERT_TRUE(qr->Encode(3, 1, false, -1, "A"));
  const uint8_t* data = qr->DataCodewords();
  EXPECT_EQ((std::vector<int>{data[0], data[1], data[2], data[3], data[4], data[8]}),
            (std::vector<int>{0x20, 0x09, 0x40, 0xEC, 0x11, 0x11}));
}

TEST_F(QrEncoderTest, AutomaticMaskTakesTheLowestScoreAndTheLowerNumberOnATie) {
  int ties = 0;
  for (const char* text : {"T233", "T46", "cam.vornzud.net", "0123456789"}) {
    int scores[8];
    for (int mask = 0; mask < 8; ++mask) {
      ASSERT_TRUE(qr->Encode(0, 1, false, mask, text));
      scores[mask] = qr->Score();
    }
    const int best = int(std::min_element(scores, scores + 8) - scores);
    ties += std::count(scores, scores + 8, scores[best]) > 1 ? 1 : 0;
    ASSERT_TRUE(qr->Encode(0, 1, false, -1, text));
    EXPECT_EQ(qr->Mask(), best) << text;
    EXPECT_EQ(qr->Score(), scores[best]) << text;
  }
  EXPECT_EQ(ties, 2) << "the table must hold ties";
}

TEST(QrScore, RulesOnSmallMatrices) {
  struct Matrix {
    uint8_t m[TQrEncoder::kMaxSize][TQrEncoder::kMaxSize] = {};
  };
  auto light = std::make_unique<Matrix>();
  auto dark = std::make_unique<Matrix>();
  auto checker = std::make_unique<Matrix>();
  auto finderRow = std::make_unique<Matrix>();
  for (int x = 0; x < 21; ++x)
    for (int y = 0; y < 21; ++y) {
      dark->m[x][y] = 1;
      checker->m[x][y] = uint8_t((x + y) % 2);
    }
  for (int x : {7, 9, 10, 11, 13}) // dark light dark dark dark light dark, light around
    finderRow->m[x][10] = 1;
  // runs of 21 score 19 in each of 42 lines, 400 squares, balance 10 steps off
  EXPECT_EQ(TQrEncoder::ScoreMatrix(light->m, 21), 798 + 1200 + 100);
  EXPECT_EQ(TQrEncoder::ScoreMatrix(dark->m, 21), 798 + 1200 + 100);
  EXPECT_EQ(TQrEncoder::ScoreMatrix(checker->m, 21), 0);
  EXPECT_EQ(TQrEncoder::ScoreMatrix(finderRow->m, 21), 774 + 1152 + 40 + 90);
}

} // namespace
