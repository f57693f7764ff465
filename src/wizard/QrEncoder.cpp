#include "wizard/QrEncoder.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kReserved = 0x20;
constexpr uint8_t kReservedDark = 0x10;
constexpr uint8_t kDataBit = 0x02;
constexpr uint8_t kMasked = 0x01;
constexpr uint8_t kDark = kReservedDark | kMasked;

// Error correction codewords per block and number of blocks, by level (L, M, Q, H) and version.
constexpr int8_t kEcPerBlock[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr int8_t kBlocks[4][41] = {
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Character count indicator widths by version group and mode.
constexpr int kCountWidth[3][4] = {{10, 9, 8, 8}, {12, 11, 16, 10}, {14, 13, 16, 12}};
constexpr int kGroupFirst[3] = {1, 10, 27};
constexpr int kGroupLast[3] = {9, 26, 40};

constexpr int GroupOf(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }
constexpr int SizeOf(int version) { return 17 + 4 * version; }

// Modules left for codewords once the function patterns and information areas are placed.
constexpr int TotalCodewords(int version) {
  int modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const int aligns = version / 7 + 2;
    modules -= (25 * aligns - 10) * aligns - 55;
    if (version >= 7)
      modules -= 36;
  }
  return modules / 8;
}

constexpr int DataCapacity(int version, int level) {
  return TotalCodewords(version) - kEcPerBlock[level][version] * kBlocks[level][version];
}

constexpr bool BoundsHold() {
  for (int level = 0; level < 4; ++level)
    for (int v = 1; v <= 40; ++v) {
      const int blocks = kBlocks[level][v];
      if ((TotalCodewords(v) + blocks - 1) / blocks > TQrEncoder::kMaxBlockCodewords)
        return false;
    }
  return DataCapacity(40, 0) == TQrEncoder::kMaxDataCodewords &&
         TotalCodewords(40) == TQrEncoder::kMaxCodewords;
}

struct GaloisField {
  uint8_t exp[512] = {};
  uint8_t log[256] = {};
};
constexpr GaloisField MakeField() {
  GaloisField f;
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    f.exp[i] = f.exp[i + 255] = static_cast<uint8_t>(x);
    f.log[x] = static_cast<uint8_t>(i);
    x <<= 1;
    if (x & 0x100)
      x ^= 0x11D;
  }
  return f;
}
constexpr GaloisField kField = MakeField();

uint8_t Multiply(uint8_t a, uint8_t b) {
  return (a == 0 || b == 0) ? 0 : kField.exp[kField.log[a] + kField.log[b]];
}

int AlignmentPositions(int version, int out[7]) {
  if (version == 1)
    return 0;
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  out[0] = 6;
  for (int i = count - 1, pos = SizeOf(version) - 7; i >= 1; --i, pos -= step)
    out[i] = pos;
  return count;
}

int AlphanumericValue(uint8_t c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  const char* symbols = " $%*+-./:";
  const char* at = c ? std::strchr(symbols, c) : nullptr;
  return at ? 36 + static_cast<int>(at - symbols) : -1;
}

bool IsKanjiPair(uint8_t first, uint8_t second) {
  const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB);
  if (!lead || second < 0x40)
    return false;
  if (first == 0x9F && second > 0xFC)
    return false;
  return !(first == 0xEB && second > 0xBF);
}

