#pragma once
// TQrEncoder: turns a byte string into the module matrix of a QR Code symbol (model 2, versions
// 1 to 40, levels L, M, Q and H, numeric, alphanumeric, byte and Kanji modes). What the QR Code
// standard fixes is done as it prescribes; this class decides how the text is split into mode
// segments, which version and which mask are used. All work happens in the object's own fixed
// arrays: nothing is allocated while encoding, so an object is large; keep it on the heap.
//
// Kanji pairs are detected on any text, as Shift JIS lead and trail bytes; a caller that
// encodes UTF-8 text outside ASCII should expect some pairs to be taken for Kanji.

#include <cstdint>

class TQrEncoder {
public:
  enum Mode : uint8_t { Numeric = 0, Alphanumeric = 1, Byte = 2, Kanji = 3 };

  static constexpr int kMaxSize = 177;           // modules per side, version 40
  static constexpr int kMaxDataCodewords = 2956; // version 40, level L
  static constexpr int kMaxCodewords = 3706;     // version 40
  static constexpr int kMaxBlockCodewords = 153; // the longest block of any version and level
  static constexpr int kMaxDataBits = kMaxDataCodewords * 8;
  // No text longer than this fits any symbol: digits are the densest mode.
  static constexpr int kMaxTextBytes = 7089;

  // level 0..3 (L, M, Q, H); version 0 (automatic) or 1..40; autoExtend allows a larger version
  // than the wanted one; mask -1 (automatic) or 0..7; text ends with a zero byte. Returns false,
  // leaving the symbol invalid, for an empty text, a text that no version holds at the level, a
  // wanted version too small without autoExtend, or arguments out of range.
  bool Encode(int level, int version, bool autoExtend, int mask, const char* text);

  int Level() const { return m_level; }
  int Version() const { return m_version; }
  int Mask() const { return m_mask; }
  int SymbolSize() const { return m_symbolSize; }
  // 1 for a dark module, 0 for a light one; x is the column, y the row.
  uint8_t Module(int x, int y) const { return m_module[x][y]; }

  // The segmentation and bit stream of the last encoding, for checking the decisions a decoder
  // cannot see.
  int SegmentCount() const { return m_segmentCount; }
  Mode SegmentMode(int i) const { return static_cast<Mode>(m_segmentMode[i]); }
  int SegmentLength(int i) const { return m_segmentLength[i]; }
  int DataBitCount() const { return m_dataBits; }
  const uint8_t* DataCodewords() const { return m_data; }

  // The penalty score of the finished matrix, as the automatic mask choice weighs it.
  int Score() const;
  // The same score for any square matrix of 0/1 modules indexed [x][y].
  static int ScoreMatrix(const uint8_t (*matrix)[kMaxSize], int size);

private:
  int SegmentCost(int mode, int length) const;
  void Classify(const uint8_t* text, int length);
  void AppendSegment(int into, int from);
  void JoinNumericAlphanumeric();
  void JoinIntoBytes();
  bool WriteStream(const uint8_t* text);
  void PutBits(uint32_t value, int count);
  int ChooseVersion(const uint8_t* text, int length, int wanted, bool autoExtend);
  void FinishDataCodewords(int dataCodewords);
  void MakeCodewords();
  void PlaceFunctionPatterns();
  void PlaceCodewords();
  void ApplyMask(int mask);
  void FinishMatrix();

  int m_level = 0;
  int m_version = 0;
  int m_mask = 0;
  int m_symbolSize = 0;
  uint8_t m_module[kMaxSize][kMaxSize] = {};
  int m_dataBits = 0;
  uint8_t m_data[kMaxDataCodewords] = {};
  int m_group = 0; // count indicator widths in use: 0 versions 1-9, 1 10-26, 2 27-40
  int m_segmentCount = 0;
  uint8_t m_segmentMode[kMaxTextBytes] = {};
  int m_segmentLength[kMaxTextBytes] = {};
  int m_codewordCount = 0;
  uint8_t m_codewords[kMaxCodewords] = {};
  uint8_t m_block[kMaxBlockCodewords] = {};
};
