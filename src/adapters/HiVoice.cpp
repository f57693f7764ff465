/*
 * Codes and decodes voice frames as mu-law or 4-bit ADPCM. A reset writes the marker, the mode and
 * a fresh codec state into the caller's memory, and the frame calls refuse memory without the
 * marker. They load the codec state into a local copy, run it over the payload and store it back,
 * so the adaptation continues in the next frame. Encode quantizes the prediction error and then
 * runs the decoder's own Step on the resulting code, which keeps both ends' predictors in step as
 * long as no frame is lost or reordered.
 */
#include "adapters/HiVoice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kMagic = 0x484E4F56; // marks a state that a reset set up
enum Word { Magic, Mode, Codec };            // the codec state follows the two words

// G.726 at 32 kbit/s (4-bit codes) after the ITU recommendation, in its fixed-point form. The
// state lives in the caller's memory after the mode and magic words; every field read back is
// kept in its range by the arithmetic below whatever the memory held, as the tables are indexed
// only by 4-bit codes and the quantizer's bounded results.
struct G726 {
  // Scale factors are base-2 logarithms: yu follows the signal quickly, while yl follows slowly
  // and carries 6 more fraction bits. dq and sr hold past values in the format of FloatOf, newest
  // first.
  std::int32_t yl;
  std::int16_t yu, dms, dml, ap;
  std::int16_t a[2], b[6], pk[2], dq[6], sr[2];
  std::int16_t td;
};
// The 8 bytes are the marker and mode words in front of the codec state.
static_assert(sizeof(G726) + 8 <= sizeof(HI_VOICE_STATE));

// The caller's memory may hold anything: the adaptation fields are brought back into the ranges
// the recommendation's arithmetic keeps them in, so that no shift of the loop goes negative or
// past the width of its value. (The coefficients and the floating values are safe at any value.)
G726 Load(const HI_VOICE_STATE* state) {
  G726 s;
  std::memcpy(&s, &state->words[Codec], sizeof s);
  s.yu = std::clamp<std::int16_t>(s.yu, 544, 5120);
  s.yl = std::clamp<std::int32_t>(s.yl, 544 << 6, 5120 << 6);
  s.ap = std::clamp<std::int16_t>(s.ap, 0, 512);
  s.dms = std::clamp<std::int16_t>(s.dms, 0, 0xE00);
  s.dml = std::clamp<std::int16_t>(s.dml, 0, 0xE00 << 2);
  s.td = s.td != 0;
  for (std::int16_t& pk : s.pk)
    pk = pk != 0;
  return s;
}

void Store(HI_VOICE_STATE* state, const G726& s) {
  std::memcpy(&state->words[Codec], &s, sizeof s);
}

void G726Init(G726* s) {
  *s = G726{};
  // This is 544 << 6, the same scale as yu below. The 32 filled into the histories is FloatOf's
  // zero, not a plain number.
  s->yl = 34816;
  s->yu = 544;
  for (int i = 0; i < 2; ++i)
    s->sr[i] = 32;
  for (int i = 0; i < 6; ++i)
    s->dq[i] = 32;
}

// Index of the first power of two above value (0..15).
int Quan(int value, const int* table, int size) {
  // With kPower2 the result is the bit length: 5 passes 1, 2 and 4 and gives 3. Values below the
  // first entry give 0, and the result never exceeds size.
  int i = 0;
  while (i < size && value >= table[i])
    ++i;
  return i;
}

constexpr int kPower2[15] = {1,     2,     4,     8,     0x10,   0x20,   0x40,  0x80,
                             0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};

// Multiplies a predictor coefficient by a value in the recommendation's floating format.
int FMult(int an, int srn) {
  // srn has a 6-bit mantissa below a 4-bit exponent. The product comes out in half units: 4096 (a
  // coefficient of 1.0 after the caller's >> 2) times 498 (the float of 100) gives 206, which the
  // callers' later >> 1 turns into 103.
  const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
  const int anexp = Quan(anmag, kPower2, 15) - 6;
  const int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
  const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
  const int wanmant = (anmant * (srn & 077) + 0x30) >> 4;
  const int product = wanexp >= 0 ? ((wanmant << wanexp) & 0x7FFF) : (wanmant >> -wanexp);
  return ((an ^ srn) < 0) ? -product : product;
}

