/*
 * Packs separate field values into the words that the chip, the DMA controller, VIF1 and the GIF
 * read. Register packers take their bit positions from gsregs.h, the DMA and GIF tags go through
 * Field, and VIF codes are shifted together in 32 bits. Arguments are raw field contents: the
 * caller does the scaling to fixed point, pages or size minus one, and bits beyond a field are
 * dropped without notice.
 */
#pragma once
// Packing of the chip's register values, DMA tags, VIF codes and GIF tags
// as the engine writes them. Every value is built in uint64_t so that no
// field can overflow or sign-extend into its neighbour; each argument is
// masked to its field width first. The register fields themselves are
// declared once, in gsregs.h.
#include <cstdint>

#include "platform/gs/gsregs.h"

namespace platform::gs::reg {

// A value placed in `bits` bits from `shift` (for the tags and codes below,
// which are not chip registers).
constexpr uint64_t Field(uint64_t v, unsigned shift, unsigned bits) {
  // Field(5, 28, 3) gives 0x50000000. bits must stay below 64, because a 64-bit shift by 64 is
  // undefined.
  return (v & ((uint64_t{1} << bits) - 1)) << shift;
}

// General-purpose registers, packed with the fields of gsregs.h (the same
// ones the chip stand-in decodes with).
constexpr uint64_t Frame(uint64_t fbp, uint64_t fbw, uint64_t psm, uint64_t fbmsk) {
  using namespace field::frame;
  // fbp counts pages of 2048 words and fbw units of 64 pixels, so a 640-pixel buffer has fbw 10.
  // Bits set in fbmsk are protected from writing.
  return FBP.Put(fbp) | FBW.Put(fbw) | PSM.Put(psm) | FBMSK.Put(fbmsk);
}
constexpr uint64_t Zbuf(uint64_t zbp, uint64_t psm, uint64_t zmsk) {
  using namespace field::zbuf;
  // zbp counts the same pages as fbp. The format field takes the low four bits of the PSMZ value,
  // so PSMZ16S (0x3A) is stored as 0xA.
  return ZBP.Put(zbp) | PSM.Put(psm) | ZMSK.Put(zmsk);
}
constexpr uint64_t XyOffset(uint64_t ofx, uint64_t ofy) {
  // Both offsets carry 4 fraction bits: pixel 1728 is passed as 27648.
  return field::xyoffset::OFX.Put(ofx) | field::xyoffset::OFY.Put(ofy);
}
constexpr uint64_t Scissor(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1) {
  using namespace field::scissor;
  // The order is both x bounds, then both y bounds, not two corners; the bounds are inclusive.
  return SCAX0.Put(x0) | SCAX1.Put(x1) | SCAY0.Put(y0) | SCAY1.Put(y1);
}
constexpr uint64_t Test(uint64_t ate, uint64_t atst, uint64_t aref, uint64_t afail,
                        uint64_t date, uint64_t datm, uint64_t zte, uint64_t ztst) {
  using namespace field::test;
  return ATE.Put(ate) | ATST.Put(atst) | AREF.Put(aref) | AFAIL.Put(afail) | DATE.Put(date) |
         DATM.Put(datm) | ZTE.Put(zte) | ZTST.Put(ztst);
}
constexpr uint64_t Prim(uint64_t prim) { return field::prim::ALL.Put(prim); }
constexpr uint64_t Rgbaq(uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint32_t qBits) {
  using namespace field::rgbaq;
  // qBits is the bit pattern of a float, not a number to convert: 1.0 is passed as 0x3F800000.
  return R.Put(r) | G.Put(g) | B.Put(b) | A.Put(a) | Q.Put(qBits);
}
constexpr uint64_t Xyz(uint64_t x, uint64_t y, uint64_t z) {
  using namespace field::xyz;
  // x and y have 4 fraction bits, in the same space as XyOffset, which the chip subtracts to get
  // buffer pixels.
  return X.Put(x) | Y.Put(y) | Z.Put(z);
}
constexpr uint64_t Xyzf(uint64_t x, uint64_t y, uint64_t z, uint64_t f) {
  using namespace field::xyzf;
  // Fog takes the top 8 bits, leaving z 24 bits here against 32 in Xyz.
  return X.Put(x) | Y.Put(y) | Z.Put(z) | F.Put(f);
}
constexpr uint64_t Uv(uint64_t u, uint64_t v) { return field::uv::U.Put(u) | field::uv::V.Put(v); }
constexpr uint64_t Alpha(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t fix) {
  using namespace field::alpha;
  // The blend is (A - B) * C + D, where a to d select the inputs and fix is the constant that C
  // can select; 0x80 stands for 1.0.
  return A.Put(a) | B.Put(b) | C.Put(c) | D.Put(d) | FIX.Put(fix);
}
constexpr uint64_t Tex0(uint64_t tbp0, uint64_t tbw, uint64_t psm, uint64_t tw, uint64_t th,
                        uint64_t tcc, uint64_t tfx, uint64_t cbp, uint64_t cpsm, uint64_t csm,
                        uint64_t csa, uint64_t cld) {
  using namespace field::tex0;
  // tbp0 and cbp count blocks of 64 words, 32 to a page, so a buffer at Frame page 140 is read as
  // a texture from block 4480. tw and th are base-2 logarithms: 256 texels is 8.
  return TBP0.Put(tbp0) | TBW.Put(tbw) | PSM.Put(psm) | TW.Put(tw) | TH.Put(th) | TCC.Put(tcc) |
         TFX.Put(tfx) | CBP.Put(cbp) | CPSM.Put(cpsm) | CSM.Put(csm) | CSA.Put(csa) | CLD.Put(cld);
}
constexpr uint64_t Texa(uint64_t ta0, uint64_t aem, uint64_t ta1) {
  using namespace field::texa;
  return TA0.Put(ta0) | AEM.Put(aem) | TA1.Put(ta1);
}
constexpr uint64_t BitBltBuf(uint64_t sbp, uint64_t sbw, uint64_t spsm, uint64_t dbp,
                             uint64_t dbw, uint64_t dpsm) {
  using namespace field::bitbltbuf;
  // Base pointers are in 64-word blocks, as in Tex0, and not in the pages of Frame.
  return SBP.Put(sbp) | SBW.Put(sbw) | SPSM.Put(spsm) | DBP.Put(dbp) | DBW.Put(dbw) | DPSM.Put(dpsm);
}
constexpr uint64_t TrxPos(uint64_t ssax, uint64_t ssay, uint64_t dsax, uint64_t dsay) {
  using namespace field::trxpos;
  return SSAX.Put(ssax) | SSAY.Put(ssay) | DSAX.Put(dsax) | DSAY.Put(dsay);
}
constexpr uint64_t TrxReg(uint64_t rrw, uint64_t rrh) {
  return field::trxreg::RRW.Put(rrw) | field::trxreg::RRH.Put(rrh);
}

// Privileged registers.
constexpr uint64_t Pmode(uint64_t en1, uint64_t en2, uint64_t crtmd, uint64_t mmod,
                         uint64_t amod, uint64_t slbg, uint64_t alp) {
  using namespace field::pmode;
  return EN1.Put(en1) | EN2.Put(en2) | CRTMD.Put(crtmd) | MMOD.Put(mmod) | AMOD.Put(amod) |
         SLBG.Put(slbg) | ALP.Put(alp);
}
constexpr uint64_t Smode2(uint64_t intl, uint64_t ffmd, uint64_t dpms) {
  using namespace field::smode2;
  return INT.Put(intl) | FFMD.Put(ffmd) | DPMS.Put(dpms);
}
constexpr uint64_t DispFb(uint64_t fbp, uint64_t fbw, uint64_t psm, uint64_t dbx, uint64_t dby) {
  using namespace field::dispfb;
  // fbp is in pages as in Frame, so the same number shows the buffer that was drawn.
  return FBP.Put(fbp) | FBW.Put(fbw) | PSM.Put(psm) | DBX.Put(dbx) | DBY.Put(dby);
}
constexpr uint64_t Display(uint64_t dx, uint64_t dy, uint64_t magh, uint64_t magv, uint64_t dw,
                           uint64_t dh) {
  using namespace field::display;
  // magh, magv, dw and dh are stored minus one: 4 times magnification is 3.
  return DX.Put(dx) | DY.Put(dy) | MAGH.Put(magh) | MAGV.Put(magv) | DW.Put(dw) | DH.Put(dh);
}

// DMA source-chain tags.
enum DmaId : uint32_t { kRefe = 0, kCnt = 1, kNext = 2, kRef = 3, kRefs = 4, kCall = 5, kRet = 6, kEnd = 7 };
constexpr uint64_t DmaTag(uint64_t qwc, uint64_t id, uint64_t addr) {
  // Bits 16-27 stay 0, as the chain walker requires. DmaTag(2, kRef, 0x1000) gives
  // 0x0000100030000002. A qwc of 65536 wraps to 0, so longer data needs several tags.
  return Field(qwc, 0, 16) | Field(id, 28, 3) | Field(addr, 32, 31);
}

// VIF codes.
enum VifCmd : uint32_t {
  kVifNop = 0x00, kVifStcycl = 0x01, kVifOffset = 0x02, kVifBase = 0x03, kVifItop = 0x04,
  kVifStmod = 0x05, kVifMskpath3 = 0x06, kVifMark = 0x07, kVifFlushe = 0x10, kVifFlush = 0x11,
  kVifFlusha = 0x13, kVifMscal = 0x14, kVifMscalf = 0x15, kVifMscnt = 0x17, kVifStmask = 0x20,
  kVifStrow = 0x30, kVifStcol = 0x31, kVifMpg = 0x4A, kVifDirect = 0x50, kVifDirectHl = 0x51,
  kVifUnpackV4_32 = 0x6C,
};
constexpr uint32_t Vif(uint32_t cmd, uint32_t num, uint32_t imm) {
  // Vif(kVifMscal, 0, 4) gives 0x14000004. The 7-bit mask keeps the interrupt bit clear. A num of
  // 256 becomes 0, which VIF1 reads as 256 for MPG and UNPACK.
  return ((cmd & 0x7F) << 24) | ((num & 0xFF) << 16) | (imm & 0xFFFF);
}

// GIF tag, low and high 64 bits.
enum GifFlg : uint32_t { kPacked = 0, kReglist = 1, kImage = 2 };
constexpr uint64_t GifTagLo(uint64_t nloop, uint64_t eop, uint64_t pre, uint64_t prim,
                            uint64_t flg, uint64_t nreg) {
  // GifTagLo(1, 1, 0, 0, kPacked, 1) gives 0x1000000000008001. An nreg of 16 is stored as 0, which
  // the GIF reads as 16.
  return Field(nloop, 0, 15) | Field(eop, 15, 1) | Field(pre, 46, 1) | Field(prim, 47, 11) |
         Field(flg, 58, 2) | Field(nreg, 60, 4);
}
// Register descriptors of the GIF tag's REGS field.
enum GifReg : uint32_t { kGifPrim = 0x0, kGifRgbaq = 0x1, kGifSt = 0x2, kGifUv = 0x3,
  // With kGifAd the quadword itself names the register in its upper half, so one descriptor can
  // reach different registers.
  kGifXyzf2 = 0x4, kGifXyz2 = 0x5, kGifAd = 0xE, kGifNop = 0xF };

// Pixel storage modes.
enum Psm : uint32_t {
  // These are the full 6-bit codes.
  PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A, PSMT8 = 0x13, PSMT4 = 0x14,
  PSMT8H = 0x1B, PSMT4HL = 0x24, PSMT4HH = 0x2C, PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32,
  PSMZ16S = 0x3A,
};

}  // namespace platform::gs::reg
