// The software rasteriser: primitive set-up (points, lines, triangles,
// sprites), then one pixel pipeline in the chip's order: texture and
// texture function, fog, alpha test, destination alpha test, depth test,
// alpha blending, colour clamp, frame-buffer alpha, frame mask, write.
//
// Arithmetic is integer wherever the chip's is: colours and alphas with
// 128 = 1.0 and >> 7, fog and bilinear weights in fixed point, 12.4 vertex
// coordinates, 10.4 texel coordinates. Attributes are interpolated as
// 16.16 fixed-point planes set up with exact 128-bit products. S, T and Q
// are interpolated in double (the chip's are floats) and divided per pixel
// for perspective-correct texturing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/gsimpl.h"

namespace platform::gs {

using i128 = __int128;

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

i128 FloorDiv128(i128 a, i128 b) {  // b > 0
  constexpr i128 kLo = INT64_MIN, kHi = INT64_MAX;
  if (a >= kLo && a <= kHi && b <= kHi)  // the common case, at 64-bit speed
    return FloorDiv(static_cast<int64_t>(a), static_cast<int64_t>(b));
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

int64_t Clamp64(i128 v, int64_t lo, int64_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int64_t>(v);
}

// A double that may be anything (NaN, huge) turned into a bounded int.
int32_t SafeInt(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return v > 0 ? hi : lo;  // NaN lands on lo
  if (v >= hi) return hi;
  return static_cast<int32_t>(std::floor(v));
}

uint32_t Expand16(uint32_t c, uint32_t ta0, uint32_t ta1, bool aem) {
  uint32_t r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
  uint32_t a = (c & 0x8000) ? ta1 : ((aem && (c & 0x7FFF) == 0) ? 0 : ta0);
  return r | (g << 8) | (b << 16) | (a << 24);
}

uint32_t Expand24(uint32_t c, uint32_t ta0, bool aem) {
  c &= 0xFFFFFF;
  uint32_t a = (aem && c == 0) ? 0 : ta0;
  return c | (a << 24);
}

// Addresses along one pixel row of a buffer.
struct Row {
  uint32_t base = 0;
  const uint16_t* tab = nullptr;
  uint32_t shift = 6, pageUnits = 2048, wmask = 63;
  uint32_t At(uint32_t x) const { return base + (x >> shift) * pageUnits + tab[x & wmask]; }
};

Row MakeRow(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t y) {
  Row r;
  uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  bp &= 0x3FFF;
  y &= 2047;
  r.base = (bp * kBlockWords + (y >> f.pageHeightShift) * perRow * kPageWords) << f.unitsPerWordShift;
  r.tab = f.pageOffset + ((y & (f.pageHeight - 1u)) << f.pageWidthShift);
  r.shift = f.pageWidthShift;
  r.pageUnits = kPageWords << f.unitsPerWordShift;
  r.wmask = f.pageWidth - 1u;
  return r;
}

// The words a buffer's rows [0, y1] and columns [0, x1] may touch, as a
// half-open range; false when it wraps past the end of memory.
bool BufferWords(const PsmInfo& f, uint32_t bp, uint32_t bw, int64_t x1, int64_t y1, uint64_t* from, uint64_t* to) {
  uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  *from = uint64_t{bp & 0x3FFF} * kBlockWords;
  *to = *from + ((static_cast<uint64_t>(y1) >> f.pageHeightShift) * perRow +
                 (static_cast<uint64_t>(x1) >> f.pageWidthShift) + 2) * kPageWords;
  return *to <= kMemoryWords;
}

struct TexLevel {
  uint32_t tbp = 0, tbw = 0;
  int32_t w = 1, h = 1;
};

struct TexState {
  const PsmInfo* f = nullptr;
  uint32_t psm = 0;
  TexLevel lv[7];
  int mxl = 0;
  int wms = 0, wmt = 0;
  int32_t minu = 0, maxu = 0, minv = 0, maxv = 0;
  bool tcc = false;
  int tfx = 0;
  bool indexed = false;
  uint32_t ta0 = 0, ta1 = 0;
  bool aem = false;
  bool lcm = true;
  int l = 0;
  int32_t k = 0;  // signed, 4 fractional bits
  bool mmag = false;
  int mmin = 0;
  uint32_t palette[256] = {};
  // Decoded levels (RGBA after CLUT and TEXA), valid for one primitive.
  const uint32_t* data[7] = {};
};

struct Setup {
  // Key: the registers the set-up was made from.
  uint64_t key[24] = {};
  bool valid = false;

  bool drawable = false;  // false: the primitive draws nothing
  int ctx = 0;
  bool iip = false, tme = false, fge = false, abe = false, fst = false;
  int32_t ofx = 0, ofy = 0;
  int32_t scx0 = 0, scx1 = 0, scy0 = 0, scy1 = 0;
  int scanmsk = 0;

  const PsmInfo* fpsm = nullptr;
  uint32_t fbp = 0, fbw = 0;
  int fbits = 32;  // 32, 24 or 16
  uint32_t fbmsk = 0;  // in the frame's own format

  const PsmInfo* zpsm = nullptr;
  uint32_t zbp = 0;
  uint32_t zmax = 0;
  bool ztest = false;  // a depth buffer is read for the test
  int ztst = 1;
  bool zwrite = false;
  // The frame and the depth buffer (when written) share no memory inside
  // the scissor: only then may a flat fill write one before the other.
  bool fillApart = false;

  bool ate = false;
  int atst = 1;
  uint32_t aref = 0;
  int afail = 0;
  bool date = false, datm = false;

  int selA = 0, selB = 0, selC = 0, selD = 0;
  uint32_t fix = 0;
  bool pabe = false, colclamp = false, fba = false;

  uint32_t fogcol[3] = {};
  TexState tex;
};

}  // namespace

// A texture level decoded to RGBA, kept while none of its pages is written.
struct Decoded {
  uint64_t key[4] = {};
  uint64_t when = 0;  // write clock at decoding
  uint32_t firstPage = 0, pages = 0;
  uint64_t lastUse = 0;
  std::vector<uint32_t> rgba;
};

struct RasterCache {
  Setup setup;
  uint32_t clutVersion = 0;
  Decoded decoded[8];
  uint64_t useClock = 0;
};

namespace {

bool AlphaPass(int atst, uint32_t a, uint32_t ref) {
  switch (atst) {
    case 0: return false;
    case 1: return true;
    case 2: return a < ref;
    case 3: return a <= ref;
    case 4: return a == ref;
    case 5: return a >= ref;
    case 6: return a > ref;
    default: return a != ref;
  }
}

// The texture set-up of a context.
void BuildTex(Gs::Impl& s, int c, TexState& t) {
  const Context& cx = s.ctx[c];
  uint64_t tex0 = cx.tex0, tex1 = cx.tex1;
  t.psm = Bits(tex0, 20, 6);
  t.f = FindPsm(t.psm);
  if (t.f == nullptr) {
    s.Fault("TEX0 pixel storage mode unknown: primitive drawn untextured");
    return;
  }
  uint32_t tw = Bits(tex0, 26, 4), th = Bits(tex0, 30, 4);
  if (tw > 10 || th > 10) {
    s.Fault("TEX0 TW or TH above 10: clamped to 1024 texels");
    tw = std::min(tw, 10u);
    th = std::min(th, 10u);
  }
  t.tcc = Bits(tex0, 34, 1) != 0;
  t.tfx = static_cast<int>(Bits(tex0, 35, 2));
  t.lv[0] = {Bits(tex0, 0, 14), Bits(tex0, 14, 6), int32_t{1} << tw, int32_t{1} << th};
  const uint64_t mip[2] = {cx.miptbp1, cx.miptbp2};
  for (int i = 1; i <= 6; ++i) {
    uint64_t m = mip[(i - 1) / 3];
    unsigned sh = static_cast<unsigned>(((i - 1) % 3) * 20);
    t.lv[i] = {Bits(m, sh, 14), Bits(m, sh + 14, 6), std::max(t.lv[0].w >> i, int32_t{1}),
               std::max(t.lv[0].h >> i, int32_t{1})};
  }
  t.lcm = Bits(tex1, 0, 1) != 0;
  t.mxl = static_cast<int>(Bits(tex1, 2, 3));
  if (t.mxl > 6) {
    s.Fault("TEX1 MXL 7 is reserved: clamped to 6");
    t.mxl = 6;
  }
  t.mmag = Bits(tex1, 5, 1) != 0;
  t.mmin = static_cast<int>(Bits(tex1, 6, 3));
  if (t.mmin > 5) {
    s.Fault("TEX1 MMIN 6 or 7 is reserved: taken as LINEAR");
    t.mmin = 1;
  }
  t.l = static_cast<int>(Bits(tex1, 19, 2));
  uint32_t k = Bits(tex1, 32, 12);
  t.k = (k & 0x800) ? static_cast<int32_t>(k) - 0x1000 : static_cast<int32_t>(k);

  uint64_t cl = cx.clamp;
  t.wms = static_cast<int>(Bits(cl, 0, 2));
  t.wmt = static_cast<int>(Bits(cl, 2, 2));
  t.minu = static_cast<int32_t>(Bits(cl, 4, 10));
  t.maxu = static_cast<int32_t>(Bits(cl, 14, 10));
  t.minv = static_cast<int32_t>(Bits(cl, 24, 10));
  t.maxv = static_cast<int32_t>(Bits(cl, 34, 10));

  t.ta0 = Bits(s.texa, 0, 8);
  t.aem = Bits(s.texa, 15, 1) != 0;
  t.ta1 = Bits(s.texa, 32, 8);

  t.indexed = t.psm == PSMT8 || t.psm == PSMT4 || t.psm == PSMT8H || t.psm == PSMT4HL ||
              t.psm == PSMT4HH;
  if (t.indexed) {
    uint32_t cpsm = Bits(tex0, 51, 4);
    uint32_t csa = Bits(tex0, 56, 5);
    uint32_t n = (t.psm == PSMT8 || t.psm == PSMT8H) ? 256 : 16;
    for (uint32_t i = 0; i < n; ++i) {
      if (cpsm == PSMCT32) {
        uint32_t slot = ((csa & 15) * 16 + i) & 255;
        t.palette[i] = uint32_t{s.clut[slot]} | (uint32_t{s.clut[256 + slot]} << 16);
      } else {
        t.palette[i] = Expand16(s.clut[(csa * 16 + i) & 511], t.ta0, t.ta1, t.aem);
      }
    }
  }
}

// Builds (or reuses) the drawing set-up for the current registers.
Setup& GetSetup(Gs::Impl& s, RasterCache& rc) {
  uint64_t attr = Bits(s.prmodecont, 0, 1) ? s.prim : s.prmode;
  int c = static_cast<int>(Bits(attr, 9, 1));
  const Context& cx = s.ctx[c];
  const uint64_t key[24] = {attr & 0x7F8, cx.xyoffset, cx.tex0, cx.tex1, cx.clamp,
                            cx.miptbp1, cx.miptbp2, cx.scissor, cx.alpha, cx.test,
                            cx.fba, cx.frame, cx.zbuf, s.texa, s.fogcol,
                            s.colclamp, s.pabe, s.scanmsk, rc.clutVersion, s.referencePath ? 1u : 0u, 0, 0, 0, 0};
  Setup& st = rc.setup;
  if (st.valid && std::memcmp(st.key, key, sizeof key) == 0) return st;
  st = Setup{};
  std::memcpy(st.key, key, sizeof key);
  st.valid = true;
  st.ctx = c;
  st.iip = Bits(attr, 3, 1) != 0;
  st.tme = Bits(attr, 4, 1) != 0;
  st.fge = Bits(attr, 5, 1) != 0;
  st.abe = Bits(attr, 6, 1) != 0;
  st.fst = Bits(attr, 8, 1) != 0;
  st.ofx = static_cast<int32_t>(Bits(cx.xyoffset, 0, 16));
  st.ofy = static_cast<int32_t>(Bits(cx.xyoffset, 32, 16));
  st.scx0 = static_cast<int32_t>(Bits(cx.scissor, 0, 11));
  st.scx1 = static_cast<int32_t>(Bits(cx.scissor, 16, 11));
  st.scy0 = static_cast<int32_t>(Bits(cx.scissor, 32, 11));
  st.scy1 = static_cast<int32_t>(Bits(cx.scissor, 48, 11));
  st.scanmsk = static_cast<int>(Bits(s.scanmsk, 0, 2));

  uint32_t fpsm = Bits(cx.frame, 24, 6);
  st.fpsm = FindPsm(fpsm);
  bool drawable = fpsm == PSMCT32 || fpsm == PSMCT24 || fpsm == PSMCT16 || fpsm == PSMCT16S ||
                  fpsm == PSMZ32 || fpsm == PSMZ24 || fpsm == PSMZ16 || fpsm == PSMZ16S;
  if (st.fpsm == nullptr || !drawable) {
    s.Fault("FRAME pixel storage mode cannot be drawn to: primitive ignored");
    return st;
  }
  st.fbp = Bits(cx.frame, 0, 9) * 32;
  st.fbw = Bits(cx.frame, 16, 6);
  st.fbits = st.fpsm->unitBits == 16 ? 16 : st.fpsm->hostBits;
  uint32_t m = Bits(cx.frame, 32, 32);
  if (st.fbits == 16)
    st.fbmsk = ((m >> 3) & 0x1F) | ((m >> 6) & 0x3E0) | ((m >> 9) & 0x7C00) | ((m >> 16) & 0x8000);
  else
    st.fbmsk = m;

  uint64_t test = cx.test;
  st.ate = Bits(test, 0, 1) != 0;
  st.atst = static_cast<int>(Bits(test, 1, 3));
  st.aref = Bits(test, 4, 8);
  st.afail = static_cast<int>(Bits(test, 12, 2));
  st.date = Bits(test, 14, 1) != 0;
  st.datm = Bits(test, 15, 1) != 0;
  bool zte = Bits(test, 16, 1) != 0;
  st.ztst = zte ? static_cast<int>(Bits(test, 17, 2)) : 1;  // ZTE 0 passes everything

  uint32_t zpsm = 0x30 | Bits(cx.zbuf, 24, 4);
  st.zpsm = FindPsm(zpsm);
  bool zmsk = Bits(cx.zbuf, 32, 1) != 0;
  if (st.zpsm == nullptr) {
    if (st.ztst != 1 || !zmsk) s.Fault("ZBUF pixel storage mode unknown: depth test and write off");
  } else {
    st.zbp = Bits(cx.zbuf, 0, 9) * 32;
    st.zmax = st.zpsm->mask;
    st.ztest = st.ztst >= 2;
    st.zwrite = !zmsk;
  }
  if (st.ztst == 0) {  // NEVER: nothing passes
    st.drawable = false;
    return st;
  }

  uint64_t al = cx.alpha;
  st.selA = static_cast<int>(Bits(al, 0, 2));
  st.selB = static_cast<int>(Bits(al, 2, 2));
  st.selC = static_cast<int>(Bits(al, 4, 2));
  st.selD = static_cast<int>(Bits(al, 6, 2));
  st.fix = Bits(al, 32, 8);
  if (st.abe && (st.selA == 3 || st.selB == 3 || st.selC == 3 || st.selD == 3))
    s.Fault("ALPHA selector 3 is reserved: taken as 0 (or FIX for C)");
  st.pabe = Bits(s.pabe, 0, 1) != 0;
  st.colclamp = Bits(s.colclamp, 0, 1) != 0;
  st.fba = Bits(cx.fba, 0, 1) != 0;
  st.fogcol[0] = Bits(s.fogcol, 0, 8);
  st.fogcol[1] = Bits(s.fogcol, 8, 8);
  st.fogcol[2] = Bits(s.fogcol, 16, 8);

  if (st.tme) {
    BuildTex(s, c, st.tex);
    if (st.tex.f == nullptr) st.tme = false;
  }
  if (!s.referencePath) {
    // Tests and blends that cannot change a pixel count as none, so that
    // clears and flat fills take the fast path: an alpha test that always
    // passes, and a blend whose result is the source colour itself
    // ((Cs - Cs) * C + Cs, or (Cs - 0) * FIX 128 >> 7 + 0; the source is
    // already within 0..255, so clamping and masking leave it alone).
    if (st.ate && st.atst == 1) st.ate = false;
    const bool sameAB = st.selA == st.selB || (st.selA >= 2 && st.selB >= 2);
    const bool keepsSource = (sameAB && st.selD == 0) ||
                             (st.selA == 0 && st.selB >= 2 && st.selC >= 2 && st.fix == 128 && st.selD >= 2);
    if (st.abe && keepsSource) st.abe = false;
  }
  uint64_t f0 = 0, f1 = 0, z0 = 0, z1 = 0;
  st.fillApart = !st.zwrite || (BufferWords(*st.fpsm, st.fbp, st.fbw, st.scx1, st.scy1, &f0, &f1) &&
                                BufferWords(*st.zpsm, st.zbp, st.fbw, st.scx1, st.scy1, &z0, &z1) &&
                                (f1 <= z0 || z1 <= f0));
  st.drawable = true;
  return st;
}

// ---------------------------------------------------------------------------
// Texture sampling.

int32_t WrapCoord(int32_t c, int32_t size, int mode, int32_t mn, int32_t mx) {
  switch (mode) {
    case 0: return c & (size - 1);
    case 1: return std::clamp(c, 0, size - 1);
    case 2: return std::clamp(c, std::min(mn, mx), mx);
    default: return ((c & mn) | mx) & 0x3FF;
  }
}

// A texel straight from local memory, as RGBA.
uint32_t RawTexel(const uint32_t* mem, const TexState& t, const TexLevel& lv, uint32_t u, uint32_t v) {
  uint32_t raw = ReadPixel(mem, *t.f, lv.tbp, lv.tbw, u, v);
  if (t.indexed) return t.palette[raw & 255];
  switch (t.f->hostBits) {
    case 32: return raw;
    case 24: return Expand24(raw, t.ta0, t.aem);
    default: return Expand16(raw, t.ta0, t.ta1, t.aem);
  }
}

[[gnu::noinline]] uint32_t Texel(const uint32_t* mem, const TexState& t, const TexLevel& lv, int level,
                                 int32_t u, int32_t v) {
  u = WrapCoord(u, lv.w, t.wms, t.minu >> level, t.maxu >> level);
  v = WrapCoord(v, lv.h, t.wmt, t.minv >> level, t.maxv >> level);
  // Region modes may address texels outside the texture's own rectangle:
  // those come from memory.
  if (u < lv.w && v < lv.h && u >= 0 && v >= 0)
    return t.data[level][static_cast<uint32_t>(v) * static_cast<uint32_t>(lv.w) + static_cast<uint32_t>(u)];
  return RawTexel(mem, t, lv, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
}

// Finds or makes the decoded picture of one texture level.
const uint32_t* DecodeLevel(Gs::Impl& s, RasterCache& rc, const TexState& t, int level) {
  const TexLevel& lv = t.lv[level];
  const uint64_t key[4] = {lv.tbp | uint64_t{lv.tbw} << 14 | uint64_t{t.psm} << 20,
                           uint64_t(lv.w) | uint64_t(lv.h) << 16,
                           uint64_t{t.ta0} | uint64_t{t.ta1} << 8 | uint64_t{t.aem} << 16,
                           t.indexed ? (uint64_t{s.clutVersion} << 8 | 1) : 0};
  const PsmInfo& f = *t.f;
  uint32_t perRow = (f.pageWidth == 128) ? (lv.tbw >> 1) : lv.tbw;
  uint32_t rows = ((static_cast<uint32_t>(lv.h) - 1) >> f.pageHeightShift) + 1;
  uint32_t cols = ((static_cast<uint32_t>(lv.w) - 1) >> f.pageWidthShift) + 1;
  uint32_t pages = std::min<uint32_t>((rows - 1) * perRow + cols + 1, Gs::Impl::kPages);
  uint32_t first = lv.tbp / 32;
  ++rc.useClock;
  Decoded* victim = &rc.decoded[0];
  for (Decoded& d : rc.decoded) {
    if (std::memcmp(d.key, key, sizeof key) == 0 && d.when != 0) {
      bool fresh = true;
      for (uint32_t i = 0; i < d.pages && fresh; ++i)
        fresh = s.pageGen[(d.firstPage + i) % Gs::Impl::kPages] < d.when;
      if (fresh) {
        d.lastUse = rc.useClock;
        return d.rgba.data();
      }
      victim = &d;
      break;
    }
    if (d.lastUse < victim->lastUse) victim = &d;
  }
  Decoded& d = *victim;
  std::memcpy(d.key, key, sizeof key);
  d.when = ++s.writeClock;
  d.firstPage = first;
  d.pages = pages;
  d.lastUse = rc.useClock;
  d.rgba.resize(static_cast<std::size_t>(lv.w) * static_cast<std::size_t>(lv.h));
  const uint32_t* mem = s.mem.get();
  std::size_t o = 0;
  for (int32_t y = 0; y < lv.h; ++y)
    for (int32_t x = 0; x < lv.w; ++x)
      d.rgba[o++] = RawTexel(mem, t, lv, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return d.rgba.data();
}

uint32_t Lerp4(uint32_t c0, uint32_t c1, uint32_t w1) {  // w1 in 0..16
  uint32_t out = 0;
  for (unsigned sh = 0; sh < 32; sh += 8) {
    uint32_t a = (c0 >> sh) & 0xFF, b = (c1 >> sh) & 0xFF;
    out |= ((a * (16 - w1) + b * w1) >> 4) << sh;
  }
  return out;
}

// u, v: 12.4 texel coordinates of level 0.
[[gnu::always_inline]] inline uint32_t SampleLevel(const uint32_t* mem, const TexState& t, int level, int32_t u, int32_t v,
                            bool linear) {
  const TexLevel& lv = t.lv[level];
  const uint32_t* d = t.data[level];
  u >>= level;
  v >>= level;
  if (!linear) {
    int32_t tu = u >> 4, tv = v >> 4;
    if (tu >= 0 && tv >= 0 && tu < lv.w && tv < lv.h && t.wms < 2 && t.wmt < 2)
      return d[tv * lv.w + tu];
    return Texel(mem, t, lv, level, tu, tv);
  }
  u -= 8;
  v -= 8;
  int32_t u0 = u >> 4, v0 = v >> 4;
  uint32_t fu = static_cast<uint32_t>(u & 15), fv = static_cast<uint32_t>(v & 15);
  uint32_t c00, c10, c01, c11;
  if (u0 >= 0 && v0 >= 0 && u0 + 1 < lv.w && v0 + 1 < lv.h && t.wms < 2 && t.wmt < 2) {
    // Inside the texture, REPEAT and CLAMP leave coordinates alone.
    const uint32_t* p = d + v0 * lv.w + u0;
    c00 = p[0];
    c10 = p[1];
    c01 = p[lv.w];
    c11 = p[lv.w + 1];
  } else {
    c00 = Texel(mem, t, lv, level, u0, v0);
    c10 = Texel(mem, t, lv, level, u0 + 1, v0);
    c01 = Texel(mem, t, lv, level, u0, v0 + 1);
    c11 = Texel(mem, t, lv, level, u0 + 1, v0 + 1);
  }
  // ((t00 (16 - fu) + t10 fu) (16 - fv) + (t01 (16 - fu) + t11 fu) fv) >> 8
  // per channel, two channels at a time in 16-bit lanes (at most
  // 255 x 16 x 16 = 65280 each, so no carry crosses a lane).
  constexpr uint32_t kLanes = 0x00FF00FF;
  const uint32_t gu = 16 - fu, gv = 16 - fv;
  uint32_t rbTop = (c00 & kLanes) * gu + (c10 & kLanes) * fu;
  uint32_t rbBottom = (c01 & kLanes) * gu + (c11 & kLanes) * fu;
  uint32_t gaTop = ((c00 >> 8) & kLanes) * gu + ((c10 >> 8) & kLanes) * fu;
  uint32_t gaBottom = ((c01 >> 8) & kLanes) * gu + ((c11 >> 8) & kLanes) * fu;
  uint32_t rb = ((rbTop * gv + rbBottom * fv) >> 8) & kLanes;
  uint32_t ga = ((gaTop * gv + gaBottom * fv) >> 8) & kLanes;
  return rb | (ga << 8);
}

// Level of detail in 1/16 units: K, or (log2(1/Q) << L) + K. log2 is taken
// piecewise linear over the float's exponent and top four mantissa bits.
int32_t Lod(const TexState& t, double q) {
  if (t.lcm) return t.k;
  float qf = static_cast<float>(std::fabs(q));
  if (!(qf > 0.0f) || std::isinf(qf)) return qf > 0.0f ? -(1 << 12) : (1 << 12);
  uint32_t bits;
  std::memcpy(&bits, &qf, sizeof bits);
  int32_t e = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
  int32_t log16 = e * 16 + static_cast<int32_t>((bits >> 19) & 15);
  return -log16 * (1 << t.l) + t.k;
}

[[gnu::always_inline]] inline uint32_t Sample(const uint32_t* mem, const TexState& t, int32_t u, int32_t v, double q) {
  if (t.lcm && t.k <= 0) return SampleLevel(mem, t, 0, u, v, t.mmag);  // magnified throughout
  int32_t lod = Lod(t, q);
  if (lod <= 0) return SampleLevel(mem, t, 0, u, v, t.mmag);
  switch (t.mmin) {
    case 0: return SampleLevel(mem, t, 0, u, v, false);
    case 1: return SampleLevel(mem, t, 0, u, v, true);
    case 2:
    case 4: {
      int level = std::min((lod + 8) >> 4, t.mxl);
      return SampleLevel(mem, t, level, u, v, t.mmin == 4);
    }
    default: {
      bool lin = t.mmin == 5;
      int level = std::min(lod >> 4, t.mxl);
      uint32_t c0 = SampleLevel(mem, t, level, u, v, lin);
      if (level >= t.mxl) return c0;
      uint32_t c1 = SampleLevel(mem, t, level + 1, u, v, lin);
      return Lerp4(c0, c1, static_cast<uint32_t>(lod & 15));
    }
  }
}

// ---------------------------------------------------------------------------
// The pixel pipeline.

struct Frag {
  int32_t r, g, b, a;  // 0..255
  uint32_t z;
  uint32_t f;
};

// Attributes along a span: start values and steps per pixel.
struct Attr {
  int64_t r = 0, g = 0, b = 0, a = 0, z = 0, f = 0, u = 0, v = 0;  // 16.16
  double s = 0, t = 0, q = 1;
};

struct Span {
  const Setup* st;
  Gs::Impl* gs;
  bool gouraud;
  Frag flat;  // colour, z and fog when not interpolated
  bool flatZ;
  bool flatF;
  bool* cut;
};

inline int32_t Chan(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v >> 16, 0, 255)); }

inline uint32_t ZOf(int64_t v) {
  return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 0xFFFFFFFFll));
}