bool MaskCondition(int mask, int i, int j) {
  switch (mask) {
  case 0: return (i + j) % 2 == 0;
  case 1: return i % 2 == 0;
  case 2: return j % 3 == 0;
  case 3: return (i + j) % 3 == 0;
  case 4: return (i / 2 + j / 3) % 2 == 0;
  case 5: return (i * j) % 2 + (i * j) % 3 == 0;
  case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
  default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

int FormatBits(int level, int mask) {
  static constexpr int kLevelBits[4] = {1, 0, 3, 2};
  const int data = kLevelBits[level] << 3 | mask;
  int rem = data;
  for (int i = 0; i < 10; ++i)
    rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return (data << 10 | rem) ^ 0x5412;
}

int VersionBits(int version) {
  int rem = version;
  for (int i = 0; i < 12; ++i)
    rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  return version << 12 | rem;
}

} // namespace

static_assert(BoundsHold());

int TQrEncoder::SegmentCost(int mode, int length) const {
  int bits = 4 + kCountWidth[m_group][mode];
  switch (mode) {
  case Numeric: return bits + 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
  case Alphanumeric: return bits + 11 * (length / 2) + 6 * (length % 2);
  case Byte: return bits + 8 * length;
  default: return bits + 13 * (length / 2);
  }
}

void TQrEncoder::Classify(const uint8_t* text, int length) {
  m_segmentCount = 0;
  for (int i = 0; i < length;) {
    int mode = Byte;
    int step = 1;
    if (i + 1 < length && IsKanjiPair(text[i], text[i + 1])) {
      mode = Kanji;
      step = 2;
    } else if (text[i] >= '0' && text[i] <= '9') {
      mode = Numeric;
    } else if (AlphanumericValue(text[i]) >= 0) {
      mode = Alphanumeric;
    }
    if (m_segmentCount > 0 && m_segmentMode[m_segmentCount - 1] == mode) {
      m_segmentLength[m_segmentCount - 1] += step;
    } else {
      m_segmentMode[m_segmentCount] = static_cast<uint8_t>(mode);
      m_segmentLength[m_segmentCount] = step;
      ++m_segmentCount;
    }
    i += step;
  }
}

// Segment `from` (always the one after `into`) joins `into`, which keeps its mode.
void TQrEncoder::AppendSegment(int into, int from) {
  m_segmentLength[into] += m_segmentLength[from];
  for (int k = from; k + 1 < m_segmentCount; ++k) {
    m_segmentMode[k] = m_segmentMode[k + 1];
    m_segmentLength[k] = m_segmentLength[k + 1];
  }
  --m_segmentCount;
}

void TQrEncoder::JoinNumericAlphanumeric() {
  auto cost = [this](int i) { return SegmentCost(m_segmentMode[i], m_segmentLength[i]); };
  auto isByte = [this](int i) { return i >= 0 && i < m_segmentCount && m_segmentMode[i] == Byte; };
  for (int i = 0; i < m_segmentCount - 1;) {
    const int a = m_segmentMode[i];
    const int b = m_segmentMode[i + 1];
    const bool pair = (a == Numeric && b == Alphanumeric) || (a == Alphanumeric && b == Numeric);
    const int merged = SegmentCost(Alphanumeric, m_segmentLength[i] + m_segmentLength[i + 1]);
    if (!pair || cost(i) + cost(i + 1) <= merged) {
      ++i;
      continue;
    }
    int front = 0;
    int behind = 0;
    bool frontCounts = false;
    bool behindCounts = false;
    if (i >= 1 && isByte(i - 1)) {
      front = SegmentCost(Byte, m_segmentLength[i - 1] + m_segmentLength[i]) + cost(i + 1);
      frontCounts = front <= merged + cost(i - 1);
    }
    if (isByte(i + 2)) {
      behind = cost(i) + SegmentCost(Byte, m_segmentLength[i + 1] + m_segmentLength[i + 2]);
      behindCounts = behind <= merged + cost(i + 2);
    }
    if (frontCounts && (!behindCounts || front < behind)) {
      AppendSegment(i - 1, i);
    } else if (behindCounts) {
      m_segmentMode[i + 1] = Byte;
      AppendSegment(i + 1, i + 2);
    } else {
      if (i + 2 < m_segmentCount && m_segmentMode[i + 2] == Alphanumeric)
        AppendSegment(i + 1, i + 2);
      m_segmentMode[i] = Alphanumeric;
      AppendSegment(i, i + 1);
      if (i >= 1 && m_segmentMode[i - 1] == Alphanumeric)
        AppendSegment(i - 1, i);
    }
  }
}

void TQrEncoder::JoinIntoBytes() {
  const int byteHeader = 4 + kCountWidth[m_group][Byte];
  auto isByte = [this](int i) { return i >= 0 && i < m_segmentCount && m_segmentMode[i] == Byte; };
  for (int i = 0; i < m_segmentCount - 1;) {
    const int separate = SegmentCost(m_segmentMode[i], m_segmentLength[i]) +
                         SegmentCost(m_segmentMode[i + 1], m_segmentLength[i + 1]);
    int merged = SegmentCost(Byte, m_segmentLength[i] + m_segmentLength[i + 1]);
    if (isByte(i - 1))
      merged -= byteHeader;
    if (isByte(i + 2))
      merged -= byteHeader;
    if (separate <= merged) {
      ++i;
      continue;
    }
    if (isByte(i - 1)) {
      AppendSegment(i - 1, i);
      --i;
    }
    if (isByte(i + 2))
      AppendSegment(i + 1, i + 2);
    m_segmentMode[i] = Byte;
    AppendSegment(i, i + 1);
    if (i >= 1)
      --i;
  }
}

void TQrEncoder::PutBits(uint32_t value, int count) {
  if (m_dataBits < 0)
    return;
  if (m_dataBits + count > kMaxDataBits) {
    m_dataBits = -1;
    return;
  }
  for (int k = count - 1; k >= 0; --k, ++m_dataBits)
    if (value >> k & 1)
      m_data[m_dataBits / 8] |= static_cast<uint8_t>(0x80 >> (m_dataBits % 8));
}

// False when the stream overflowed or a segment is longer than its count indicator can say.
bool TQrEncoder::WriteStream(const uint8_t* text) {
  static constexpr uint32_t kIndicator[4] = {1, 2, 4, 8};
  std::memset(m_data, 0, sizeof m_data);
  m_dataBits = 0;
  for (int s = 0; s < m_segmentCount; ++s) {
    const int mode = m_segmentMode[s];
    const int length = m_segmentLength[s];
    const int count = mode == Kanji ? length / 2 : length;
    const int width = kCountWidth[m_group][mode];
    if (count >= 1 << width)
      return false;
    PutBits(kIndicator[mode], 4);
    PutBits(static_cast<uint32_t>(count), width);
    const uint8_t* p = text;
    text += length;
    switch (mode) {
    case Numeric:
      for (; p + 3 <= text; p += 3)
        PutBits((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0'), 10);
      if (text - p == 2)
        PutBits((p[0] - '0') * 10 + (p[1] - '0'), 7);
      else if (text - p == 1)
        PutBits(p[0] - '0', 4);
      break;
    case Alphanumeric:
      for (; p + 2 <= text; p += 2)
        PutBits(AlphanumericValue(p[0]) * 45 + AlphanumericValue(p[1]), 11);
      if (p < text)
        PutBits(AlphanumericValue(p[0]), 6);
      break;
    case Byte:
      for (; p < text; ++p)
        PutBits(*p, 8);
      break;
    default:
      for (; p < text; p += 2) {
        int value = p[0] << 8 | p[1];
        value -= value <= 0x9FFC ? 0x8140 : 0xC140;
        PutBits((value >> 8) * 0xC0 + (value & 0xFF), 13);
      }
      break;
    }
  }
  return m_dataBits >= 0;
}

// The version to use, 0 when none holds the text; the stream of its group stays written.
int TQrEncoder::ChooseVersion(const uint8_t* text, int length, int wanted, bool autoExtend) {
  int candidate = 0;
  for (int group = wanted == 0 ? 0 : GroupOf(wanted); group < 3 && candidate == 0; ++group) {
    m_group = group;
    Classify(text, length);
    JoinNumericAlphanumeric();
    JoinIntoBytes();
    if (!WriteStream(text))
      continue;
    const int needed = (m_dataBits + 7) / 8;
    for (int v = kGroupFirst[group]; v <= kGroupLast[group] && candidate == 0; ++v)
      if (DataCapacity(v, m_level) >= needed)
        candidate = v;
  }
  if (candidate == 0 || wanted == 0)
    return candidate;
  if (wanted >= candidate)
    return wanted;
  return autoExtend ? candidate : 0;
}

void TQrEncoder::FinishDataCodewords(int dataCodewords) {
  const int free = 8 * dataCodewords - m_dataBits;
  PutBits(0, free > 4 ? 4 : free);
  const int used = (m_dataBits + 7) / 8;
  for (int k = used; k < dataCodewords; ++k)
    m_data[k] = (k - used) % 2 == 0 ? 0xEC : 0x11;
}

void TQrEncoder::MakeCodewords() {
  const int blocks = kBlocks[m_level][m_version];
  const int ecLength = kEcPerBlock[m_level][m_version];
  m_codewordCount = TotalCodewords(m_version);
  const int shortBlocks = blocks - m_codewordCount % blocks;
  const int shortData = m_codewordCount / blocks - ecLength;
  const int dataTotal = m_codewordCount - blocks * ecLength;

  uint8_t generator[32] = {1};
  for (int i = 0; i < ecLength; ++i) {
    const uint8_t root = kField.exp[i];
    generator[i + 1] = Multiply(root, generator[i]);
    for (int j = i; j >= 1; --j)
      generator[j] ^= Multiply(root, generator[j - 1]);
  }

  const uint8_t* data = m_data;
  for (int b = 0; b < blocks; ++b) {
    const int length = shortData + (b < shortBlocks ? 0 : 1);
    for (int c = 0; c < length; ++c)
      m_codewords[c < shortData ? c * blocks + b : shortData * blocks + b - shortBlocks] = data[c];
    uint8_t* remainder = m_block;
    std::memset(remainder, 0, ecLength);
    for (int c = 0; c < length; ++c) {
      const uint8_t factor = data[c] ^ remainder[0];
      for (int j = 0; j + 1 < ecLength; ++j)
        remainder[j] = remainder[j + 1] ^ Multiply(generator[j + 1], factor);
      remainder[ecLength - 1] = Multiply(generator[ecLength], factor);
    }
    for (int c = 0; c < ecLength; ++c)
      m_codewords[dataTotal + c * blocks + b] = remainder[c];
    data += length;
  }
}

void TQrEncoder::PlaceFunctionPatterns() {
  const int size = m_symbolSize;
  auto set = [this, size](int x, int y, bool dark) {
    if (x >= 0 && y >= 0 && x < size && y < size)
      m_module[x][y] = static_cast<uint8_t>(kReserved | (dark ? kReservedDark : 0));
  };
  const int origins[3][2] = {{0, 0}, {size - 7, 0}, {0, size - 7}};
  for (const auto& o : origins)
    for (int dy = -1; dy <= 7; ++dy)
      for (int dx = -1; dx <= 7; ++dx) {
        const bool inside = dx >= 0 && dx <= 6 && dy >= 0 && dy <= 6;
        const bool ring = dx == 0 || dx == 6 || dy == 0 || dy == 6;
        const bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
        set(o[0] + dx, o[1] + dy, inside && (ring || core));
      }
  for (int i = 0; i <= 8; ++i) {
    if (i == 6) // the timing patterns cross here
      continue;
    if (!(m_module[8][i] & kReserved))
      set(8, i, false);
    if (!(m_module[i][8] & kReserved))
      set(i, 8, false);
  }
  for (int i = 0; i < 8; ++i) {
    set(size - 1 - i, 8, false);
    set(8, size - 1 - i, false);
  }
  if (m_version >= 7) {
    const int bits = VersionBits(m_version);
    for (int k = 0; k < 18; ++k) {
      const bool dark = bits >> k & 1;
      set(k / 3, size - 11 + k % 3, dark);
      set(size - 11 + k % 3, k / 3, dark);
    }
  }
  int positions[7];
  const int count = AlignmentPositions(m_version, positions);
  for (int a = 0; a < count; ++a)
    for (int b = 0; b < count; ++b) {
      const int cx = positions[a];
      const int cy = positions[b];
      if (m_module[cx][cy] & kReserved)
        continue;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          set(cx + dx, cy + dy, std::abs(dx) == 2 || std::abs(dy) == 2 || (dx == 0 && dy == 0));
    }
  for (int i = 8; i <= size - 9; ++i) {
    if (!(m_module[i][6] & kReserved))
      set(i, 6, i % 2 == 0);
    if (!(m_module[6][i] & kReserved))
      set(6, i, i % 2 == 0);
  }
  set(8, size - 8, true);
}

void TQrEncoder::PlaceCodewords() {
  const int size = m_symbolSize;
  const int totalBits = m_codewordCount * 8;
  int bit = 0;
  for (int right = size - 1; right >= 1; right -= 2) {
    if (right == 6)
      right = 5;
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < size; ++step)
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        const int y = upward ? size - 1 - step : step;
        if (m_module[x][y] & kReserved)
          continue;
        if (bit < totalBits && (m_codewords[bit / 8] >> (7 - bit % 8) & 1))
          m_module[x][y] |= kDataBit;
        ++bit;
      }
  }
}

void TQrEncoder::ApplyMask(int mask) {
  const int size = m_symbolSize;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      uint8_t& cell = m_module[x][y];
      if (cell & kReserved)
        continue;
      const bool dark = ((cell & kDataBit) != 0) != MaskCondition(mask, y, x);
      cell = static_cast<uint8_t>((cell & ~kMasked) | (dark ? kMasked : 0));
    }
  const int bits = FormatBits(m_level, mask);
  auto put = [this](int x, int y, int value) {
    m_module[x][y] = static_cast<uint8_t>(kReserved | (value ? kReservedDark : 0));
  };
  for (int i = 0; i <= 5; ++i)
    put(8, i, bits >> i & 1);
  put(8, 7, bits >> 6 & 1);
  put(8, 8, bits >> 7 & 1);
  put(7, 8, bits >> 8 & 1);
  for (int i = 9; i < 15; ++i)
    put(14 - i, 8, bits >> i & 1);
  for (int i = 0; i < 8; ++i)
    put(size - 1 - i, 8, bits >> i & 1);
  for (int i = 8; i < 15; ++i)
    put(8, size - 15 + i, bits >> i & 1);
}

