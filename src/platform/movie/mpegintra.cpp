/*
 * Decodes a run of intra-coded MPEG-2 macroblocks into 16 x 16 RGBA tiles, appended one after
 * another. For each macroblock, DecodeIntraMacroblocks reads the header bits, has DecodeBlock turn
 * six blocks of codes into scaled coefficients, passes each through InverseDct, and colours the
 * samples with YuvToRgba. The bit position, the three DC predictors and the quantiser scale carry
 * over from one macroblock to the next, so decoding has to go in stream order. ForwardDct is the
 * opposite transform and takes no part in decoding.
 */
#include "platform/movie/mpegintra.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/movie/mpegvideo.h"

namespace platform::mpeg {

namespace {

// Codes listed by length then value, without their sign bit.
const std::vector<RunLevelCode> kTableZero = {
    {0x2, 2, kEob, kEob}, {0x3, 2, 0, 1}, {0x3, 3, 1, 1}, {0x4, 4, 0, 2}, {0x5, 4, 2, 1}, {0x5, 5, 0, 3},
    {0x6, 5, 4, 1}, {0x7, 5, 3, 1}, {0x4, 6, 7, 1}, {0x5, 6, 6, 1}, {0x6, 6, 1, 2}, {0x7, 6, 5, 1},
    {0x1, 6, kEscape, kEscape}, {0x4, 7, 2, 2}, {0x5, 7, 9, 1}, {0x6, 7, 0, 4}, {0x7, 7, 8, 1},
    {0x20, 8, 13, 1}, {0x21, 8, 0, 6}, {0x22, 8, 12, 1}, {0x23, 8, 11, 1}, {0x24, 8, 3, 2}, {0x25, 8, 1, 3},
    {0x26, 8, 0, 5}, {0x27, 8, 10, 1}, {0x8, 10, 16, 1}, {0x9, 10, 5, 2}, {0xA, 10, 0, 7}, {0xB, 10, 2, 3},
    {0xC, 10, 1, 4}, {0xD, 10, 15, 1}, {0xE, 10, 14, 1}, {0xF, 10, 4, 2}, {0x10, 12, 0, 11}, {0x11, 12, 8, 2},
    {0x12, 12, 4, 3}, {0x13, 12, 0, 10}, {0x14, 12, 2, 4}, {0x15, 12, 7, 2}, {0x16, 12, 21, 1},
    {0x17, 12, 20, 1}, {0x18, 12, 0, 9}, {0x19, 12, 19, 1}, {0x1A, 12, 18, 1}, {0x1B, 12, 1, 5},
    {0x1C, 12, 3, 3}, {0x1D, 12, 0, 8}, {0x1E, 12, 6, 2}, {0x1F, 12, 17, 1}, {0x10, 13, 10, 2},
    {0x11, 13, 9, 2}, {0x12, 13, 5, 3}, {0x13, 13, 3, 4}, {0x14, 13, 2, 5}, {0x15, 13, 1, 7},
    {0x16, 13, 1, 6}, {0x17, 13, 0, 15}, {0x18, 13, 0, 14}, {0x19, 13, 0, 13}, {0x1A, 13, 0, 12},
    {0x1B, 13, 26, 1}, {0x1C, 13, 25, 1}, {0x1D, 13, 24, 1}, {0x1E, 13, 23, 1}, {0x1F, 13, 22, 1},
    {0x10, 14, 0, 31}, {0x11, 14, 0, 30}, {0x12, 14, 0, 29}, {0x13, 14, 0, 28}, {0x14, 14, 0, 27},
    {0x15, 14, 0, 26}, {0x16, 14, 0, 25}, {0x17, 14, 0, 24}, {0x18, 14, 0, 23}, {0x19, 14, 0, 22},
    {0x1A, 14, 0, 21}, {0x1B, 14, 0, 20}, {0x1C, 14, 0, 19}, {0x1D, 14, 0, 18}, {0x1E, 14, 0, 17},
    {0x1F, 14, 0, 16}, {0x10, 15, 0, 40}, {0x11, 15, 0, 39}, {0x12, 15, 0, 38}, {0x13, 15, 0, 37},
    {0x14, 15, 0, 36}, {0x15, 15, 0, 35}, {0x16, 15, 0, 34}, {0x17, 15, 0, 33}, {0x18, 15, 0, 32},
    {0x19, 15, 1, 14}, {0x1A, 15, 1, 13}, {0x1B, 15, 1, 12}, {0x1C, 15, 1, 11}, {0x1D, 15, 1, 10},
    {0x1E, 15, 1, 9}, {0x1F, 15, 1, 8}, {0x10, 16, 1, 18}, {0x11, 16, 1, 17}, {0x12, 16, 1, 16},
    {0x13, 16, 1, 15}, {0x14, 16, 6, 3}, {0x15, 16, 16, 2}, {0x16, 16, 15, 2}, {0x17, 16, 14, 2},
    {0x18, 16, 13, 2}, {0x19, 16, 12, 2}, {0x1A, 16, 11, 2}, {0x1B, 16, 31, 1}, {0x1C, 16, 30, 1},
    {0x1D, 16, 29, 1}, {0x1E, 16, 28, 1}, {0x1F, 16, 27, 1},
};
// The same bits mean different things in the two tables: 10 ends the block in table zero but is
// run 0, level 1 here, where the end is 0110. Decoding with the wrong table soon loses its place
// in the stream.
const std::vector<RunLevelCode> kTableOne = {
    {0x2, 2, 0, 1}, {0x2, 3, 1, 1}, {0x6, 3, 0, 2}, {0x6, 4, kEob, kEob}, {0x7, 4, 0, 3}, {0x5, 5, 2, 1},
    {0x6, 5, 1, 2}, {0x7, 5, 3, 1}, {0x1C, 5, 0, 4}, {0x1D, 5, 0, 5}, {0x4, 6, 0, 7}, {0x5, 6, 0, 6},
    {0x6, 6, 4, 1}, {0x7, 6, 5, 1}, {0x1, 6, kEscape, kEscape}, {0x4, 7, 7, 1}, {0x5, 7, 8, 1},
    {0x6, 7, 6, 1}, {0x7, 7, 2, 2}, {0x78, 7, 9, 1}, {0x79, 7, 1, 3}, {0x7A, 7, 10, 1}, {0x7B, 7, 0, 8},
    {0x7C, 7, 0, 9}, {0x20, 8, 1, 5}, {0x21, 8, 11, 1}, {0x22, 8, 0, 11}, {0x23, 8, 0, 10}, {0x24, 8, 13, 1},
    {0x25, 8, 12, 1}, {0x26, 8, 3, 2}, {0x27, 8, 1, 4}, {0xFA, 8, 0, 12}, {0xFB, 8, 0, 13}, {0xFC, 8, 2, 3},
    {0xFD, 8, 4, 2}, {0xFE, 8, 0, 14}, {0xFF, 8, 0, 15}, {0x4, 9, 5, 2}, {0x5, 9, 14, 1}, {0x7, 9, 15, 1},
    {0xC, 10, 2, 4}, {0xD, 10, 16, 1}, {0x11, 12, 8, 2}, {0x12, 12, 4, 3}, {0x15, 12, 7, 2},
    {0x16, 12, 21, 1}, {0x17, 12, 20, 1}, {0x19, 12, 19, 1}, {0x1A, 12, 18, 1}, {0x1C, 12, 3, 3},
    {0x1E, 12, 6, 2}, {0x1F, 12, 17, 1}, {0x10, 13, 10, 2}, {0x11, 13, 9, 2}, {0x12, 13, 5, 3},
    {0x13, 13, 3, 4}, {0x14, 13, 2, 5}, {0x15, 13, 1, 7}, {0x16, 13, 1, 6}, {0x1B, 13, 26, 1},
    {0x1C, 13, 25, 1}, {0x1D, 13, 24, 1}, {0x1E, 13, 23, 1}, {0x1F, 13, 22, 1}, {0x10, 14, 0, 31},
    {0x11, 14, 0, 30}, {0x12, 14, 0, 29}, {0x13, 14, 0, 28}, {0x14, 14, 0, 27}, {0x15, 14, 0, 26},
    {0x16, 14, 0, 25}, {0x17, 14, 0, 24}, {0x18, 14, 0, 23}, {0x19, 14, 0, 22}, {0x1A, 14, 0, 21},
    {0x1B, 14, 0, 20}, {0x1C, 14, 0, 19}, {0x1D, 14, 0, 18}, {0x1E, 14, 0, 17}, {0x1F, 14, 0, 16},
    {0x10, 15, 0, 40}, {0x11, 15, 0, 39}, {0x12, 15, 0, 38}, {0x13, 15, 0, 37}, {0x14, 15, 0, 36},
    {0x15, 15, 0, 35}, {0x16, 15, 0, 34}, {0x17, 15, 0, 33}, {0x18, 15, 0, 32}, {0x19, 15, 1, 14},
    {0x1A, 15, 1, 13}, {0x1B, 15, 1, 12}, {0x1C, 15, 1, 11}, {0x1D, 15, 1, 10}, {0x1E, 15, 1, 9},
    {0x1F, 15, 1, 8}, {0x10, 16, 1, 18}, {0x11, 16, 1, 17}, {0x12, 16, 1, 16}, {0x13, 16, 1, 15},
    {0x14, 16, 6, 3}, {0x15, 16, 16, 2}, {0x16, 16, 15, 2}, {0x17, 16, 14, 2}, {0x18, 16, 13, 2},
    {0x19, 16, 12, 2}, {0x1A, 16, 11, 2}, {0x1B, 16, 31, 1}, {0x1C, 16, 30, 1}, {0x1D, 16, 29, 1},
    {0x1E, 16, 28, 1}, {0x1F, 16, 27, 1},
};

// Luminance and chrominance DC sizes 0..11.
const DcSizeCode kDcLuma[12] = {{0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3}, {0xE, 4},
                                {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x1FF, 9}};
// In both DC tables the index is the size, that is, how many difference bits follow the code.
const DcSizeCode kDcChroma[12] = {{0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4}, {0x1E, 5},
                                  {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x3FE, 10}, {0x3FF, 10}};

// A 16-bit lookahead table per coefficient table: the entry whose code
// starts the 16 bits, or -1.
struct Lookup {
  // Holds indexes into the table it was built from, so it must be used with that same table.
  std::vector<int16_t> entry;
  explicit Lookup(const std::vector<RunLevelCode>& t) : entry(65536, -1) {
    for (std::size_t i = 0; i < t.size(); ++i) {
      // A code of length len owns every 16-bit value that begins with it. In table zero, code 0x5
      // of length 5 (run 0, level 3) fills 2048 entries from 10240 to 12287. No code may be the
      // start of another, or the later one would overwrite the earlier one's entries.
      const uint32_t first = uint32_t{t[i].code} << (16 - t[i].len);
      const uint32_t n = 1u << (16 - t[i].len);
      for (uint32_t k = 0; k < n; ++k) entry[first + k] = static_cast<int16_t>(i);
    }
  }
};

// Reads bits from the highest of each byte down. pos_ must never exceed bits_: the remaining count
// is an unsigned subtraction and would wrap to a huge number. The constructor does not check this,
// so the starting position has to be within the data.
class Bits {
 public:
  Bits(const uint8_t* d, uint64_t bits, uint64_t pos) : d_(d), bits_(bits), pos_(pos) {}
  // The next n (<= 32) bits, zeros past the end.
  uint32_t Peek(int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t b = pos_ + static_cast<uint64_t>(i);
      // The bounds test comes first, so no byte past the end is touched. The zeros let a 16-bit
      // lookahead work near the end of the data; Skip then fails if the code itself needed bits
      // that are not there.
      v = (v << 1) | (b < bits_ ? (d_[b / 8] >> (7 - b % 8)) & 1u : 0u);
    }
    return v;
  }
  // On failure neither the position nor *v changes.
  bool Get(int n, uint32_t* v) {
    if (bits_ - pos_ < static_cast<uint64_t>(n)) return false;
    *v = Peek(n);
    pos_ += static_cast<uint64_t>(n);
    return true;
  }
  bool Skip(int n) {
    if (bits_ - pos_ < static_cast<uint64_t>(n)) return false;
    pos_ += static_cast<uint64_t>(n);
    return true;
  }
  uint64_t Pos() const { return pos_; }
  // Moves up to the next byte boundary, for example from bit 13 to 16, and stays put when already
  // on one.
  void Align() { pos_ = std::min(bits_, (pos_ + 7) & ~uint64_t{7}); }