[[gnu::always_inline]] inline void TextureFunction(const TexState& t, uint32_t tc, Frag& p) {
  int32_t tr = static_cast<int32_t>(tc & 0xFF), tg = static_cast<int32_t>((tc >> 8) & 0xFF);
  int32_t tb = static_cast<int32_t>((tc >> 16) & 0xFF), ta = static_cast<int32_t>(tc >> 24);
  switch (t.tfx) {
    case 0:  // MODULATE
      p.r = std::min((tr * p.r) >> 7, 255);
      p.g = std::min((tg * p.g) >> 7, 255);
      p.b = std::min((tb * p.b) >> 7, 255);
      if (t.tcc) p.a = std::min((ta * p.a) >> 7, 255);
      break;
    case 1:  // DECAL
      p.r = tr;
      p.g = tg;
      p.b = tb;
      if (t.tcc) p.a = ta;
      break;
    case 2:  // HIGHLIGHT
    case 3:  // HIGHLIGHT2
      p.r = std::min(((tr * p.r) >> 7) + p.a, 255);
      p.g = std::min(((tg * p.g) >> 7) + p.a, 255);
      p.b = std::min(((tb * p.b) >> 7) + p.a, 255);
      if (t.tcc) p.a = t.tfx == 2 ? std::min(ta + p.a, 255) : ta;
      break;
  }
}

