/*
 * Packs register fields into 64-bit values with shifts and ors, and moves pixels in and out of a
 * chip's local memory. Apart from Zbuf's psm and Tex1's k no builder masks its fields, so a value
 * too wide for its place spills into the next one. Sx and Sy make coordinates that fit Xyz and
 * Xyzf; Upload goes through the transfer registers, while Pixel and Poke go straight to memory.
 */
#pragma once
// Register builders for the chip's tests: each packs the fields of one GS
// register as the chip's manual lays them out.
#include <cstdint>
#include <cstring>

#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"

namespace gstest {

using u64 = uint64_t;

inline u64 Prim(u64 type, u64 iip = 0, u64 tme = 0, u64 fge = 0, u64 abe = 0, u64 fst = 0,
                u64 ctxt = 0) {
  return type | iip << 3 | tme << 4 | fge << 5 | abe << 6 | fst << 8 | ctxt << 9;
}
// q goes in as its bit pattern, not as a converted integer: 1.0f fills the upper half with
// 0x3F800000.
inline u64 Rgbaq(u64 r, u64 g, u64 b, u64 a, float q = 1.0f) {
  uint32_t qb;
  std::memcpy(&qb, &q, 4);
  return r | g << 8 | b << 16 | a << 24 | u64{qb} << 32;
}
inline u64 St(float s, float t) {
  uint32_t sb, tb;
  std::memcpy(&sb, &s, 4);
  std::memcpy(&tb, &t, 4);
  return u64{sb} | u64{tb} << 32;
}
inline u64 Uv(u64 u, u64 v) { return u | v << 16; }
inline u64 Xyz(u64 x, u64 y, u64 z = 0) { return x | y << 16 | z << 32; }
// z has only 24 bits here, since f starts at bit 56.
inline u64 Xyzf(u64 x, u64 y, u64 z, u64 f) { return x | y << 16 | z << 32 | f << 56; }
// fbp counts pages of 32 blocks, while Tex0 and BitBltBuf count blocks: page 320 is block 320 * 32
// = 10240. Bits set in fbmsk are kept from being written.
inline u64 Frame(u64 fbp, u64 fbw, u64 psm, u64 fbmsk = 0) {
  return fbp | fbw << 16 | psm << 24 | fbmsk << 32;
}
inline u64 Zbuf(u64 zbp, u64 psm, u64 zmsk) { return zbp | (psm & 0xF) << 24 | zmsk << 32; }
// Both ends are inclusive, so a 640 x 224 screen is 0, 639, 0, 223.
inline u64 Scissor(u64 x0, u64 x1, u64 y0, u64 y1) { return x0 | x1 << 16 | y0 << 32 | y1 << 48; }
inline u64 XyOffset(u64 ofx, u64 ofy) { return ofx | ofy << 32; }
inline u64 Test(u64 ate, u64 atst, u64 aref, u64 afail, u64 date, u64 datm, u64 zte, u64 ztst) {
  return ate | atst << 1 | aref << 4 | afail << 12 | date << 14 | datm << 15 | zte << 16 |
         ztst << 17;
}
inline u64 Alpha(u64 a, u64 b, u64 c, u64 d, u64 fix) {
  return a | b << 2 | c << 4 | d << 6 | fix << 32;
}
// tw and th are exponents: 7 and 7 give 128 x 128 texels.
inline u64 Tex0(u64 tbp, u64 tbw, u64 psm, u64 tw, u64 th, u64 tcc, u64 tfx, u64 cbp = 0,
                u64 cpsm = 0, u64 csm = 0, u64 csa = 0, u64 cld = 0) {
  return tbp | tbw << 14 | psm << 20 | tw << 26 | th << 30 | tcc << 34 | tfx << 35 | cbp << 37 |
         cpsm << 51 | csm << 55 | csa << 56 | cld << 61;
}
// The mask lets a negative k be passed as two's complement: -16 becomes 0xFF0.
inline u64 Tex1(u64 lcm, u64 mxl, u64 mmag, u64 mmin, u64 l, u64 k) {
  return lcm | mxl << 2 | mmag << 5 | mmin << 6 | l << 19 | (k & 0xFFF) << 32;
}
inline u64 Clamp(u64 wms, u64 wmt, u64 minu = 0, u64 maxu = 0, u64 minv = 0, u64 maxv = 0) {
  return wms | wmt << 2 | minu << 4 | maxu << 14 | minv << 24 | maxv << 34;
}
inline u64 Texa(u64 ta0, u64 aem, u64 ta1) { return ta0 | aem << 15 | ta1 << 32; }
inline u64 BitBltBuf(u64 sbp, u64 sbw, u64 spsm, u64 dbp, u64 dbw, u64 dpsm) {
  return sbp | sbw << 16 | spsm << 24 | dbp << 32 | dbw << 48 | dpsm << 56;
}
inline u64 TrxPos(u64 ssax, u64 ssay, u64 dsax, u64 dsay, u64 dir = 0) {
  return ssax | ssay << 16 | dsax << 32 | dsay << 48 | dir << 59;
}
inline u64 TrxReg(u64 w, u64 h) { return w | h << 32; }
inline u64 DispFb(u64 fbp, u64 fbw, u64 psm, u64 dbx = 0, u64 dby = 0) {
  return fbp | fbw << 9 | psm << 15 | dbx << 32 | dby << 43;
}
// dw, dh and magh are each one less than what they mean: 2559 with magh 3 shows 2560 / 4 = 640
// pixels.
inline u64 Display(u64 dx, u64 dy, u64 magh, u64 magv, u64 dw, u64 dh) {
  return dx | dy << 12 | magh << 23 | magv << 27 | dw << 32 | dh << 44;
}

// Screen pixel to 12.4 primitive coordinate with the drawing centre at
// 2048 on a 640 x 224 screen (offset 1728, 1936), as the engine sets it.
constexpr u64 kOfx = 1728, kOfy = 1936;
// Coordinates off the 16-bit range wrap as the register field would.
inline u64 Sx(double px) { return static_cast<u64>(static_cast<int64_t>((kOfx + px) * 16.0)) & 0xFFFF; }
inline u64 Sy(double py) { return static_cast<u64>(static_cast<int64_t>((kOfy + py) * 16.0)) & 0xFFFF; }

// Uploads `count` 32-bit pixels (or packed smaller pixels) through a
// host-to-local transfer.
inline void Upload(platform::gs::Gs& gs, u64 dbp, u64 dbw, u64 dpsm, u64 x, u64 y, u64 w, u64 h,
                   const void* data, std::size_t bytes) {
  using namespace platform::gs;
  gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, dbp, dbw, dpsm));
  gs.WriteRegister(TRXPOS, TrxPos(0, 0, x, y));
  gs.WriteRegister(TRXREG, TrxReg(w, h));
  // This write starts the transfer, so the three registers above must be set first.
  gs.WriteRegister(TRXDIR, 0);
  // Rounds up to whole words, the zeroed buffer padding the last: 10 bytes take 2 words.
  std::size_t words = (bytes + 7) / 8;
  uint64_t* buf = new uint64_t[words]();
  std::memcpy(buf, data, bytes);
  gs.WriteImageData(buf, words);
  delete[] buf;
}

inline uint32_t Pixel(const platform::gs::Gs& gs, uint32_t psm, uint32_t bp, uint32_t bw,
                      uint32_t x, uint32_t y) {
  // psm must be a format FindPsm knows, as the result is used directly.
  const auto* f = platform::gs::FindPsm(psm);
  return platform::gs::ReadPixel(reinterpret_cast<const uint32_t*>(gs.LocalMemory()), *f, bp, bw,
                                 x, y);
}

inline void Poke(platform::gs::Gs& gs, uint32_t psm, uint32_t bp, uint32_t bw, uint32_t x,
                 uint32_t y, uint32_t v) {
  const auto* f = platform::gs::FindPsm(psm);
  platform::gs::WritePixel(reinterpret_cast<uint32_t*>(gs.LocalMemory()), *f, bp, bw, x, y, v);
}

}  // namespace gstest