 private:
  const uint8_t* d_;
  uint64_t bits_;
  uint64_t pos_;
};

bool DecodeDcSize(Bits* b, bool chroma, int* size) {
  const DcSizeCode* t = DcSizeTable(chroma);
  // Ten bits cover the longest code in either table, the chrominance ones for sizes 10 and 11.
  const uint32_t peek = b->Peek(10);
  for (int s = 0; s < 12; ++s) {
    // Compares only as many leading bits as the code has. For luminance, bits starting 101 match
    // size 3. No code begins another, so the order of the search does not affect the result.
    if ((peek >> (10 - t[s].len)) == t[s].code) {
      *size = s;
      return b->Skip(t[s].len);
    }
  }
  return false;
}

// One intra block into raster coefficients; false with *why.
bool DecodeBlock(Bits* b, const IntraParams& p, int comp, int qscale, int* dcPred, int32_t coef[64],
                 std::string* why) {
  // Only coefficients named by a code are stored below, so the rest must already be zero.
  std::memset(coef, 0, 64 * sizeof(int32_t));
  int size = 0;
  if (!DecodeDcSize(b, comp > 0, &size)) {
    *why = "bad DC size code";
    return false;
  }
  int diff = 0;
  if (size > 0) {
    uint32_t bits = 0;
    if (!b->Get(size, &bits)) {
      *why = "bitstream ended";
      return false;
    }
    // Values in the lower half of the range stand for negative differences. With size 3, bits 4 to
    // 7 mean 4 to 7 and bits 0 to 3 mean -7 to -4: 2 gives 2 - 8 + 1 = -5.
    diff = bits < (1u << (size - 1)) ? static_cast<int>(bits) - (1 << size) + 1 : static_cast<int>(bits);
  }
  // The predictor is the caller's and keeps the new value, so the next block of the same component
  // builds on it.
  dcPred[comp] += diff;
  // Brings each precision to the same scale: the factor is 8 at precision 0 and 1 at precision 3.
  coef[0] = dcPred[comp] * (8 >> p.dcPrecision);
  int sum = coef[0];
  // Built on the first call rather than at start-up, when the vectors they read might not have
  // been constructed yet. Later calls share them.
  static const Lookup zero(CoefTable(false)), one(CoefTable(true));
  const Lookup& lookup = p.tableOne ? one : zero;
  const std::vector<RunLevelCode>& table = CoefTable(p.tableOne);
  const uint8_t* scan = p.alternateScan ? kAlternate : kZigzag;
  int i = 0;
  for (;;) {
    const int e = lookup.entry[b->Peek(16)];
    if (e < 0) {
      *why = "bad coefficient code";
      return false;
    }
    const RunLevelCode& c = table[static_cast<std::size_t>(e)];
    if (!b->Skip(c.len)) {
      *why = "bitstream ended";
      return false;
    }
    // The end code has no sign bit, so it must be recognised before one is read.
    if (c.run == kEob) break;
    int run = c.run, level = c.level;
    if (c.run == kEscape) {
      uint32_t r = 0, l = 0;
      // An escape spells out a 6-bit run and a 12-bit two's complement level. The level carries
      // its own sign, so no sign bit follows: 4095 gives 4095 - 4096 = -1.
      if (!b->Get(6, &r) || !b->Get(12, &l)) {
        *why = "bitstream ended";
        return false;
      }
      run = static_cast<int>(r);
      level = l >= 2048 ? static_cast<int>(l) - 4096 : static_cast<int>(l);
      if (level == 0 || level == -2048) {
        *why = "forbidden escape level";
        return false;
      }
    } else {
      uint32_t sign = 0;
      if (!b->Get(1, &sign)) {
        *why = "bitstream ended";
        return false;
      }
      if (sign) level = -level;
    }
    // `run` zeros are passed over before this coefficient: from i = 0, the DC, a run of 2 lands on
    // 3. The range check has to precede the scan lookup, since an escape's run can be as large as
    // 63.
    i += run + 1;
    if (i > 63) {
      *why = "coefficients run past the block";
      return false;
    }
    const int j = scan[i];
    // The weight is looked up by raster position j, not by scan position i. Scaling the magnitude
    // rounds both signs toward zero: level -1 with weight 19 and scale 3 gives 57 / 16 = 3, so -3.
    const int mag = std::abs(level) * kDefaultIntraMatrix[j] * qscale / 16;
    const int v = std::clamp(level < 0 ? -mag : mag, -2048, 2047);
    coef[j] = v;
    sum += v;
  }
  // MPEG-2 mismatch control: when the sum of all coefficients, DC included, is even, the lowest
  // bit of the last one is flipped to make it odd. Leaving this out makes the output drift from
  // that of other decoders. The flip cannot leave the clamped range: 2047 becomes 2046 and -2048
  // becomes -2047.
  if ((sum & 1) == 0) coef[63] ^= 1;
  return true;
}

constexpr double kPi = 3.14159265358979323846;

const double* CosTable() {
  static double t[64];
  static bool made = false;
  if (!made) {
    for (int x = 0; x < 8; ++x) {
      for (int u = 0; u < 8; ++u) {
        // The smaller factor for frequency 0 makes the transform orthonormal, so the same table
        // would serve either direction. Rows are samples x and columns are frequencies u.
        const double cu = u == 0 ? std::sqrt(0.125) : 0.5;
        t[x * 8 + u] = cu * std::cos((2 * x + 1) * u * kPi / 16);
      }
    }
    made = true;
  }
  return t;
}

}  // namespace