inline int32_t BlendSel(int sel, int32_t cs, int32_t cd) {
  return sel == 0 ? cs : (sel == 1 ? cd : 0);
}

// The pixel loop. Everything it reads of the set-up is copied into locals
// first: stores into local memory may alias anything (the build does not
// assume strict aliasing), and locals keep the loop in registers.
template <bool kTex, bool kGouraud, bool kZ, bool kBlend>
void DrawSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  const Row frow = MakeRow(fp, st.fbp, st.fbw, static_cast<uint32_t>(y));
  Row zrow;
  if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(fp);
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const uint32_t fUnit = fp.unitBits, zUnit = st.zpsm != nullptr ? st.zpsm->unitBits : 32;
  const int fbits = st.fbits;
  const uint32_t fbmsk = st.fbmsk, fmask = fp.mask;
  const bool ate = st.ate, date = st.date, datm = st.datm, ztest = st.ztest, zwrite = st.zwrite;
  const int atst = st.atst, afail = st.afail, ztst = st.ztst;
  const uint32_t aref = st.aref, zmax = st.zmax;
  const bool abe = st.abe, pabe = st.pabe, colclamp = st.colclamp, fge = st.fge, fst = st.fst;
  const int selA = st.selA, selB = st.selB, selC = st.selC, selD = st.selD;
  const int32_t fix = static_cast<int32_t>(st.fix);
  const uint32_t fbaBit = st.fba ? 0x80u : 0u;
  const uint32_t fog0 = st.fogcol[0], fog1 = st.fogcol[1], fog2 = st.fogcol[2];
  const bool needDest = (kBlend && abe) || date;
  const bool flatZ = sp.flatZ, flatF = sp.flatF;
  const Frag flat = sp.flat;
  const double texW = kTex ? st.tex.lv[0].w * 16.0 : 0.0, texH = kTex ? st.tex.lv[0].h * 16.0 : 0.0;
  bool cut = false;

  for (int32_t x = x0; x <= x1; ++x) {
    int32_t r, g, b, a;
    if constexpr (kGouraud) {
      r = Chan(at.r);
      g = Chan(at.g);
      b = Chan(at.b);
      a = Chan(at.a);
    } else {
      r = flat.r;
      g = flat.g;
      b = flat.b;
      a = flat.a;
    }
    const uint32_t zIn = flatZ ? flat.z : ZOf(at.z);
    const uint32_t f = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));

    if constexpr (kTex) {
      int32_t u, v;
      double q = 1.0;
      if (fst) {
        u = static_cast<int32_t>(at.u >> 16);
        v = static_cast<int32_t>(at.v >> 16);
      } else {
        q = at.q;
        u = SafeInt(at.s / q * texW, -(1 << 24), 1 << 24);
        v = SafeInt(at.t / q * texH, -(1 << 24), 1 << 24);
      }
      Frag p{r, g, b, a, 0, 0};
      TextureFunction(st.tex, Sample(mem, st.tex, u, v, q), p);
      r = p.r;
      g = p.g;
      b = p.b;
      a = p.a;
    }
    if (fge) {
      r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * fog0) >> 8);
      g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * fog1) >> 8);
      b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * fog2) >> 8);
    }

    // Step now so that every `continue` below leaves the attributes right.
    if constexpr (kGouraud) {
      at.r += dx.r;
      at.g += dx.g;
      at.b += dx.b;
      at.a += dx.a;
    }
    at.z += dx.z;
    at.f += dx.f;
    if constexpr (kTex) {
      if (fst) {
        at.u += dx.u;
        at.v += dx.v;
      } else {
        at.s += dx.s;
        at.t += dx.t;
        at.q += dx.q;
      }
    }

    bool writeFrame = true, writeZ = zwrite;
    uint32_t mask = fbmsk;
    if (ate && !AlphaPass(atst, static_cast<uint32_t>(a), aref)) {
      switch (afail) {
        case 0: continue;  // KEEP
        case 1: writeZ = false; break;  // FB_ONLY
        case 2: writeFrame = false; break;  // ZB_ONLY
        default:  // RGB_ONLY
          writeZ = false;
          mask |= fbits == 16 ? 0x8000u : 0xFF000000u;
          break;
      }
    }

    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    uint32_t dest = 0;
    if (needDest) dest = fUnit == 32 ? mem[fa & (kMemoryWords - 1)] : ReadUnit(mem, fUnit, fa);
    if (date) {
      bool bit = fbits == 16 ? (dest & 0x8000) != 0 : (fbits == 32 ? (dest >> 31) != 0 : datm);
      if (bit != datm) continue;
    }

    uint32_t za = 0;
    const uint32_t z = std::min(zIn, zmax);
    if (kZ && ztest) {
      za = zrow.At(static_cast<uint32_t>(x));
      uint32_t zd = (zUnit == 32 ? mem[za & (kMemoryWords - 1)] : ReadUnit(mem, zUnit, za)) & zmax;
      if (ztst == 2 ? z < zd : z <= zd) continue;
    }
    if (kZ && writeZ) {
      if (!ztest) za = zrow.At(static_cast<uint32_t>(x));
      if (za >= zLimit)
        cut = true;
      else if (zUnit == 32)
        mem[za] = (mem[za] & ~zmax) | z;
      else
        WriteUnit(mem, zUnit, za, z, zmax);
    }
    if (!writeFrame) continue;

    if (kBlend && abe && (!pabe || (a & 0x80))) {
      int32_t dr, dg, db, da;
      if (fbits == 16) {
        dr = static_cast<int32_t>((dest & 0x1F) << 3);
        dg = static_cast<int32_t>(((dest >> 5) & 0x1F) << 3);
        db = static_cast<int32_t>(((dest >> 10) & 0x1F) << 3);
        da = (dest & 0x8000) ? 0x80 : 0;
      } else {
        dr = static_cast<int32_t>(dest & 0xFF);
        dg = static_cast<int32_t>((dest >> 8) & 0xFF);
        db = static_cast<int32_t>((dest >> 16) & 0xFF);
        da = fbits == 24 ? 0x80 : static_cast<int32_t>(dest >> 24);
      }
      const int32_t c = selC == 0 ? a : (selC == 1 ? da : fix);
      r = (((BlendSel(selA, r, dr) - BlendSel(selB, r, dr)) * c) >> 7) + BlendSel(selD, r, dr);
      g = (((BlendSel(selA, g, dg) - BlendSel(selB, g, dg)) * c) >> 7) + BlendSel(selD, g, dg);
      b = (((BlendSel(selA, b, db) - BlendSel(selB, b, db)) * c) >> 7) + BlendSel(selD, b, db);
      if (colclamp) {
        r = std::clamp(r, 0, 255);
        g = std::clamp(g, 0, 255);
        b = std::clamp(b, 0, 255);
      } else {
        r &= 0xFF;
        g &= 0xFF;
        b &= 0xFF;
      }
    }
    const uint32_t ao = static_cast<uint32_t>(a) | fbaBit;
    uint32_t out;
    if (fbits == 16) {
      out = (static_cast<uint32_t>(r) >> 3) | ((static_cast<uint32_t>(g) >> 3) << 5) |
            ((static_cast<uint32_t>(b) >> 3) << 10) | ((ao & 0x80) << 8);
    } else {
      out = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
            (static_cast<uint32_t>(b) << 16) | (ao << 24);
      if (fbits == 24) mask |= 0xFF000000u;
    }
    if (fa >= fLimit) {
      cut = true;
      continue;
    }
    if (fUnit == 32)
      mem[fa] = (mem[fa] & mask) | (out & ~mask);
    else
      WriteUnit(mem, fUnit, fa, out, ~mask & fmask);
  }
  if (cut) *sp.cut = true;
}

