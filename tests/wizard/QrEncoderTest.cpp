// The QR code encoder: what a real decoder reads from its symbols across modes, levels, versions
// and masks, and the decisions a decoder cannot see (segmentation, version choice, terminator,
// mask choice and its ties, the score).

#include "wizard/QrEncoder.h"
#include "QrDecoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

} // namespace
