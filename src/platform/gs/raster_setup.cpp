// The drawing set-up: everything a primitive's pixels need from the
// registers, decoded once and kept while the registers stay the same.
// Tests and blends that cannot change a pixel are dropped here (outside the
// reference path), so that the pixel pipeline picks its fast paths.
#include <algorithm>
#include <cstring>

#include "platform/gs/raster.h"

namespace platform::gs::raster {
namespace {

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

}  // namespace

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

}  // namespace platform::gs::raster