// ---------------------------------------------------------------------------
// The vector span: four pixels at a time with SSE2 (the baseline of the
// x86-64 target, so no run-time dispatch is needed), for the spans most of a
// frame is made of: flat-coloured, UV-textured (sprites, 2D, text) with the
// texture magnified throughout (one level), no alpha, destination-alpha or
// depth test, a 32-bit frame; any texture function, flat fog, any blend.
// The arithmetic is the scalar pipeline's, lane by lane in 16-bit lanes
// (the largest intermediate is 255 x 255), and the blend's signed product
// in 32-bit lanes. A group of four whose texture taps leave the decoded
// texture, or whose frame addresses leave memory, goes through the scalar
// pipeline instead, so edge cases stay in one place.

bool VectorSpanFits(const Span& sp) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  return st.tme && st.fst && !sp.gouraud && (!st.fge || sp.flatF) && !st.ate && !st.date && !st.ztest &&
         !st.zwrite && st.fbits == 32 && st.fpsm->unitBits == 32 && t.lcm && t.k <= 0 && t.wms < 2 &&
         t.wmt < 2;
#else
  (void)sp;
  return false;
#endif
}

#if defined(__SSE2__)
// Per-pixel values spread over the pixel's four lanes: pixels 0 and 1 (lo)
// or 2 and 3 (hi).
inline __m128i Spread2(uint32_t p0, uint32_t p1) {
  return _mm_set_epi16(static_cast<short>(p1), static_cast<short>(p1), static_cast<short>(p1),
                       static_cast<short>(p1), static_cast<short>(p0), static_cast<short>(p0),
                       static_cast<short>(p0), static_cast<short>(p0));
}