// Callers get references to the tables themselves, which live as long as the program.
const std::vector<RunLevelCode>& CoefTable(bool one) { return one ? kTableOne : kTableZero; }
const DcSizeCode* DcSizeTable(bool chroma) { return chroma ? kDcChroma : kDcLuma; }

// Maps a position in the scan to a raster index, row * 8 + column: the third coefficient sent,
// kZigzag[2] = 8, belongs to row 1, column 0.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Runs down the first column before moving right: 0, 8, 16, 24.
const uint8_t kAlternate[64] = {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
                                41, 33, 26, 18, 3,  11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
                                51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
                                53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
// Stored in raster order, so it is not to be indexed with a scan position.
const uint8_t kDefaultIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                         19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                         22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                         26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
// Indexed by the 5-bit scale code. The steps widen from 1 to 2, 4 and then 8, so code 9 gives 10
// and code 31 gives 112.
const uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                     24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Works in two passes, rows into tmp and then columns, which gives the same result as the full
// double sum with far fewer multiplications. The output is neither rounded nor level-shifted: a
// flat block of value 100 gives 800 at out[0] and, up to floating-point error, 0 elsewhere.
void ForwardDct(const int16_t in[64], double out[64]) {
  const double* c = CosTable();
  double tmp[64];
  for (int y = 0; y < 8; ++y) {
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * c[x * 8 + u];
      tmp[y * 8 + u] = s;
    }
  }
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += tmp[y * 8 + u] * c[y * 8 + v];
      out[v * 8 + u] = s;
    }
  }
}