void TQrEncoder::FinishMatrix() {
  for (int x = 0; x < m_symbolSize; ++x)
    for (int y = 0; y < m_symbolSize; ++y)
      m_module[x][y] = (m_module[x][y] & kDark) ? 1 : 0;
}

int TQrEncoder::ScoreMatrix(const uint8_t (*matrix)[kMaxSize], int size) {
  auto dark = [matrix, size](int x, int y) {
    return x >= 0 && y >= 0 && x < size && y < size && (matrix[x][y] & kDark) != 0;
  };
  int score = 0;
  for (int line = 0; line < size; ++line)
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
      auto at = [&](int p) { return horizontal ? dark(p, line) : dark(line, p); };
      for (int p = 0; p < size;) {
        int run = 1;
        while (p + run < size && at(p + run) == at(p))
          ++run;
        if (run >= 5)
          score += run - 2;
        p += run;
      }
      static constexpr bool kFinderRow[7] = {true, false, true, true, true, false, true};
      for (int p = 0; p + 7 <= size; ++p) {
        bool match = !at(p - 1) && !at(p + 7);
        for (int k = 0; k < 7 && match; ++k)
          match = at(p + k) == kFinderRow[k];
        if (!match)
          continue;
        bool lightBefore = true;
        bool lightAfter = true;
        for (int k = 1; k <= 4; ++k) {
          lightBefore = lightBefore && !at(p - k);
          lightAfter = lightAfter && !at(p + 6 + k);
        }
        if (lightBefore || lightAfter)
          score += 40;
      }
    }
  int light = 0;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      light += dark(x, y) ? 0 : 1;
      if (x + 1 < size && y + 1 < size && dark(x, y) == dark(x + 1, y) &&
          dark(x, y) == dark(x, y + 1) && dark(x, y) == dark(x + 1, y + 1))
        score += 3;
    }
  const int modules = size * size;
  return score + 10 * (std::abs(50 - 100 * light / modules) / 5);
}