// The alpha lane of each pixel copied to its other three lanes.
inline __m128i AlphaOf(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

inline __m128i Select16(int sel, __m128i s, __m128i d) {
  return sel == 0 ? s : (sel == 1 ? d : _mm_setzero_si128());
}

constexpr short kAlphaLane = -1;

// Two pixels (16-bit lanes) through the texture function and fog: `tex` is
// the texel colour, `vtx` the flat vertex colour.
inline __m128i ShadeTwo(const Setup& st, __m128i tex, __m128i vtx, __m128i fogF, __m128i fogG, __m128i fogCol) {
  const TexState& t = st.tex;
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(kAlphaLane, 0, 0, 0, kAlphaLane, 0, 0, 0);
  __m128i c, a;
  switch (t.tfx) {
    case 0:  // MODULATE
      c = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(tex, vtx), 7), k255);
      a = t.tcc ? c : vtx;
      break;
    case 1:  // DECAL
      c = tex;
      a = t.tcc ? tex : vtx;
      break;
    default:  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha is added before alpha changes
      c = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(tex, vtx), 7), AlphaOf(vtx)), k255);
      a = !t.tcc ? vtx : (t.tfx == 2 ? _mm_min_epi16(_mm_add_epi16(tex, vtx), k255) : tex);
      break;
  }
  __m128i s = _mm_or_si128(_mm_andnot_si128(alphaLanes, c), _mm_and_si128(alphaLanes, a));
  if (st.fge) {
    __m128i fogged = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(fogF, s), _mm_mullo_epi16(fogG, fogCol)), 8);
    s = _mm_or_si128(_mm_andnot_si128(alphaLanes, fogged), _mm_and_si128(alphaLanes, s));
  }
  return s;
}

// Two pixels blended with the frame's colour `dest`: ((A - B) C >> 7) + D
// on colour only, the signed product in 32-bit lanes; under PABE only the
// pixels whose source alpha has its top bit.
inline __m128i BlendTwo(const Setup& st, __m128i s, __m128i dest) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(kAlphaLane, 0, 0, 0, kAlphaLane, 0, 0, 0);
  const __m128i srcA = AlphaOf(s);
  const __m128i cv = st.selC == 0 ? srcA : (st.selC == 1 ? AlphaOf(dest) : _mm_set1_epi16(static_cast<short>(st.fix)));
  const __m128i diff = _mm_sub_epi16(Select16(st.selA, s, dest), Select16(st.selB, s, dest));
  const __m128i lo = _mm_mullo_epi16(diff, cv), hi = _mm_mulhi_epi16(diff, cv);
  const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 7);
  const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 7);
  __m128i b = _mm_add_epi16(_mm_packs_epi32(p0, p1), Select16(st.selD, s, dest));
  if (st.colclamp)
    b = _mm_min_epi16(_mm_max_epi16(b, _mm_setzero_si128()), k255);
  else
    b = _mm_and_si128(b, k255);
  __m128i take = _mm_andnot_si128(alphaLanes, _mm_set1_epi16(-1));
  if (st.pabe) {
    const __m128i top = _mm_set1_epi16(0x80);
    take = _mm_and_si128(take, _mm_cmpeq_epi16(_mm_and_si128(srcA, top), top));
  }
  return _mm_or_si128(_mm_and_si128(take, b), _mm_andnot_si128(take, s));
}
#endif

void DrawSpanVector(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(*st.fpsm);
  const uint32_t* const data = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const bool linear = t.mmag;
  const uint32_t keep = st.fbmsk;
  const uint32_t fbaBits = st.fba ? 0x80000000u : 0u;
  const Frag flat = sp.flat;
  const uint32_t vtxWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                           static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
  const __m128i zero = _mm_setzero_si128();
  const __m128i vtx = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(vtxWord)), zero);
  const __m128i fogF = _mm_set1_epi16(static_cast<short>(flat.f));
  const __m128i fogG = _mm_set1_epi16(static_cast<short>(255 - flat.f));
  const uint32_t fogWord = st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16;
  const __m128i fogCol = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(fogWord)), zero);
  const bool blend = st.abe;

  int32_t x = x0;
  for (; x + 3 <= x1; x += 4) {
    const Attr start = at;
    uint32_t c00[4], c10[4], c01[4], c11[4], fu[4], fv[4], fa[4], dest[4] = {};
    bool inside = true;
    for (int i = 0; i < 4; ++i) {
      int32_t u = static_cast<int32_t>(at.u >> 16), v = static_cast<int32_t>(at.v >> 16);
      at.u += dx.u;
      at.v += dx.v;
      at.z += dx.z;
      at.f += dx.f;
      fa[i] = frow.At(static_cast<uint32_t>(x + i));
      inside = inside && fa[i] < fLimit;
      if (!linear) {
        int32_t tu = u >> 4, tv = v >> 4;
        inside = inside && tu >= 0 && tv >= 0 && tu < tw && tv < th;
        if (inside) c00[i] = data[tv * tw + tu];
        fu[i] = fv[i] = 0;
        continue;
      }
      u -= 8;
      v -= 8;
      int32_t u0 = u >> 4, v0 = v >> 4;
      inside = inside && u0 >= 0 && v0 >= 0 && u0 + 1 < tw && v0 + 1 < th;
      if (!inside) continue;
      fu[i] = static_cast<uint32_t>(u & 15);
      fv[i] = static_cast<uint32_t>(v & 15);
      const uint32_t* p = data + v0 * tw + u0;
      c00[i] = p[0];
      c10[i] = p[1];
      c01[i] = p[tw];
      c11[i] = p[tw + 1];
    }
    if (!inside) {
      DrawSpan<true, false, false, true>(sp, y, x, x + 3, start, dx);
      continue;
    }
    if (blend)
      for (int i = 0; i < 4; ++i) dest[i] = mem[fa[i]];
    __m128i texLo, texHi;
    const __m128i t00 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c00));
    if (!linear) {
      texLo = _mm_unpacklo_epi8(t00, zero);
      texHi = _mm_unpackhi_epi8(t00, zero);
    } else {
      const __m128i t10 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c10));
      const __m128i t01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c01));
      const __m128i t11 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c11));
      const __m128i k16 = _mm_set1_epi16(16);
      auto filter = [&](__m128i a00, __m128i a10, __m128i a01, __m128i a11, __m128i wu, __m128i wv) {
        const __m128i gu = _mm_sub_epi16(k16, wu), gv = _mm_sub_epi16(k16, wv);
        __m128i top = _mm_add_epi16(_mm_mullo_epi16(a00, gu), _mm_mullo_epi16(a10, wu));
        __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(a01, gu), _mm_mullo_epi16(a11, wu));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gv), _mm_mullo_epi16(bottom, wv)), 8);
      };
      texLo = filter(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t10, zero), _mm_unpacklo_epi8(t01, zero),
                     _mm_unpacklo_epi8(t11, zero), Spread2(fu[0], fu[1]), Spread2(fv[0], fv[1]));
      texHi = filter(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t10, zero), _mm_unpackhi_epi8(t01, zero),
                     _mm_unpackhi_epi8(t11, zero), Spread2(fu[2], fu[3]), Spread2(fv[2], fv[3]));
    }
    __m128i sLo = ShadeTwo(st, texLo, vtx, fogF, fogG, fogCol);
    __m128i sHi = ShadeTwo(st, texHi, vtx, fogF, fogG, fogCol);
    if (blend) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
      sLo = BlendTwo(st, sLo, _mm_unpacklo_epi8(d, zero));
      sHi = BlendTwo(st, sHi, _mm_unpackhi_epi8(d, zero));
    }
    uint32_t out[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(sLo, sHi));
    for (int i = 0; i < 4; ++i) {
      uint32_t o = out[i] | fbaBits;
      mem[fa[i]] = (mem[fa[i]] & keep) | (o & ~keep);
    }
  }
  if (x <= x1) DrawSpan<true, false, false, true>(sp, y, x, x1, at, dx);
