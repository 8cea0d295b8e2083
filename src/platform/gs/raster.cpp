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
                            s.colclamp, s.pabe, s.scanmsk, rc.clutVersion, 0, 0, 0, 0, 0};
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

// Fast path: a span of one colour with nothing read back (clears, flat
// sprites): converts once and stores.
bool FlatFill(const Span& sp, int32_t y, int32_t x0, int32_t x1) {
  const Setup& st = *sp.st;
  if (sp.gouraud || st.tme || st.fge || st.ate || st.date || st.ztest || st.abe || st.fbmsk != 0 ||
      (st.zwrite && !sp.flatZ))
    return false;
  uint32_t* mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  Row frow = MakeRow(fp, st.fbp, st.fbw, static_cast<uint32_t>(y));
  uint32_t a = static_cast<uint32_t>(sp.flat.a) | (st.fba ? 0x80u : 0u);
  uint32_t r = static_cast<uint32_t>(sp.flat.r), g = static_cast<uint32_t>(sp.flat.g);
  uint32_t b = static_cast<uint32_t>(sp.flat.b);
  uint32_t out = st.fbits == 16 ? (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a & 0x80) << 8)
                                : r | (g << 8) | (b << 16) | (a << 24);
  uint32_t wmask = st.fbits == 24 ? 0x00FFFFFFu : fp.mask;
  const uint32_t fLimit = UnitsInMemory(fp);
  if (st.zwrite) {
    Row zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
    uint32_t z = std::min(sp.flat.z, st.zmax);
    uint32_t zLimit = UnitsInMemory(*st.zpsm);
    for (int32_t x = x0; x <= x1; ++x) {
      uint32_t za = zrow.At(static_cast<uint32_t>(x));
      if (za < zLimit) WriteUnit(mem, st.zpsm->unitBits, za, z, st.zmax);
      else *sp.cut = true;
    }
  }
  if (fp.unitBits == 32 && wmask == 0xFFFFFFFFu) {
    for (int32_t x = x0; x <= x1; ++x) {
      uint32_t fa = frow.At(static_cast<uint32_t>(x));
      if (fa < fLimit) mem[fa] = out;
      else *sp.cut = true;
    }
    return true;
  }
  for (int32_t x = x0; x <= x1; ++x) {
    uint32_t fa = frow.At(static_cast<uint32_t>(x));
    if (fa < fLimit) WriteUnit(mem, fp.unitBits, fa, out, wmask);
    else *sp.cut = true;
  }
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
  if (FlatFill(sp, y, cx0, cx1)) return;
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