// The integer inverse transform of the common software decoders: rows
// with 11 fractional bits kept, columns with 20, constants cos(k pi / 16)
// scaled by 2^14 sqrt(2). A float transform agrees within one step, but
// that step, through the colour conversion, can grow to 3.
void InverseDct(const int32_t in[64], uint8_t out[64]) {
  // W4 is 16383, although the formula gives exactly 16384. The results depend on that value, so it
  // must not be tidied up.
  constexpr int64_t W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;
  constexpr int kRowShift = 11, kColShift = 20;
  int64_t blk[64];
  for (int i = 0; i < 64; ++i) blk[i] = in[i];
  for (int r = 0; r < 8; ++r) {
    int64_t* row = blk + r * 8;
    // More than a shortcut: the full path can round differently. For row[0] = 2047 with the rest
    // zero, this gives 16376, while the multiplication and shift below would give 16375.
    if ((row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7]) == 0) {
      const int64_t dc = row[0] * 8;
      for (int k = 0; k < 8; ++k) row[k] = dc;
      continue;
    }
    // Adds half of the final divisor, 1024, so that the shift rounds to nearest. The a terms
    // collect the even coefficients and the b terms the odd ones.
    int64_t a0 = W4 * row[0] + (1 << (kRowShift - 1));
    int64_t a1 = a0, a2 = a0, a3 = a0;
    a0 += W2 * row[2];
    a1 += W6 * row[2];
    a2 -= W6 * row[2];
    a3 -= W2 * row[2];
    int64_t b0 = W1 * row[1] + W3 * row[3];
    int64_t b1 = W3 * row[1] - W7 * row[3];
    int64_t b2 = W5 * row[1] - W1 * row[3];
    int64_t b3 = W7 * row[1] - W5 * row[3];
    a0 += W4 * row[4] + W6 * row[6];
    a1 += -W4 * row[4] - W2 * row[6];
    a2 += -W4 * row[4] + W2 * row[6];
    a3 += W4 * row[4] - W6 * row[6];
    b0 += W5 * row[5] + W7 * row[7];
    b1 += -W1 * row[5] - W5 * row[7];
    b2 += W7 * row[5] + W3 * row[7];
    b3 += W3 * row[5] - W1 * row[7];
    // Outputs k and 7 - k differ only in the sign of the odd part, so each pair comes from one sum
    // and one difference. The row is overwritten only now, after every input has been read.
    row[0] = (a0 + b0) >> kRowShift;
    row[7] = (a0 - b0) >> kRowShift;
    row[1] = (a1 + b1) >> kRowShift;
    row[6] = (a1 - b1) >> kRowShift;
    row[2] = (a2 + b2) >> kRowShift;
    row[5] = (a2 - b2) >> kRowShift;
    row[3] = (a3 + b3) >> kRowShift;
    row[4] = (a3 - b3) >> kRowShift;
  }
  // Coarsely quantised blocks can overshoot the 8-bit range; without the clamp a value of 260
  // would wrap to 4.
  auto clip = [](int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); };
  for (int c = 0; c < 8; ++c) {
    const int64_t* col = blk + c;
    // The rounding term is added before the multiplication, as 524288 / 16383 = 32 in integers, so
    // it contributes 524256 instead of an exact half. Moving it outside would change some results.
    int64_t a0 = W4 * (col[0] + ((1 << (kColShift - 1)) / W4));
    int64_t a1 = a0, a2 = a0, a3 = a0;
    a0 += W2 * col[16];
    a1 += W6 * col[16];
    a2 -= W6 * col[16];
    a3 -= W2 * col[16];
    // Same scheme as the rows with a stride of 8: col[8] is row 1 and col[56] is row 7.
    int64_t b0 = W1 * col[8] + W3 * col[24];
    int64_t b1 = W3 * col[8] - W7 * col[24];
    int64_t b2 = W5 * col[8] - W1 * col[24];
    int64_t b3 = W7 * col[8] - W5 * col[24];
    a0 += W4 * col[32];
    a1 -= W4 * col[32];
    a2 -= W4 * col[32];
    a3 += W4 * col[32];
    b0 += W5 * col[40];
    b1 -= W1 * col[40];
    b2 += W7 * col[40];
    b3 += W3 * col[40];
    a0 += W6 * col[48];
    a1 -= W2 * col[48];
    a2 += W2 * col[48];
    a3 -= W6 * col[48];
    b0 += W7 * col[56];
    b1 -= W5 * col[56];
    b2 += W3 * col[56];
    b3 -= W1 * col[56];
    // A block holding only a DC of 1024 reaches this pass as 8192 along row 0, and 16383 * (8192 +
    // 32) >> 20 gives 128 for each sample.
    out[0 * 8 + c] = clip((a0 + b0) >> kColShift);
    out[7 * 8 + c] = clip((a0 - b0) >> kColShift);
    out[1 * 8 + c] = clip((a1 + b1) >> kColShift);
    out[6 * 8 + c] = clip((a1 - b1) >> kColShift);
    out[2 * 8 + c] = clip((a2 + b2) >> kColShift);
    out[5 * 8 + c] = clip((a2 - b2) >> kColShift);
    out[3 * 8 + c] = clip((a3 + b3) >> kColShift);
    out[4 * 8 + c] = clip((a3 - b3) >> kColShift);
  }
}