#else
  DrawSpan<true, false, false, true>(sp, y, x0, x1, at, dx);
#endif
}

// Fills pixels [x0, x1] x [y0, y1] of one buffer with one value under a
// write mask (within the unit). Pages the rectangle covers whole are filled
// as runs of words, since a page's offset table is a permutation of the
// page's units and the mask covers the whole unit; everything else goes
// pixel by pixel through the row addresses. False when a pixel lies past
// the end of memory (it is dropped).
bool FillRect(uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1, uint32_t value, uint32_t mask, bool pages) {
  bool ok = true;
  const uint32_t limit = UnitsInMemory(f);
  const auto pw = static_cast<int32_t>(f.pageWidth), ph = static_cast<int32_t>(f.pageHeight);
  const bool wholeUnit = (f.unitBits == 32 && mask == 0xFFFFFFFFu) || (f.unitBits == 16 && (mask & 0xFFFF) == 0xFFFF);
  // Whole pages: columns [fx0, fx1] and rows [fy0, fy1], page aligned.
  const int32_t fx0 = (x0 + pw - 1) & ~(pw - 1), fx1 = ((x1 + 1) & ~(pw - 1)) - 1;
  const int32_t fy0 = (y0 + ph - 1) & ~(ph - 1), fy1 = ((y1 + 1) & ~(ph - 1)) - 1;
  const uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  const uint32_t base = (bp & 0x3FFF) * kBlockWords;
  pages = pages && wholeUnit && f.unitBits >= 16 && fx0 <= fx1 && fy0 <= fy1 && y1 < 2048 &&
          base + ((static_cast<uint32_t>(fy1) >> f.pageHeightShift) * perRow +
                  (static_cast<uint32_t>(fx1) >> f.pageWidthShift) + 1) * kPageWords <= kMemoryWords;
  const uint32_t word = f.unitBits == 32 ? value : (value & 0xFFFF) * 0x10001u;
  auto pixels = [&](const Row& row, int32_t from, int32_t to) {
    if (f.unitBits == 32 && mask == 0xFFFFFFFFu) {
      for (int32_t x = from; x <= to; ++x) {
        uint32_t a = row.At(static_cast<uint32_t>(x));
        if (a < limit) mem[a] = value;
        else ok = false;
      }
      return;
    }
    for (int32_t x = from; x <= to; ++x) {
      uint32_t a = row.At(static_cast<uint32_t>(x));
      if (a < limit) WriteUnit(mem, f.unitBits, a, value, mask);
      else ok = false;
    }
  };
  for (int32_t y = y0; y <= y1; ++y) {
    const Row row = MakeRow(f, bp, bw, static_cast<uint32_t>(y));
    if (!pages || y < fy0 || y > fy1) {
      pixels(row, x0, x1);
      continue;
    }
    pixels(row, x0, fx0 - 1);
    pixels(row, fx1 + 1, x1);
    if (((y - fy0) & (ph - 1)) == 0) {
      const uint32_t pageRow = (static_cast<uint32_t>(y) >> f.pageHeightShift) * perRow;
      for (int32_t px = fx0; px <= fx1; px += pw) {
        uint32_t at = base + (pageRow + (static_cast<uint32_t>(px) >> f.pageWidthShift)) * kPageWords;
        std::fill_n(mem + at, kPageWords, word);
      }
    }
  }
  return ok;
}

// Whether a span draws one colour with nothing read back (clears, flat
// sprites): then it is converted once and stored.
bool FlatFillable(const Span& sp) {
  const Setup& st = *sp.st;
  return st.fillApart && !(sp.gouraud || st.tme || st.fge || st.ate || st.date || st.ztest || st.abe ||
                            st.fbmsk != 0 || (st.zwrite && !sp.flatZ));
}

// Fast path for a flat rectangle: the depth buffer (when written) and then
// the frame, each by FillRect. The pixel pipeline writes depth and colour
// pixel by pixel, so this is the same only while the two buffers share no
// memory (FlatFillable asks for that).
bool FlatFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool pages) {
  const Setup& st = *sp.st;
  uint32_t* mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  uint32_t a = static_cast<uint32_t>(sp.flat.a) | (st.fba ? 0x80u : 0u);
  uint32_t r = static_cast<uint32_t>(sp.flat.r), g = static_cast<uint32_t>(sp.flat.g);
  uint32_t b = static_cast<uint32_t>(sp.flat.b);
  uint32_t out = st.fbits == 16 ? (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a & 0x80) << 8)
                                : r | (g << 8) | (b << 16) | (a << 24);
  uint32_t wmask = st.fbits == 24 ? 0x00FFFFFFu : fp.mask;
  bool ok = true;
  if (st.zwrite) {
    uint32_t z = std::min(sp.flat.z, st.zmax);
    ok = FillRect(mem, *st.zpsm, st.zbp, st.fbw, x0, x1, y0, y1, z, st.zmax, pages) && ok;
  }
  ok = FillRect(mem, fp, st.fbp, st.fbw, x0, x1, y0, y1, out, wmask, pages) && ok;
  if (!ok) *sp.cut = true;
  return true;
}


void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx) {
  const Setup& st = *sp.st;
  if (y < st.scy0 || y > st.scy1) return;
  if ((st.scanmsk == 2 && (y & 1) == 0) || (st.scanmsk == 3 && (y & 1) == 1)) return;
  int32_t cx0 = std::max(x0, st.scx0), cx1 = std::min(x1, st.scx1);
  if (cx0 > cx1) return;
  uint32_t w = static_cast<uint32_t>(cx1 - cx0 + 1);
  sp.gs->MarkRect(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(cx0), static_cast<uint32_t>(y), w, 1);
  if (st.zwrite) sp.gs->MarkRect(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(cx0), static_cast<uint32_t>(y), w, 1);
  if (!sp.gs->referencePath && FlatFillable(sp) && FlatFill(sp, cx0, cx1, y, y, false)) return;
  Attr at = start;
  int64_t skip = cx0 - x0;
  if (skip > 0) {
    at.r += dx.r * skip;
    at.g += dx.g * skip;
    at.b += dx.b * skip;
    at.a += dx.a * skip;
    at.z += dx.z * skip;
    at.f += dx.f * skip;
    at.u += dx.u * skip;
    at.v += dx.v * skip;
    at.s += dx.s * static_cast<double>(skip);
    at.t += dx.t * static_cast<double>(skip);
    at.q += dx.q * static_cast<double>(skip);
  }
  using Fn = void (*)(const Span&, int32_t, int32_t, int32_t, Attr, const Attr&);
  static constexpr Fn kSpans[16] = {
      DrawSpan<false, false, false, false>, DrawSpan<false, false, false, true>,
      DrawSpan<false, false, true, false>,  DrawSpan<false, false, true, true>,
      DrawSpan<false, true, false, false>,  DrawSpan<false, true, false, true>,
      DrawSpan<false, true, true, false>,   DrawSpan<false, true, true, true>,
      DrawSpan<true, false, false, false>,  DrawSpan<true, false, false, true>,
      DrawSpan<true, false, true, false>,   DrawSpan<true, false, true, true>,
      DrawSpan<true, true, false, false>,   DrawSpan<true, true, false, true>,
      DrawSpan<true, true, true, false>,    DrawSpan<true, true, true, true>,
  };
  if (sp.gs->referencePath) {  // the general pipeline: only what the values need
    kSpans[(st.tme ? 8 : 0) | (sp.gouraud ? 4 : 0) | 3](sp, y, cx0, cx1, at, dx);
    return;
  }
  if (VectorSpanFits(sp)) {
    DrawSpanVector(sp, y, cx0, cx1, at, dx);
    return;
  }
  int k = (st.tme ? 8 : 0) | (sp.gouraud ? 4 : 0) | ((st.ztest || st.zwrite) ? 2 : 0) | (st.abe ? 1 : 0);
  kSpans[k](sp, y, cx0, cx1, at, dx);
}

// ---------------------------------------------------------------------------
// Primitive set-up.

struct Pos {
  int64_t x, y;  // 12.4 window coordinates
};

// Largest 16.16 step kept (a larger one changes a value by more than its
// whole range per pixel: only slivers narrower than a pixel have one).
constexpr int64_t kMaxStep = int64_t{1} << 49;
constexpr int64_t kMaxValue = int64_t{1} << 58;

