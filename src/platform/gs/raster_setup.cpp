// The drawing set-up: everything a primitive's pixels need from the
// registers, decoded once and kept while the registers stay the same.
// Tests and blends that cannot change a pixel are dropped here (outside the
// reference path), so that the pixel pipeline picks its fast paths.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gs/raster.h"

namespace platform::gs::raster {
namespace {

// The texture set-up of a context.
void BuildTex(Gs::Impl& s, int c, TexState& t) {
  const Context& cx = s.ctx[c];
  uint64_t tex0 = cx.tex0, tex1 = cx.tex1;
  t.psm = field::tex0::PSM.Get(tex0);
  t.f = FindPsm(t.psm);
  if (t.f == nullptr) {
    s.Fault("TEX0 pixel storage mode unknown: primitive drawn untextured");
    return;
  }
  uint32_t tw = field::tex0::TW.Get(tex0), th = field::tex0::TH.Get(tex0);
  if (tw > 10 || th > 10) {
    s.Fault("TEX0 TW or TH above 10: clamped to 1024 texels");
    tw = std::min(tw, 10u);
    th = std::min(th, 10u);
  }
  t.tcc = field::tex0::TCC.Get(tex0) != 0;
  t.tfx = static_cast<int>(field::tex0::TFX.Get(tex0));
  t.lv[0] = {field::tex0::TBP0.Get(tex0), field::tex0::TBW.Get(tex0), int32_t{1} << tw, int32_t{1} << th};
  const uint64_t mip[2] = {cx.miptbp1, cx.miptbp2};
  for (int i = 1; i <= 6; ++i) {
    uint64_t m = mip[(i - 1) / 3];
    unsigned sh = static_cast<unsigned>((i - 1) % 3) * field::miptbp::kLevelStride;
    t.lv[i] = {field::miptbp::TBP.Shifted(sh).Get(m), field::miptbp::TBW.Shifted(sh).Get(m), std::max(t.lv[0].w >> i, int32_t{1}),
               std::max(t.lv[0].h >> i, int32_t{1})};
  }
  t.lcm = field::tex1::LCM.Get(tex1) != 0;
  t.mxl = static_cast<int>(field::tex1::MXL.Get(tex1));
  if (t.mxl > 6) {
    s.Fault("TEX1 MXL 7 is reserved: clamped to 6");
    t.mxl = 6;
  }
  t.mmag = field::tex1::MMAG.Get(tex1) != 0;
  t.mmin = static_cast<int>(field::tex1::MMIN.Get(tex1));
  if (t.mmin > 5) {
    s.Fault("TEX1 MMIN 6 or 7 is reserved: taken as LINEAR");
    t.mmin = 1;
  }
  t.l = static_cast<int>(field::tex1::L.Get(tex1));
  uint32_t k = field::tex1::K.Get(tex1);
  t.k = (k & 0x800) ? static_cast<int32_t>(k) - 0x1000 : static_cast<int32_t>(k);

  uint64_t cl = cx.clamp;
  t.wms = static_cast<int>(field::clamp::WMS.Get(cl));
  t.wmt = static_cast<int>(field::clamp::WMT.Get(cl));
  t.minu = static_cast<int32_t>(field::clamp::MINU.Get(cl));
  t.maxu = static_cast<int32_t>(field::clamp::MAXU.Get(cl));
  t.minv = static_cast<int32_t>(field::clamp::MINV.Get(cl));
  t.maxv = static_cast<int32_t>(field::clamp::MAXV.Get(cl));

  t.ta0 = field::texa::TA0.Get(s.texa);
  t.aem = field::texa::AEM.Get(s.texa) != 0;
  t.ta1 = field::texa::TA1.Get(s.texa);

  t.indexed = t.psm == PSMT8 || t.psm == PSMT4 || t.psm == PSMT8H || t.psm == PSMT4HL ||
              t.psm == PSMT4HH;
  if (t.indexed) {
    uint32_t cpsm = field::tex0::CPSM.Get(tex0);
    uint32_t csa = field::tex0::CSA.Get(tex0);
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

// Builds the drawing set-up for the current registers, or keeps the one
// made from the same values (GetSetup has found a register written since
// it was made or checked).
Setup& MakeSetup(Gs::Impl& s, RasterCache& rc) {
  s.setupChecked = s.setupSerial;
  uint64_t attr = field::onebit::BIT.Get(s.prmodecont) ? s.prim : s.prmode;
  int c = static_cast<int>(field::prim::CTXT.Get(attr));
  const Context& cx = s.ctx[c];
  const uint64_t key[24] = {attr & 0x7F8, cx.xyoffset, cx.tex0, cx.tex1, cx.clamp,
                            cx.miptbp1, cx.miptbp2, cx.scissor, cx.alpha, cx.test,
                            cx.fba, cx.frame, cx.zbuf, s.texa, s.fogcol,
                            s.colclamp, s.pabe, s.scanmsk, rc.clutVersion, s.referencePath ? 1u : 0u, 0, 0, 0, 0};
  Setup& st = rc.setup;
  if (st.valid && std::memcmp(st.key, key, sizeof key) == 0) return st;
  const uint64_t serial = st.serial;
  st = Setup{};
  std::memcpy(st.key, key, sizeof key);
  st.valid = true;
  st.serial = serial + 1;
  st.ctx = c;
  st.iip = field::prim::IIP.Get(attr) != 0;
  st.tme = field::prim::TME.Get(attr) != 0;
  st.fge = field::prim::FGE.Get(attr) != 0;
  st.abe = field::prim::ABE.Get(attr) != 0;
  st.fst = field::prim::FST.Get(attr) != 0;
  st.ofx = static_cast<int32_t>(field::xyoffset::OFX.Get(cx.xyoffset));
  st.ofy = static_cast<int32_t>(field::xyoffset::OFY.Get(cx.xyoffset));
  st.scx0 = static_cast<int32_t>(field::scissor::SCAX0.Get(cx.scissor));
  st.scx1 = static_cast<int32_t>(field::scissor::SCAX1.Get(cx.scissor));
  st.scy0 = static_cast<int32_t>(field::scissor::SCAY0.Get(cx.scissor));
  st.scy1 = static_cast<int32_t>(field::scissor::SCAY1.Get(cx.scissor));
  st.scanmsk = static_cast<int>(field::scanmsk::MSK.Get(s.scanmsk));

  uint32_t fpsm = field::frame::PSM.Get(cx.frame);
  st.fpsm = FindPsm(fpsm);
  bool drawable = fpsm == PSMCT32 || fpsm == PSMCT24 || fpsm == PSMCT16 || fpsm == PSMCT16S ||
                  fpsm == PSMZ32 || fpsm == PSMZ24 || fpsm == PSMZ16 || fpsm == PSMZ16S;
  if (st.fpsm == nullptr || !drawable) {
    s.Fault("FRAME pixel storage mode cannot be drawn to: primitive ignored");
    return st;
  }
  st.fbp = field::frame::FBP.Get(cx.frame) * 32;
  st.fbw = field::frame::FBW.Get(cx.frame);
  st.fbits = st.fpsm->unitBits == 16 ? 16 : st.fpsm->hostBits;
  uint32_t m = field::frame::FBMSK.Get(cx.frame);
  if (st.fbits == 16)
    st.fbmsk = ((m >> 3) & 0x1F) | ((m >> 6) & 0x3E0) | ((m >> 9) & 0x7C00) | ((m >> 16) & 0x8000);
  else
    st.fbmsk = m;

  uint64_t test = cx.test;
  st.ate = field::test::ATE.Get(test) != 0;
  st.atst = static_cast<int>(field::test::ATST.Get(test));
  st.aref = field::test::AREF.Get(test);
  st.afail = static_cast<int>(field::test::AFAIL.Get(test));
  st.date = field::test::DATE.Get(test) != 0;
  st.datm = field::test::DATM.Get(test) != 0;
  bool zte = field::test::ZTE.Get(test) != 0;
  st.ztst = zte ? static_cast<int>(field::test::ZTST.Get(test)) : 1;  // ZTE 0 passes everything

  uint32_t zpsm = 0x30 | field::zbuf::PSM.Get(cx.zbuf);
  st.zpsm = FindPsm(zpsm);
  bool zmsk = field::zbuf::ZMSK.Get(cx.zbuf) != 0;
  if (st.zpsm == nullptr) {
    if (st.ztst != 1 || !zmsk) s.Fault("ZBUF pixel storage mode unknown: depth test and write off");
  } else {
    st.zbp = field::zbuf::ZBP.Get(cx.zbuf) * 32;
    st.zmax = st.zpsm->mask;
    st.ztest = st.ztst >= 2;
    st.zwrite = !zmsk;
  }
  if (st.ztst == 0) {  // NEVER: nothing passes
    st.drawable = false;
    return st;
  }

  uint64_t al = cx.alpha;
  st.selA = static_cast<int>(field::alpha::A.Get(al));
  st.selB = static_cast<int>(field::alpha::B.Get(al));
  st.selC = static_cast<int>(field::alpha::C.Get(al));
  st.selD = static_cast<int>(field::alpha::D.Get(al));
  st.fix = field::alpha::FIX.Get(al);
  if (st.abe && (st.selA == 3 || st.selB == 3 || st.selC == 3 || st.selD == 3))
    s.Fault("ALPHA selector 3 is reserved: taken as 0 (or FIX for C)");
  st.pabe = field::onebit::BIT.Get(s.pabe) != 0;
  st.colclamp = field::onebit::BIT.Get(s.colclamp) != 0;
  st.fba = field::onebit::BIT.Get(cx.fba) != 0;
  st.fogcol[0] = field::fogcol::FCR.Get(s.fogcol);
  st.fogcol[1] = field::fogcol::FCG.Get(s.fogcol);
  st.fogcol[2] = field::fogcol::FCB.Get(s.fogcol);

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
  const bool disjoint = st.zpsm != nullptr && BufferWords(*st.fpsm, st.fbp, st.fbw, st.scx1, st.scy1, &f0, &f1) &&
                        BufferWords(*st.zpsm, st.zbp, st.fbw, st.scx1, st.scy1, &z0, &z1) && (f1 <= z0 || z1 <= f0);
  st.fillApart = !st.zwrite || disjoint;
  st.depthApart = !(st.zwrite || st.ztest) || disjoint;
  if (st.tme) {
    const TexState& t = st.tex;
    // Past zero the minifying filter applies; with no level past 0 every
    // minifying mode reads level 0, bilinear for LINEAR and the two
    // LINEAR_MIPMAP modes.
    const int minLinear = (t.mmin == 1 || t.mmin == 4 || t.mmin == 5) ? 1 : 0;
    if (t.lcm && t.k <= 0)
      st.oneLevel = t.mmag ? 1 : 0;
    else if (t.mxl == 0 && (t.lcm || minLinear == (t.mmag ? 1 : 0)))
      st.oneLevel = minLinear;
  }
  st.fastSpan = st.fbits == 32 && st.fpsm->unitBits == 32 && !st.date &&
                (st.zpsm == nullptr || st.zpsm->unitBits == 32 || st.zpsm->unitBits == 16) &&
                (!st.tme || st.oneLevel >= 0);
  st.framePaired = PairedColumns(*st.fpsm);
  st.depthPaired = st.zpsm != nullptr && PairedColumns(*st.zpsm);
  st.depthHalvesPaired = st.zpsm != nullptr && PairedHalfColumns(*st.zpsm);
  st.drawable = true;
  return st;
}

namespace {

// For every storage mode of `unitBits`-bit units: whether every even pixel
// of its pages has its right neighbour `step` units on.
std::array<bool, 64> ModesWithPairedColumns(uint32_t unitBits, uint32_t step) {
  std::array<bool, 64> paired{};
  for (uint32_t psm = 0; psm < paired.size(); ++psm) {
    const PsmInfo* p = FindPsm(psm);
    if (p == nullptr || p->unitBits != unitBits || (p->pageWidth & 1) != 0) continue;
    bool ok = true;
    for (uint32_t i = 0; i < uint32_t{p->pageWidth} * p->pageHeight; i += 2)
      ok = ok && p->pageOffset[i + 1] == p->pageOffset[i] + step;
    paired[psm] = ok;
  }
  return paired;
}

}  // namespace

bool PairedColumns(const PsmInfo& f) {
  static const auto kPaired = ModesWithPairedColumns(32, 1);
  return f.psm < kPaired.size() && kPaired[f.psm];
}

// Two 16-bit units on is the same half of the next word.
bool PairedHalfColumns(const PsmInfo& f) {
  static const auto kPaired = ModesWithPairedColumns(16, 2);
  return f.psm < kPaired.size() && kPaired[f.psm];
}

}  // namespace platform::gs::raster