int PredictorZero(const G726* s) {
  int sezi = 0;
  for (int i = 0; i < 6; ++i)
    sezi += FMult(s->b[i] >> 2, s->dq[i]);
  return sezi;
}

int PredictorPole(const G726* s) {
  return FMult(s->a[1] >> 2, s->sr[1]) + FMult(s->a[0] >> 2, s->sr[0]);
}

int StepSize(const G726* s) {
  // From 256 up the fast factor is used alone; below that, ap >> 2 is its weight in 64ths. With yl
  // >> 6 at 544, yu at 1544 and ap at 128, the result is 1044.
  if (s->ap >= 256)
    return s->yu;
  int y = s->yl >> 6;
  const int dif = s->yu - y;
  const int al = s->ap >> 2;
  if (dif > 0)
    y += (dif * al) >> 6;
  else if (dif < 0)
    y += (dif * al + 0x3F) >> 6;
  return y;
}

constexpr int kQuantizerTable[7] = {-124, 80, 178, 246, 300, 349, 400};
// Codes c and 15 - c stand for the same magnitude with opposite signs, so this table and the two
// after it read the same from both ends.
constexpr int kDqlnTable[16] = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr int kWiTable[16] = {-12,  18,  41,  64,  112, 198, 355, 1122,
                              1122, 355, 198, 112, 64,  41,  18,  -12};
constexpr int kFiTable[16] = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                              0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

int Quantize(int d, int y) {
  // The magnitude becomes a logarithm with 7 fraction bits, so subtracting y >> 2 divides by the
  // step size. For d = 100 and y = 2400, dl is 840 and dln 240, which gives code 3; d = -100 gives
  // 12.
  const int dqm = d < 0 ? -d : d;
  const int exp = Quan(dqm >> 1, kPower2, 15);
  const int mant = ((dqm << 7) >> exp) & 0x7F;
  const int dl = (exp << 7) + mant;
  const int dln = dl - (y >> 2);
  const int i = Quan(dln, kQuantizerTable, 7);
  if (d < 0)
    return 15 - i;
  // A positive difference below the first threshold shares code 15 with the smallest negative
  // ones, so the encoder never sends code 0.
  return i == 0 ? 15 : i;
}

int Reconstruct(bool negative, int dqln, int y) {
  // Undoes the logarithm: code 3 at y = 2400 gives 213 + 600 = 813, hence 86 for the original 100.
  // The result is sign and magnitude, not two's complement: minus 86 is 86 - 0x8000, and callers
  // mask the low bits to get 86 back.
  const int dql = dqln + (y >> 2);
  if (dql < 0)
    return negative ? -0x8000 : 0;
  const int dex = (dql >> 7) & 15;
  const int dqt = 128 + (dql & 127);
  const int dq = (dqt << 7) >> (14 - dex);
  return negative ? dq - 0x8000 : dq;
}

// The recommendation's floating format of a signed magnitude.
std::int16_t FloatOf(int magnitude, bool negative) {
  if (magnitude == 0)
    return negative ? std::int16_t(0xFC20) : std::int16_t(0x20);
  // 100 has bit length 7 and mantissa 50, so it becomes 7 * 64 + 50 = 498. A negative value is
  // shifted down by 0x400, which leaves the low ten bits unchanged.
  const int exp = Quan(magnitude, kPower2, 15);
  const int value = (exp << 6) + ((magnitude << 6) >> exp);
  return std::int16_t(negative ? value - 0x400 : value);
}