int TQrEncoder::Score() const { return ScoreMatrix(m_module, m_symbolSize); }

bool TQrEncoder::Encode(int level, int version, bool autoExtend, int mask, const char* text) {
  std::memset(m_module, 0, sizeof m_module);
  m_version = 0;
  m_symbolSize = 0;
  m_segmentCount = 0;
  m_dataBits = 0;
  m_codewordCount = 0;
  if (level < 0 || level > 3 || version < 0 || version > 40 || mask < -1 || mask > 7 || !text)
    return false;
  m_level = level;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int length = static_cast<int>(strnlen(text, kMaxTextBytes + 1));
  if (length == 0 || length > kMaxTextBytes)
    return false;
  const int chosen = ChooseVersion(bytes, length, version, autoExtend);
  if (chosen == 0)
    return false;
  m_version = chosen;
  m_symbolSize = SizeOf(chosen);
  FinishDataCodewords(DataCapacity(chosen, level));
  MakeCodewords();
  PlaceFunctionPatterns();
  PlaceCodewords();
  if (mask < 0) {
    int best = 0;
    int bestScore = 0;
    for (int m = 0; m < 8; ++m) {
      ApplyMask(m);
      const int score = Score();
      if (m == 0 || score < bestScore) {
        best = m;
        bestScore = score;
      }
    }
    mask = best;
  }
  m_mask = mask;
  ApplyMask(mask);
  FinishMatrix();
  return true;
}