// One attribute plane over a triangle, in 16.16 per pixel.
struct Plane {
  int64_t ref = 0;  // value at the reference pixel
  int64_t dx = 0, dy = 0;
};

Plane MakePlane(const Pos* p, const int64_t* a, int64_t d, int64_t rx, int64_t ry) {
  i128 a0 = a[0], a1 = a[1], a2 = a[2];
  i128 nx = (a1 - a0) * (p[2].y - p[0].y) - (a2 - a0) * (p[1].y - p[0].y);
  i128 ny = (a2 - a0) * (p[1].x - p[0].x) - (a1 - a0) * (p[2].x - p[0].x);
  Plane pl;
  pl.dx = Clamp64(FloorDiv128(nx * 16 * 65536, d), -kMaxStep, kMaxStep);
  pl.dy = Clamp64(FloorDiv128(ny * 16 * 65536, d), -kMaxStep, kMaxStep);
  i128 num = a0 * d + nx * (rx * 16 - p[0].x) + ny * (ry * 16 - p[0].y);
  pl.ref = Clamp64(FloorDiv128(num * 65536, d), -kMaxValue, kMaxValue);
  return pl;
}

int64_t PlaneAt(const Plane& pl, int64_t dx, int64_t dy) {
  i128 v = i128{pl.ref} + i128{pl.dx} * dx + i128{pl.dy} * dy;
  return Clamp64(v, -kMaxValue, kMaxValue);
}

struct FPlane {
  double ref = 0, dx = 0, dy = 0;
};

FPlane MakeFPlane(const Pos* p, const double* a, int64_t d, int64_t rx, int64_t ry) {
  double x10 = static_cast<double>(p[1].x - p[0].x), y10 = static_cast<double>(p[1].y - p[0].y);
  double x20 = static_cast<double>(p[2].x - p[0].x), y20 = static_cast<double>(p[2].y - p[0].y);
  double dd = static_cast<double>(d);
  double nx = (a[1] - a[0]) * y20 - (a[2] - a[0]) * y10;
  double ny = (a[2] - a[0]) * x10 - (a[1] - a[0]) * x20;
  FPlane f;
  f.dx = nx * 16.0 / dd;
  f.dy = ny * 16.0 / dd;
  f.ref = a[0] + (nx * static_cast<double>(rx * 16 - p[0].x) + ny * static_cast<double>(ry * 16 - p[0].y)) / dd;
  return f;
}

Frag FlatOf(const Vertex& v) {
  return Frag{v.r, v.g, v.b, v.a, v.z, v.f};
}

void DrawTriangle(const Span& base, const Vertex* vin) {
  const Setup& st = *base.st;
  Vertex v[3] = {vin[0], vin[1], vin[2]};
  Pos p[3];
  for (int i = 0; i < 3; ++i) p[i] = {int64_t{v[i].x} - st.ofx, int64_t{v[i].y} - st.ofy};
  int64_t d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (d == 0) return;
  if (d < 0) {
    std::swap(v[1], v[2]);
    std::swap(p[1], p[2]);
    d = -d;
  }
  // Edge functions E = A x + B y + C, positive inside. Pixels on an edge
  // count only for top edges (horizontal, inside below) and left edges.
  int64_t ea[3], eb[3], ec[3];
  for (int i = 0; i < 3; ++i) {
    const Pos& a = p[i];
    const Pos& b = p[(i + 1) % 3];
    ea[i] = a.y - b.y;
    eb[i] = b.x - a.x;
    ec[i] = -eb[i] * a.y - ea[i] * a.x;
    bool topLeft = ea[i] > 0 || (ea[i] == 0 && eb[i] > 0);
    if (!topLeft) ec[i] -= 1;
  }
  int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  int64_t y0 = std::max<int64_t>(FloorDiv(minY + 15, 16), st.scy0);
  int64_t y1 = std::min<int64_t>(FloorDiv(maxY, 16), st.scy1);
  int64_t bx0 = std::max<int64_t>(FloorDiv(minX + 15, 16), st.scx0);
  int64_t bx1 = std::min<int64_t>(FloorDiv(maxX, 16), st.scx1);
  if (y0 > y1 || bx0 > bx1) return;

  Span sp = base;
  sp.gouraud = st.iip;
  sp.flat = FlatOf(v[2]);
  // Flat shading takes the colour of the vertex that drew the triangle,
  // which may have moved to slot 1 when the winding was turned.
  if (!st.iip) sp.flat = FlatOf(vin[2]);
  sp.flatZ = v[0].z == v[1].z && v[1].z == v[2].z;
  sp.flatF = v[0].f == v[1].f && v[1].f == v[2].f;
  sp.flat.z = v[0].z;
  sp.flat.f = v[0].f;

  int64_t rx = FloorDiv(p[0].x, 16), ry = FloorDiv(p[0].y, 16);
  Plane pr, pg, pb, pa, pz, pf, pu, pv;
  auto plane = [&](int64_t a0, int64_t a1, int64_t a2) {
    const int64_t a[3] = {a0, a1, a2};
    return MakePlane(p, a, d, rx, ry);
  };
  if (st.iip) {
    pr = plane(v[0].r, v[1].r, v[2].r);
    pg = plane(v[0].g, v[1].g, v[2].g);
    pb = plane(v[0].b, v[1].b, v[2].b);
    pa = plane(v[0].a, v[1].a, v[2].a);
  }
  if (!sp.flatZ) pz = plane(v[0].z, v[1].z, v[2].z);
  if (!sp.flatF) pf = plane(v[0].f, v[1].f, v[2].f);
  FPlane ps, pt, pq;
  if (st.tme) {
    if (st.fst) {
      pu = plane(v[0].u, v[1].u, v[2].u);
      pv = plane(v[0].v, v[1].v, v[2].v);
    } else {
      const double s[3] = {v[0].s, v[1].s, v[2].s}, t[3] = {v[0].t, v[1].t, v[2].t};
      const double q[3] = {v[0].q, v[1].q, v[2].q};
      ps = MakeFPlane(p, s, d, rx, ry);
      pt = MakeFPlane(p, t, d, rx, ry);
      pq = MakeFPlane(p, q, d, rx, ry);
    }
  }
  Attr dxs;
  dxs.r = pr.dx;
  dxs.g = pg.dx;
  dxs.b = pb.dx;
  dxs.a = pa.dx;
  dxs.z = pz.dx;
  dxs.f = pf.dx;
  dxs.u = pu.dx;
  dxs.v = pv.dx;
  dxs.s = ps.dx;
  dxs.t = pt.dx;
  dxs.q = pq.dx;

  // Row bounds of each edge: with k = B y + C at the row's sample line, a
  // left bound x >= ceil(-k / 16A) (A > 0) or a right bound x <= floor(k / -16A)
  // (A < 0). Quotient and remainder are stepped row by row, exactly.
  struct EdgeRows {
    int64_t q = 0, r = 0, div = 1, sq = 0, sr = 0, k = 0, kstep = 0;
    int kind = 0;  // 1 left bound, 2 right bound, 0 horizontal
  } er[3];
  for (int i = 0; i < 3; ++i) {
    EdgeRows& e = er[i];
    int64_t a16 = ea[i] * 16;
    e.k = eb[i] * y0 * 16 + ec[i];
    e.kstep = eb[i] * 16;
    if (a16 > 0) {
      e.kind = 1;
      e.div = a16;
      int64_t n = -e.k + a16 - 1;  // ceil(-k / a16) = floor((-k + a16 - 1) / a16)
      e.q = FloorDiv(n, a16);
      e.r = n - e.q * a16;
      e.sq = FloorDiv(-e.kstep, a16);
      e.sr = -e.kstep - e.sq * a16;
    } else if (a16 < 0) {
      e.kind = 2;
      e.div = -a16;
      e.q = FloorDiv(e.k, e.div);
      e.r = e.k - e.q * e.div;
      e.sq = FloorDiv(e.kstep, e.div);
      e.sr = e.kstep - e.sq * e.div;
    }
  }
  for (int64_t y = y0; y <= y1; ++y) {
    int64_t xs = bx0, xe = bx1;
    for (EdgeRows& e : er) {
      if (e.kind == 1) {
        xs = std::max(xs, e.q);
      } else if (e.kind == 2) {
        xe = std::min(xe, e.q);
      } else if (e.k < 0) {
        xs = xe + 1;
      }
      // Next row.
      e.k += e.kstep;
      e.q += e.sq;
      e.r += e.sr;
      if (e.r >= e.div) {
        e.r -= e.div;
        ++e.q;
      }
    }
    if (xs > xe) continue;
    int64_t ddx = xs - rx, ddy = y - ry;
    Attr at;
    if (st.iip) {
      at.r = PlaneAt(pr, ddx, ddy);
      at.g = PlaneAt(pg, ddx, ddy);
      at.b = PlaneAt(pb, ddx, ddy);
      at.a = PlaneAt(pa, ddx, ddy);
    }
    if (!sp.flatZ) at.z = PlaneAt(pz, ddx, ddy);
    if (!sp.flatF) at.f = PlaneAt(pf, ddx, ddy);
    if (st.tme && st.fst) {
      at.u = PlaneAt(pu, ddx, ddy);
      at.v = PlaneAt(pv, ddx, ddy);
    } else if (st.tme) {
      double fx = static_cast<double>(ddx), fy = static_cast<double>(ddy);
      at.s = ps.ref + ps.dx * fx + ps.dy * fy;
      at.t = pt.ref + pt.dx * fx + pt.dy * fy;
      at.q = pq.ref + pq.dx * fx + pq.dy * fy;
    }
    EmitSpan(sp, static_cast<int32_t>(y), static_cast<int32_t>(xs), static_cast<int32_t>(xe), at, dxs);
  }
}