void Update(int y, int wi, int fi, int dq, int sr, int dqsez, G726* s) {
  const int pk0 = dqsez < 0 ? 1 : 0;
  const int mag = dq & 0x7FFF;
  // The slow scale factor is turned back from its logarithm into a linear threshold, of which
  // dqthr is three quarters.
  const int ylint = s->yl >> 15;
  const int ylfrac = (s->yl >> 10) & 0x1F;
  const int thr1 = (32 + ylfrac) << std::min(ylint, 15);
  const int thr2 = ylint > 9 ? 31 << 10 : thr1;
  const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
  // td still holds the verdict of the previous code here. A large jump after a tone means the
  // signal has changed abruptly, so the predictor is cleared below instead of adapted.
  const bool tr = s->td != 0 && mag > dqthr;

  s->yu = std::int16_t(std::clamp(y + ((wi - y) >> 5), 544, 5120));
  // yl leaks by 1/64 and gains yu, so it settles near 64 * yu. It needs the new, clamped yu from
  // the line above.
  s->yl += s->yu + ((-s->yl) >> 6);

  int a2p = 0;
  if (tr) {
    s->a[0] = s->a[1] = 0;
    std::fill(s->b, s->b + 6, std::int16_t(0));
  } else {
    const int pks1 = pk0 ^ s->pk[0];
    // Each coefficient first leaks a little towards zero (1/128 here, 1/256 for the others), so
    // that the effect of a transmission error fades.
    a2p = s->a[1] - (s->a[1] >> 7);
    if (dqsez != 0) {
      const int fa1 = pks1 ? s->a[0] : -s->a[0];
      if (fa1 < -8191)
        a2p -= 0x100;
      else if (fa1 > 8191)
        a2p += 0xFF;
      else
        a2p += fa1 >> 5;
      if (pk0 ^ s->pk[1]) {
        // The limits are tested before the step of 0x80, so the sum stops at 12288 either way:
        // -12160 - 128 is exactly -12288.
        if (a2p <= -12160)
          a2p = -12288;
        else if (a2p >= 12416)
          a2p = 12288;
        else
          a2p -= 0x80;
      } else if (a2p <= -12416) {
        a2p = -12288;
      } else if (a2p >= 12160) {
        a2p = 12288;
      } else {
        a2p += 0x80;
      }
    }
    s->a[1] = std::int16_t(a2p);
    int a1 = s->a[0] - (s->a[0] >> 8);
    if (dqsez != 0)
      a1 += pks1 == 0 ? 192 : -192;
    // The bound on the first coefficient depends on the new second one, so a2p must be final here:
    // 12288 leaves 3072, and -12288 leaves 27648.
    const int a1ul = 15360 - a2p;
    s->a[0] = std::int16_t(std::clamp(a1, -a1ul, a1ul));
    for (int i = 0; i < 6; ++i) {
      int b = s->b[i] - (s->b[i] >> 8);
      // The coefficient grows when the new difference and the old one at this delay have the same
      // sign, and shrinks otherwise; a zero difference only leaks. This must run before dq is
      // shifted below.
      if (dq & 0x7FFF)
        b += (std::int16_t(dq) ^ s->dq[i]) >= 0 ? 128 : -128;
      s->b[i] = std::int16_t(b);
    }
  }

  // Moves from the oldest end, so that no value is overwritten before it is copied.
  for (int i = 5; i > 0; --i)
    s->dq[i] = s->dq[i - 1];
  s->dq[0] = FloatOf(mag, std::int16_t(dq) < 0);
  s->sr[1] = s->sr[0];
  if (sr <= -32768)
    s->sr[0] = std::int16_t(0xFC20);
  else
    s->sr[0] = FloatOf(sr < 0 ? -sr : sr, sr < 0);
  s->pk[1] = s->pk[0];
  s->pk[0] = std::int16_t(pk0);
  // A strongly negative second coefficient marks a narrow-band signal such as a tone, for the next
  // call's jump test.
  s->td = (!tr && a2p < -11776) ? 1 : 0;
  // Short and long averages of fi, the long one scaled by 4 more. When they differ by an eighth or
  // more, the signal is varying and ap heads for 512, the fast factor; otherwise it decays towards
  // 0.
  s->dms = std::int16_t(s->dms + ((fi - s->dms) >> 5));
  s->dml = std::int16_t(s->dml + (((fi << 2) - s->dml) >> 7));
  if (tr)
    s->ap = 256;
  else if (y < 1536 || s->td == 1 || std::abs((s->dms << 2) - s->dml) >= (s->dml >> 3))
    s->ap = std::int16_t(s->ap + ((0x200 - s->ap) >> 4));
  else
    s->ap = std::int16_t(s->ap + ((-s->ap) >> 4));
}

// One code through the decoder's half of the loop: the reconstructed 14-bit signal.
int Step(G726* s, int code) {
  // The predictions and the step size must be read before Update changes the state. Both sums are
  // in half units, hence the shifts.
  const int sezi = PredictorZero(s);
  const int sez = sezi >> 1;
  const int se = (sezi + PredictorPole(s)) >> 1;
  const int y = StepSize(s);
  const int dq = Reconstruct(code & 8, kDqlnTable[code], y);
  // dq is sign and magnitude, so a negative one is masked and subtracted.
  const int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
  Update(y, kWiTable[code] << 5, kFiTable[code], dq, sr, sr + sez - se, s);
  return sr;
}

