/*
 * Turns RGBA pixels into a bit stream of intra-coded macroblocks. WriteIpuMovie draws each picture
 * into one reused buffer and hands it to EncodeIpuPicture, which cuts it into 16 x 16 macroblocks,
 * converts them to four luma and two chroma blocks and sends these to PutBlock. PutBlock
 * transforms, quantises and codes one block through the shared BitWriter. The DC predictors carry
 * over from block to block, so blocks must be written in the order the decoder reads them.
 */
#include "lib/ipumovie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/movie/mpegintra.h"
#include "platform/movie/testsource.h"

namespace tools {

namespace {

namespace mpeg = platform::mpeg;

class BitWriter {
 public:
  // Writes the low n bits of value, highest first, adding a zero byte when the last one is full.
  // On an empty writer Put(1, 2) gives 0x40.
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit_ == 0) out_.push_back(0);
      if ((value >> i) & 1u) out_.back() |= static_cast<uint8_t>(0x80u >> bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }
  // The unused bits of the last byte are already zero, so moving the index is all the padding
  // needed. On a byte boundary it changes nothing.
  void Align() { bit_ = 0; }
  std::vector<uint8_t>& Bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
  int bit_ = 0;
};

// Studio-range BT.601, the inverse of the decoder's conversion.
int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
// The weights sum to zero in Cb and in Cr, so a grey pixel gives (128 >> 8) + 128 = 128, the
// neutral value.
int Cb(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
int Cr(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }

using CodeIndex = std::map<std::pair<int, int>, std::pair<uint32_t, int>>;

// (run, level) -> (code, length) for each table.
const CodeIndex& Index(bool one) {
  // Built once, on the first call, by turning the code table round. The end and escape rows are
  // left out because their run is a marker, not a count. Levels are stored without sign; PutBlock
  // adds the sign bit.
  static const std::array<CodeIndex, 2> index = [] {
    std::array<CodeIndex, 2> m;
    for (int t = 0; t < 2; ++t) {
      for (const mpeg::RunLevelCode& c : mpeg::CoefTable(t == 1)) {
        if (c.run == mpeg::kEob || c.run == mpeg::kEscape) continue;
        m[static_cast<std::size_t>(t)][{c.run, c.level}] = {c.code, c.len};
      }
    }
    return m;
  }();
  return index[one ? 1 : 0];
}

const mpeg::RunLevelCode& Special(bool one, uint8_t which) {
  for (const mpeg::RunLevelCode& c : mpeg::CoefTable(one)) {
    if (c.run == which) return c;
  }
  return mpeg::CoefTable(one).front();
}

struct Options {
  int precision;
  bool tableOne, alternate;
};

void PutBlock(BitWriter* w, const int16_t pixels[64], bool chroma, int qscale, const Options& o, int* pred) {
  double f[64];
  mpeg::ForwardDct(pixels, f);
  // Precision 0 divides by 8 and keeps 0..255; precision 3 divides by 1 and keeps 0..2047.
  const int dc = std::clamp(static_cast<int>(std::lround(f[0] / (8 >> o.precision))), 0, (256 << o.precision) - 1);
  const int diff = dc - *pred;
  *pred = dc;
  // The number of bits in |diff|: 5 needs 3, and 0 needs none, so no difference bits follow its
  // size code.
  int size = 0;
  while ((std::abs(diff) >> size) != 0) ++size;
  const mpeg::DcSizeCode& dcCode = mpeg::DcSizeTable(chroma)[size];
  w->Put(dcCode.code, dcCode.len);
  // A negative difference is sent as diff + 2^size - 1, whose top bit is 0: with size 3, 5 goes
  // out as 101 and -5 as 2, or 010.
  if (size > 0) w->Put(static_cast<uint32_t>(diff < 0 ? diff + (1 << size) - 1 : diff), size);
  const uint8_t* scan = o.alternate ? mpeg::kAlternate : mpeg::kZigzag;
  int run = 0;
  for (int i = 1; i < 64; ++i) {
    const int j = scan[i];
    const double q = f[j] * 16.0 / (mpeg::kDefaultIntraMatrix[j] * qscale);
    // The limit keeps the level within the 12 signed bits an escape can carry.
    const int level = std::clamp(static_cast<int>(std::lround(q)), -2047, 2047);
    if (level == 0) {
      ++run;
      continue;
    }
    const CodeIndex& index = Index(o.tableOne);
    const auto it = index.find({run, std::abs(level)});
    if (it != index.end()) {
      w->Put(it->second.first, it->second.second);
      w->Put(level < 0 ? 1 : 0, 1);
    } else {
      // The escape holds the run in 6 bits, enough as it is at most 62, and the level in two's
      // complement: -3 becomes 0xFFD.
      const mpeg::RunLevelCode& esc = Special(o.tableOne, mpeg::kEscape);
      w->Put(esc.code, esc.len);
      w->Put(static_cast<uint32_t>(run), 6);
      w->Put(static_cast<uint32_t>(level) & 0xFFF, 12);
    }
    run = 0;
  }
  // Zeros still counted in run are not written; the end code stands for them.
  const mpeg::RunLevelCode& eob = Special(o.tableOne, mpeg::kEob);
  w->Put(eob.code, eob.len);
}

}  // namespace

std::vector<uint8_t> EncodeIpuPicture(const uint8_t* rgba, int width, int height, uint8_t flags, int quantCode) {
  BitWriter w;
  w.Put(flags, 8);
  const Options o{flags & 3, (flags & kIpuFlagTableOne) != 0, (flags & kIpuFlagAlternateScan) != 0};
  const bool nonLinear = (flags & kIpuFlagNonLinear) != 0;
  int pred[3];
  // Mid-range for the precision, 128 at 0 and 1024 at 3. Starting afresh here lets each picture
  // decode without the one before.
  pred[0] = pred[1] = pred[2] = 1 << (7 + o.precision);
  const int mbx = width / 16, mby = height / 16;
  for (int mb = 0; mb < mbx * mby; ++mb) {
    const int x0 = (mb % mbx) * 16, y0 = (mb / mbx) * 16;
    if (mb > 0) w.Put(1, 1);
    // A new scale on the first and every third macroblock, between the
    // given code and one above it.
    const bool quant = mb % 3 == 0;
    // Worked out for every macroblock, since those without a written scale must be quantised with
    // the last one sent. From quantCode 2, macroblocks 0-2 use 2, 3-5 use 3 and 6-8 use 2 again.
    const int code = std::clamp(quantCode + (mb / 3) % 2, 1, 31);
    if (quant) {
      w.Put(1, 2);  // "01": intra with a new scale
    } else {
      w.Put(1, 1);  // "1": intra
    }
    // This bit may only be present when the flags byte announces it, or the decoder would read all
    // later bits one place off.
    if (flags & kIpuFlagDtd) w.Put(0, 1);  // frame DCT
    if (quant) w.Put(static_cast<uint32_t>(code), 5);
    const int qscale = mpeg::QuantScale(code, nonLinear);
    int16_t y[4][64], cb[64], cr[64];
    for (int py = 0; py < 16; ++py) {
      for (int px = 0; px < 16; ++px) {
        const uint8_t* p = rgba + (static_cast<std::size_t>(y0 + py) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x0 + px)) * 4;
        // Picks the 8 x 8 block, then the place in it: px 11, py 3 goes to block 1, index 3 * 8 +
        // 3 = 27.
        y[(py / 8) * 2 + px / 8][(py % 8) * 8 + px % 8] = static_cast<int16_t>(Luma(p[0], p[1], p[2]));
      }
    }
    for (int cy = 0; cy < 8; ++cy) {
      for (int cx = 0; cx < 8; ++cx) {
        int sb = 0, sr = 0;
        // One chroma sample is the rounded mean of a 2 x 2 square of pixels.
        for (int k = 0; k < 4; ++k) {
          const uint8_t* p = rgba + (static_cast<std::size_t>(y0 + cy * 2 + k / 2) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(x0 + cx * 2 + k % 2)) * 4;
          sb += Cb(p[0], p[1], p[2]);
          sr += Cr(p[0], p[1], p[2]);
        }
        cb[cy * 8 + cx] = static_cast<int16_t>((sb + 2) / 4);
        cr[cy * 8 + cx] = static_cast<int16_t>((sr + 2) / 4);
      }
    }
    // The four luma blocks share one predictor, while Cb and Cr each have their own.
    for (int k = 0; k < 4; ++k) PutBlock(&w, y[k], false, qscale, o, &pred[0]);
    PutBlock(&w, cb, true, qscale, o, &pred[1]);
    PutBlock(&w, cr, true, qscale, o, &pred[2]);
  }
  w.Align();
  for (uint32_t b : {0x00u, 0x00u, 0x01u, 0xB0u}) w.Put(b, 8);
  return std::move(w.Bytes());
}

std::vector<uint8_t> WriteIpuMovie(uint16_t width, uint16_t height, uint32_t count, uint8_t flags, int quantCode) {
  // The four zeros hold the place of the size, which is known only after the last picture.
  std::vector<uint8_t> out = {'i', 'p', 'u', 'm', 0, 0, 0, 0};
  auto put16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  put16(count & 0xFFFF);
  put16(count >> 16);
  std::vector<uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (uint32_t n = 0; n < count; ++n) {
    for (int yy = 0; yy < height; ++yy) {
      for (int xx = 0; xx < width; ++xx) {
        const platform::Rgba8 c = platform::TestPicturePixel(n, width, height, xx, yy);
        uint8_t* p = &rgba[(static_cast<std::size_t>(yy) * width + static_cast<std::size_t>(xx)) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
      }
    }
    const std::vector<uint8_t> pic = EncodeIpuPicture(rgba.data(), width, height, flags, quantCode);
    out.insert(out.end(), pic.begin(), pic.end());
  }
  const auto size = static_cast<uint32_t>(out.size());
  // Fills in the size, low byte first. It counts the whole vector, including the tag and this
  // field.
  for (int i = 0; i < 4; ++i) out[4 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

}  // namespace tools