// A sprite covers the pixels whose sample point (x, y) lies in
// [x0, x1) x [y0, y1); colour, depth and fog are those of its second vertex;
// texture coordinates run linearly from one corner to the other.
void DrawSprite(const Span& base, const Vertex* v) {
  const Setup& st = *base.st;
  int64_t x0 = int64_t{v[0].x} - st.ofx, y0 = int64_t{v[0].y} - st.ofy;
  int64_t x1 = int64_t{v[1].x} - st.ofx, y1 = int64_t{v[1].y} - st.ofy;
  int64_t u0 = v[0].u, u1 = v[1].u, vv0 = v[0].v, vv1 = v[1].v;
  double s0 = v[0].s, s1 = v[1].s, t0 = v[0].t, t1 = v[1].t;
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(u0, u1);
    std::swap(s0, s1);
  }
  if (y1 < y0) {
    std::swap(y0, y1);
    std::swap(vv0, vv1);
    std::swap(t0, t1);
  }
  int64_t px0 = std::max<int64_t>(FloorDiv(x0 + 15, 16), st.scx0);
  int64_t px1 = std::min<int64_t>(FloorDiv(x1 + 15, 16) - 1, st.scx1);
  int64_t py0 = std::max<int64_t>(FloorDiv(y0 + 15, 16), st.scy0);
  int64_t py1 = std::min<int64_t>(FloorDiv(y1 + 15, 16) - 1, st.scy1);
  if (px0 > px1 || py0 > py1) return;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v[1]);
  sp.flatZ = true;
  sp.flatF = true;

  // A flat rectangle (a clear) is filled whole, pages at memory speed, when
  // every row is drawn.
  if (!sp.gs->referencePath && FlatFillable(sp) && st.scanmsk < 2) {
    const auto w = static_cast<uint32_t>(px1 - px0 + 1), h = static_cast<uint32_t>(py1 - py0 + 1);
    const auto x = static_cast<uint32_t>(px0), y = static_cast<uint32_t>(py0);
    sp.gs->MarkRect(*st.fpsm, st.fbp, st.fbw, x, y, w, h);
    if (st.zwrite) sp.gs->MarkRect(*st.zpsm, st.zbp, st.fbw, x, y, w, h);
    FlatFill(sp, static_cast<int32_t>(px0), static_cast<int32_t>(px1), static_cast<int32_t>(py0),
             static_cast<int32_t>(py1), true);
    return;
  }

  Attr dxs, at;
  int64_t w = x1 - x0, h = y1 - y0;
  double q = v[1].q;
  if (st.tme) {
    if (st.fst) {
      dxs.u = ((u1 - u0) * 65536 * 16) / w;
      dxs.v = 0;
    } else {
      dxs.s = (s1 - s0) * 16.0 / static_cast<double>(w);
    }
  }
  for (int64_t y = py0; y <= py1; ++y) {
    int64_t ox = px0 * 16 - x0, oy = y * 16 - y0;
    if (st.tme) {
      if (st.fst) {
        at.u = u0 * 65536 + FloorDiv(ox * (u1 - u0) * 65536, w);
        at.v = vv0 * 65536 + FloorDiv(oy * (vv1 - vv0) * 65536, h);
      } else {
        at.s = s0 + (s1 - s0) * static_cast<double>(ox) / static_cast<double>(w);
        at.t = t0 + (t1 - t0) * static_cast<double>(oy) / static_cast<double>(h);
        at.q = q;
      }
    }
    EmitSpan(sp, static_cast<int32_t>(y), static_cast<int32_t>(px0), static_cast<int32_t>(px1), at, dxs);
  }
}

// Lines step along their major axis, one pixel per step, from the pixel
// nearest the first vertex up to (not including) the one nearest the
// second, so that the pixels of a line strip are drawn once.
void DrawLine(const Span& base, const Vertex* v) {
  const Setup& st = *base.st;
  int64_t x0 = int64_t{v[0].x} - st.ofx, y0 = int64_t{v[0].y} - st.ofy;
  int64_t x1 = int64_t{v[1].x} - st.ofx, y1 = int64_t{v[1].y} - st.ofy;
  int64_t dxl = x1 - x0, dyl = y1 - y0;
  bool xMajor = std::llabs(dxl) >= std::llabs(dyl);
  int64_t s0 = FloorDiv((xMajor ? x0 : y0) + 8, 16), s1 = FloorDiv((xMajor ? x1 : y1) + 8, 16);
  if (s0 == s1) return;
  int64_t step = s1 > s0 ? 1 : -1;
  int64_t major = xMajor ? dxl : dyl;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v[1]);
  sp.flatZ = false;
  sp.flatF = false;
  Attr none;
  for (int64_t m = s0; m != s1; m += step) {
    // Fraction along the line in 1/65536 units at this pixel's sample point.
    int64_t along = m * 16 - (xMajor ? x0 : y0);
    i128 num = i128{along} * 65536;
    int64_t frac = Clamp64(num / major, 0, 65536);
    int64_t minorPos = (xMajor ? y0 : x0) + static_cast<int64_t>((i128{xMajor ? dyl : dxl} * frac) >> 16);
    int64_t n = FloorDiv(minorPos + 8, 16);
    int64_t px = xMajor ? m : n, py = xMajor ? n : m;
    auto mix = [&](int64_t a, int64_t b) -> int64_t { return a * 65536 + (b - a) * frac; };
    Attr at;
    if (st.iip) {
      sp.flat.r = Chan(mix(v[0].r, v[1].r));
      sp.flat.g = Chan(mix(v[0].g, v[1].g));
      sp.flat.b = Chan(mix(v[0].b, v[1].b));
      sp.flat.a = Chan(mix(v[0].a, v[1].a));
    }
    at.z = static_cast<int64_t>((i128{v[0].z} * 65536) + (i128{v[1].z} - v[0].z) * frac);
    at.f = mix(v[0].f, v[1].f);
    at.u = mix(v[0].u, v[1].u);
    at.v = mix(v[0].v, v[1].v);
    double fr = static_cast<double>(frac) / 65536.0;
    at.s = v[0].s + (v[1].s - v[0].s) * fr;
    at.t = v[0].t + (v[1].t - v[0].t) * fr;
    at.q = v[0].q + (v[1].q - v[0].q) * fr;
    if (px < 0 || py < 0 || px > 2047 || py > 2047) continue;
    EmitSpan(sp, static_cast<int32_t>(py), static_cast<int32_t>(px), static_cast<int32_t>(px), at, none);
  }
}

void DrawPoint(const Span& base, const Vertex& v) {
  const Setup& st = *base.st;
  int64_t px = FloorDiv(int64_t{v.x} - st.ofx + 8, 16), py = FloorDiv(int64_t{v.y} - st.ofy + 8, 16);
  if (px < 0 || py < 0 || px > 2047 || py > 2047) return;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v);
  sp.flatZ = true;
  sp.flatF = true;
  Attr at, none;
  at.u = int64_t{v.u} * 65536;
  at.v = int64_t{v.v} * 65536;
  at.s = v.s;
  at.t = v.t;
  at.q = v.q;
  EmitSpan(sp, static_cast<int32_t>(py), static_cast<int32_t>(px), static_cast<int32_t>(px), at, none);
}

}  // namespace

Gs::Impl::Impl() : mem(new uint32_t[kMemoryWords]) { ResetState(); }
Gs::Impl::~Impl() = default;

void Gs::Impl::DrawPrimitive(const Vertex* v, int count) {
  if (!raster) raster = std::make_unique<RasterCache>();
  raster->clutVersion = clutVersion;
  Setup& st = GetSetup(*this, *raster);
  if (!st.drawable) return;
  if (st.tme) {
    TexState& t = st.tex;
    int levels = t.mmin >= 2 ? t.mxl : 0;
    for (int i = 0; i <= levels; ++i) t.data[i] = DecodeLevel(*this, *raster, t, i);
  }
  bool cut = false;
  Span sp{&st, this, false, Frag{}, true, true, &cut};
  switch (Bits(prim, 0, 3)) {
    case 0: DrawPoint(sp, v[0]); break;
    case 1:
    case 2: DrawLine(sp, v); break;
    case 3:
    case 4:
    case 5: DrawTriangle(sp, v); break;
    case 6: DrawSprite(sp, v); break;
    default: break;
  }
  (void)count;
  if (cut) Fault("drawing leaves local memory: pixels past its end dropped");
}

}  // namespace platform::gs