short Decode(G726* s, int code) {
  // Four brings the 14-bit signal to 16 bits; the clamp catches predictions that overshoot.
  return short(std::clamp(Step(s, code & 0x0F) * 4, -32768, 32767));
}

int Encode(G726* s, int sample) {
  const int sezi = PredictorZero(s);
  const int se = (sezi + PredictorPole(s)) >> 1;
  const int code = Quantize((sample >> 2) - se, StepSize(s));
  Step(s, code); // the decoder's view of the sample becomes the next prediction
  return code;
}

int Reset(HI_VOICE_STATE* state, int mode) {
  // A refused mode leaves the caller's memory as it was.
  if (!state || (mode != HI_VOICE_G711 && mode != HI_VOICE_G726))
    return -1;
  *state = HI_VOICE_STATE{};
  state->words[Magic] = kMagic;
  state->words[Mode] = std::uint32_t(mode);
  G726 codec;
  G726Init(&codec);
  Store(state, codec);
  return 0;
}

bool Ready(const HI_VOICE_STATE* state) { return state && state->words[Magic] == kMagic; }

std::uint8_t MuLaw(int sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  const int sign = sample < 0 ? 0x80 : 0;
  // Clipping at 32635 keeps the biased value within 32767, and the bias puts at least bit 7 in it,
  // so the exponent search ends at 0. A sample of 1000 becomes 1132: exponent 3, mantissa 1, code
  // 0xCE, which FromMuLaw turns into 988.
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

} // namespace

int HI_VOICE_EncReset(HI_VOICE_STATE* state, int mode) { return Reset(state, mode); }

int HI_VOICE_DecReset(HI_VOICE_STATE* state, int mode) { return Reset(state, mode); }

int HI_VOICE_EncodeFrame(HI_VOICE_STATE* state, const short* pcm, unsigned char* frame,
                         int samples) {
  if (!Ready(state) || !pcm || !frame || samples <= 0)
    return -1;
  const int mode = int(state->words[Mode]);
  const bool g711 = mode == HI_VOICE_G711;
  // The header counts 16-bit words in one byte, so the payload must be whole words and at most 510
  // bytes: 510 samples at one byte each, or 1020 at half a byte.
  if (samples % (g711 ? 2 : 4) != 0 || samples > (g711 ? 510 : HI_VOICE_MAX_SAMPLES))
    return -1;
  const int bytes = g711 ? samples : samples / 2;
  frame[0] = 0;
  frame[1] = 1;
  frame[2] = std::uint8_t(bytes / 2);
  frame[3] = std::uint8_t(mode);
  unsigned char* out = frame + HI_VOICE_HEADER_SIZE;
  G726 codec = Load(state);
  for (int i = 0; i < bytes; ++i)
    out[i] = g711
                 ? MuLaw(pcm[i])
                 : std::uint8_t(Encode(&codec, pcm[2 * i]) | (Encode(&codec, pcm[2 * i + 1]) << 4));
  Store(state, codec);
  return 0;
}

int HI_VOICE_DecodeFrame(HI_VOICE_STATE* state, const unsigned char* frame, short* pcm,
                         int* samples) {
  if (!Ready(state) || !frame || !pcm || !samples)
    return -1;
  const int mode = int(state->words[Mode]);
  // The frame's mode must match that of the reset; a refused frame leaves the state, pcm and
  // samples untouched.
  if (frame[0] != 0 || frame[1] != 1 || frame[3] != mode)
    return -1;
  // The frame alone tells its length, so the caller must have this many bytes after the header. A
  // length of 0 succeeds with no samples.
  const int bytes = 2 * frame[2];
  const unsigned char* in = frame + HI_VOICE_HEADER_SIZE;
  int produced = 0;
  G726 codec = Load(state);
  for (int i = 0; i < bytes; ++i) {
    if (mode == HI_VOICE_G711) {
      pcm[produced++] = FromMuLaw(in[i]);
    } else {
      pcm[produced++] = Decode(&codec, in[i] & 0x0F);
      pcm[produced++] = Decode(&codec, in[i] >> 4);
    }
  }
  Store(state, codec);
  *samples = produced;
  return 0;
}