bool DecodeIntraMacroblocks(const uint8_t* data, uint64_t bits, uint64_t* bit, const IntraParams& p,
                            std::size_t maxMacroblocks, std::vector<uint8_t>* out, std::string* why) {
  // Starts at *bit, which is updated at the end on failure as well as success. Tiles are appended
  // to *out without clearing it, so after a failure the macroblocks finished earlier are still
  // there.
  Bits b(data, bits, *bit);
  int dcPred[3];
  // The starting predictor is mid-grey at any precision: at precision 0 it is 128, scaled by 8 to
  // 1024, which the inverse transform turns into 128.
  dcPred[0] = dcPred[1] = dcPred[2] = 1 << (7 + p.dcPrecision);
  int qscale = QuantScale(p.quantCode, p.nonLinear);
  bool ok = true;
  for (std::size_t mb = 0;; ++mb) {
    // A start code ends the picture; the reader stops at its byte.
    if (mb > 0 && b.Peek(23) == 0) {
      b.Align();
      if (bits - b.Pos() < 24 || b.Peek(24) != 1) {
        *why = "no start code after the macroblocks";
        ok = false;
      }
      break;
    }
    if (bits - b.Pos() < 1) {
      *why = "bitstream ended";
      ok = false;
      break;
    }
    // Tested after the start code, so a stream with exactly the maximum number of macroblocks
    // still succeeds.
    if (mb >= maxMacroblocks) {
      *why = "more macroblocks than the output takes";
      ok = false;
      break;
    }
    uint32_t v = 0;
    // The single bit 1 is the code for an increment of 1; any other would skip macroblocks. The
    // first macroblock has no such bit read, so *bit must initially point at its type.
    if (mb > 0 && (!b.Get(1, &v) || v != 1)) {
      *why = "macroblock address increment other than 1";
      ok = false;
      break;
    }
    bool quant = false;
    if (!b.Get(1, &v)) {
      *why = "bitstream ended";
      ok = false;
      break;
    }
    // Two type codes are accepted: 1 is plain intra, and 01 is intra with a new quantiser scale
    // following.
    if (v == 0) {
      if (!b.Get(1, &v) || v != 1) {
        *why = "macroblock type is not intra";
        ok = false;
        break;
      }
      quant = true;
    }
    // With p.dtd set, one more bit sits here. Its value is not used, but it has to be passed over
    // or everything after it would be read one bit off.
    if (p.dtd && !b.Skip(1)) {
      *why = "bitstream ended";
      ok = false;
      break;
    }
    if (quant) {
      if (!b.Get(5, &v) || v == 0) {
        *why = "bad quantiser scale code";
        ok = false;
        break;
      }
      // The new scale stays in force for later macroblocks until another one is sent.
      qscale = QuantScale(static_cast<int>(v), p.nonLinear);
    }
    int32_t coef[64];
    uint8_t blocks[6][64];
    for (int k = 0; k < 6 && ok; ++k) {
      // Blocks 0 to 3 are luminance and share predictor 0; blocks 4 and 5 use predictors 1 and 2.
      const int comp = k < 4 ? 0 : k - 3;
      ok = DecodeBlock(&b, p, comp, qscale, dcPred, coef, why);
      if (ok) InverseDct(coef, blocks[k]);
    }
    // Leaves before the output grows, so a macroblock that fails midway adds nothing.
    if (!ok) break;
    const std::size_t at = out->size();
    out->resize(at + 1024);
    // Taken after the resize, which may move the buffer. One tile is 16 * 16 * 4 = 1024 bytes.
    uint8_t* o = out->data() + at;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x, o += 4) {
        // The four luminance blocks lie in two rows of two: y = 9, x = 3 falls in block 2 at index
        // 1 * 8 + 3 = 11.
        const int lum = blocks[(y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8];
        // Each chrominance sample serves a 2 x 2 group of pixels, without interpolation: y = 9, x
        // = 3 uses index 4 * 8 + 1 = 33.
        const int ci = (y / 2) * 8 + x / 2;
        YuvToRgba(lum, blocks[4][ci], blocks[5][ci], o);
        o[3] = 0x80;
      }
    }
  }
  *bit = b.Pos();
  return ok;
}

}  // namespace platform::mpeg
