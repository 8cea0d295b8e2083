#pragma once
// Packing of the chip's register values, DMA tags, VIF codes and GIF tags
// as the engine writes them. Every value is built in uint64_t so that no
// field can overflow or sign-extend into its neighbour; each argument is
// masked to its field width first.
#include <cstdint>

namespace platform::gs::reg {

constexpr uint64_t Field(uint64_t v, unsigned shift, unsigned bits) {
  return (v & ((uint64_t{1} << bits) - 1)) << shift;
}
constexpr uint64_t GetField(uint64_t v, unsigned shift, unsigned bits) {
  return (v >> shift) & ((uint64_t{1} << bits) - 1);
}

// General-purpose registers.
constexpr uint64_t Frame(uint64_t fbp, uint64_t fbw, uint64_t psm, uint64_t fbmsk) {
  return Field(fbp, 0, 9) | Field(fbw, 16, 6) | Field(psm, 24, 6) | Field(fbmsk, 32, 32);
}
constexpr uint64_t Zbuf(uint64_t zbp, uint64_t psm, uint64_t zmsk) {
  return Field(zbp, 0, 9) | Field(psm, 24, 4) | Field(zmsk, 32, 1);
}
constexpr uint64_t XyOffset(uint64_t ofx, uint64_t ofy) {
  return Field(ofx, 0, 16) | Field(ofy, 32, 16);
}
constexpr uint64_t Scissor(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1) {
  return Field(x0, 0, 11) | Field(x1, 16, 11) | Field(y0, 32, 11) | Field(y1, 48, 11);
}
constexpr uint64_t Test(uint64_t ate, uint64_t atst, uint64_t aref, uint64_t afail,
                        uint64_t date, uint64_t datm, uint64_t zte, uint64_t ztst) {
  return Field(ate, 0, 1) | Field(atst, 1, 3) | Field(aref, 4, 8) | Field(afail, 12, 2) |
         Field(date, 14, 1) | Field(datm, 15, 1) | Field(zte, 16, 1) | Field(ztst, 17, 2);
}
constexpr uint64_t Prim(uint64_t prim) { return Field(prim, 0, 11); }
constexpr uint64_t Rgbaq(uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint32_t qBits) {
  return Field(r, 0, 8) | Field(g, 8, 8) | Field(b, 16, 8) | Field(a, 24, 8) | Field(qBits, 32, 32);
}
constexpr uint64_t Xyz(uint64_t x, uint64_t y, uint64_t z) {
  return Field(x, 0, 16) | Field(y, 16, 16) | Field(z, 32, 32);
}
constexpr uint64_t Xyzf(uint64_t x, uint64_t y, uint64_t z, uint64_t f) {
  return Field(x, 0, 16) | Field(y, 16, 16) | Field(z, 32, 24) | Field(f, 56, 8);
}
constexpr uint64_t Uv(uint64_t u, uint64_t v) { return Field(u, 0, 14) | Field(v, 16, 14); }
constexpr uint64_t Alpha(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t fix) {
  return Field(a, 0, 2) | Field(b, 2, 2) | Field(c, 4, 2) | Field(d, 6, 2) | Field(fix, 32, 8);
}
constexpr uint64_t Tex0(uint64_t tbp0, uint64_t tbw, uint64_t psm, uint64_t tw, uint64_t th,
                        uint64_t tcc, uint64_t tfx, uint64_t cbp, uint64_t cpsm, uint64_t csm,
                        uint64_t csa, uint64_t cld) {
  return Field(tbp0, 0, 14) | Field(tbw, 14, 6) | Field(psm, 20, 6) | Field(tw, 26, 4) |
         Field(th, 30, 4) | Field(tcc, 34, 1) | Field(tfx, 35, 2) | Field(cbp, 37, 14) |
         Field(cpsm, 51, 4) | Field(csm, 55, 1) | Field(csa, 56, 5) | Field(cld, 61, 3);
}
constexpr uint64_t Texa(uint64_t ta0, uint64_t aem, uint64_t ta1) {
  return Field(ta0, 0, 8) | Field(aem, 15, 1) | Field(ta1, 32, 8);
}
constexpr uint64_t BitBltBuf(uint64_t sbp, uint64_t sbw, uint64_t spsm, uint64_t dbp,
                             uint64_t dbw, uint64_t dpsm) {
  return Field(sbp, 0, 14) | Field(sbw, 16, 6) | Field(spsm, 24, 6) | Field(dbp, 32, 14) |
         Field(dbw, 48, 6) | Field(dpsm, 56, 6);
}
constexpr uint64_t TrxReg(uint64_t rrw, uint64_t rrh) {
  return Field(rrw, 0, 12) | Field(rrh, 32, 12);
}

// Privileged registers.
constexpr uint64_t Pmode(uint64_t en1, uint64_t en2, uint64_t crtmd, uint64_t mmod,
                         uint64_t amod, uint64_t slbg, uint64_t alp) {
  return Field(en1, 0, 1) | Field(en2, 1, 1) | Field(crtmd, 2, 3) | Field(mmod, 5, 1) |
         Field(amod, 6, 1) | Field(slbg, 7, 1) | Field(alp, 8, 8);
}
constexpr uint64_t Smode2(uint64_t intl, uint64_t ffmd, uint64_t dpms) {
  return Field(intl, 0, 1) | Field(ffmd, 1, 1) | Field(dpms, 2, 2);
}
constexpr uint64_t DispFb(uint64_t fbp, uint64_t fbw, uint64_t psm, uint64_t dbx, uint64_t dby) {
  return Field(fbp, 0, 9) | Field(fbw, 9, 6) | Field(psm, 15, 5) | Field(dbx, 32, 11) |
         Field(dby, 43, 11);
}
constexpr uint64_t Display(uint64_t dx, uint64_t dy, uint64_t magh, uint64_t magv, uint64_t dw,
                           uint64_t dh) {
  return Field(dx, 0, 12) | Field(dy, 12, 11) | Field(magh, 23, 4) | Field(magv, 27, 2) |
         Field(dw, 32, 12) | Field(dh, 44, 11);
}

// DMA source-chain tags.
enum DmaId : uint32_t { kRefe = 0, kCnt = 1, kNext = 2, kRef = 3, kRefs = 4, kCall = 5, kRet = 6, kEnd = 7 };
constexpr uint64_t DmaTag(uint64_t qwc, uint64_t id, uint64_t addr) {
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
  return ((cmd & 0x7F) << 24) | ((num & 0xFF) << 16) | (imm & 0xFFFF);
}

// GIF tag, low and high 64 bits.
enum GifFlg : uint32_t { kPacked = 0, kReglist = 1, kImage = 2 };
constexpr uint64_t GifTagLo(uint64_t nloop, uint64_t eop, uint64_t pre, uint64_t prim,
                            uint64_t flg, uint64_t nreg) {
  return Field(nloop, 0, 15) | Field(eop, 15, 1) | Field(pre, 46, 1) | Field(prim, 47, 11) |
         Field(flg, 58, 2) | Field(nreg, 60, 4);
}
// Register descriptors of the GIF tag's REGS field.
enum GifReg : uint32_t { kGifPrim = 0x0, kGifRgbaq = 0x1, kGifSt = 0x2, kGifUv = 0x3,
  kGifXyzf2 = 0x4, kGifXyz2 = 0x5, kGifAd = 0xE, kGifNop = 0xF };

// Pixel storage modes.
enum Psm : uint32_t {
  PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A, PSMT8 = 0x13, PSMT4 = 0x14,
  PSMT8H = 0x1B, PSMT4HL = 0x24, PSMT4HH = 0x2C, PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32,
  PSMZ16S = 0x3A,
};

}  // namespace platform::gs::reg
