#pragma once
// The chip's register numbers and the layout of every register's fields,
// declared once: the engine's packers (engine_gsreg.h) build values with
// these fields and the stand-in's decoders (gs.cpp, raster_setup.cpp,
// display.cpp) read them with the same ones, so a field's position and
// width live in exactly one place. Field names are the chip manual's.
//
// This header has no other dependencies: engine code that only names
// registers or packs their values includes it (or engine_gsreg.h), not the
// chip's interface gs.h.
#include <cstdint>

namespace platform::gs {

// General-purpose register numbers as written through A+D.
enum Reg : uint8_t {
  PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
  TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
  XYZF3 = 0x0C, XYZ3 = 0x0D, TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16,
  TEX2_2 = 0x17, XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A,
  PRMODE = 0x1B, TEXCLUT = 0x1C, SCANMSK = 0x22, MIPTBP1_1 = 0x34,
  MIPTBP1_2 = 0x35, MIPTBP2_1 = 0x36, MIPTBP2_2 = 0x37, TEXA = 0x3B,
  FOGCOL = 0x3D, TEXFLUSH = 0x3F, SCISSOR_1 = 0x40, SCISSOR_2 = 0x41,
  ALPHA_1 = 0x42, ALPHA_2 = 0x43, DIMX = 0x44, DTHE = 0x45, COLCLAMP = 0x46,
  TEST_1 = 0x47, TEST_2 = 0x48, PABE = 0x49, FBA_1 = 0x4A, FBA_2 = 0x4B,
  FRAME_1 = 0x4C, FRAME_2 = 0x4D, ZBUF_1 = 0x4E, ZBUF_2 = 0x4F,
  BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52, TRXDIR = 0x53,
  HWREG = 0x54, SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62,
};

// Privileged registers, by their offset from 0x12000000.
enum PrivReg : uint32_t {
  PMODE = 0x0000, SMODE1 = 0x0010, SMODE2 = 0x0020, SRFSH = 0x0030,
  SYNCH1 = 0x0040, SYNCH2 = 0x0050, SYNCV = 0x0060, DISPFB1 = 0x0070,
  DISPLAY1 = 0x0080, DISPFB2 = 0x0090, DISPLAY2 = 0x00A0, EXTBUF = 0x00B0,
  EXTDATA = 0x00C0, EXTWRITE = 0x00D0, BGCOLOR = 0x00E0, CSR = 0x1000,
  IMR = 0x1010, BUSDIR = 0x1040, SIGLBLID = 0x1080,
};

// One field of a 64-bit register value: `bits` bits from bit `shift`.
struct Field {
  unsigned shift;
  unsigned bits;
  constexpr uint64_t Mask() const { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }
  // The field's value in a register value.
  constexpr uint32_t Get(uint64_t reg) const { return static_cast<uint32_t>((reg >> shift) & Mask()); }
  // A value placed in the field, cut to its width first so that it can never
  // spill into a neighbour.
  constexpr uint64_t Put(uint64_t v) const { return (v & Mask()) << shift; }
  // The same field `by` bits higher (the levels of MIPTBP1/2).
  constexpr Field Shifted(unsigned by) const { return Field{shift + by, bits}; }
};

namespace field {

namespace prim {  // PRIM, and PRMODE from IIP on
inline constexpr Field PRIM{0, 3}, IIP{3, 1}, TME{4, 1}, FGE{5, 1}, ABE{6, 1}, AA1{7, 1}, FST{8, 1},
    CTXT{9, 1}, FIX{10, 1}, ALL{0, 11};
}
namespace rgbaq {
inline constexpr Field R{0, 8}, G{8, 8}, B{16, 8}, A{24, 8}, Q{32, 32};
}
namespace st {
inline constexpr Field S{0, 32}, T{32, 32};
}
namespace uv {
inline constexpr Field U{0, 14}, V{16, 14};
}
namespace xyz {  // XYZ2, XYZ3
inline constexpr Field X{0, 16}, Y{16, 16}, Z{32, 32};
}
namespace xyzf {  // XYZF2, XYZF3
inline constexpr Field X{0, 16}, Y{16, 16}, Z{32, 24}, F{56, 8};
}
namespace fog {
inline constexpr Field F{56, 8};
}
namespace tex0 {
inline constexpr Field TBP0{0, 14}, TBW{14, 6}, PSM{20, 6}, TW{26, 4}, TH{30, 4}, TCC{34, 1}, TFX{35, 2},
    CBP{37, 14}, CPSM{51, 4}, CSM{55, 1}, CSA{56, 5}, CLD{61, 3};
}
namespace tex1 {
inline constexpr Field LCM{0, 1}, MXL{2, 3}, MMAG{5, 1}, MMIN{6, 3}, MTBA{9, 1}, L{19, 2}, K{32, 12};
}
namespace clamp {
inline constexpr Field WMS{0, 2}, WMT{2, 2}, MINU{4, 10}, MAXU{14, 10}, MINV{24, 10}, MAXV{34, 10};
}
namespace miptbp {  // MIPTBP1 (levels 1-3) and MIPTBP2 (4-6): level i at 20 * i
inline constexpr Field TBP{0, 14}, TBW{14, 6};
inline constexpr unsigned kLevelStride = 20;
}
namespace xyoffset {
inline constexpr Field OFX{0, 16}, OFY{32, 16};
}
namespace texclut {
inline constexpr Field CBW{0, 6}, COU{6, 6}, COV{12, 10};
}
namespace scanmsk {
inline constexpr Field MSK{0, 2};
}
namespace texa {
inline constexpr Field TA0{0, 8}, AEM{15, 1}, TA1{32, 8};
}
namespace fogcol {
inline constexpr Field FCR{0, 8}, FCG{8, 8}, FCB{16, 8};
}
namespace scissor {
inline constexpr Field SCAX0{0, 11}, SCAX1{16, 11}, SCAY0{32, 11}, SCAY1{48, 11};
}
namespace alpha {
inline constexpr Field A{0, 2}, B{2, 2}, C{4, 2}, D{6, 2}, FIX{32, 8};
}
namespace test {
inline constexpr Field ATE{0, 1}, ATST{1, 3}, AREF{4, 8}, AFAIL{12, 2}, DATE{14, 1}, DATM{15, 1}, ZTE{16, 1},
    ZTST{17, 2};
}
namespace onebit {  // PRMODECONT AC, COLCLAMP CLAMP, PABE PABE, FBA FBA, DTHE DTHE
inline constexpr Field BIT{0, 1};
}
namespace frame {
inline constexpr Field FBP{0, 9}, FBW{16, 6}, PSM{24, 6}, FBMSK{32, 32};
}
namespace zbuf {
inline constexpr Field ZBP{0, 9}, PSM{24, 4}, ZMSK{32, 1};
}
namespace bitbltbuf {
inline constexpr Field SBP{0, 14}, SBW{16, 6}, SPSM{24, 6}, DBP{32, 14}, DBW{48, 6}, DPSM{56, 6};
}
namespace trxpos {
inline constexpr Field SSAX{0, 11}, SSAY{16, 11}, DSAX{32, 11}, DSAY{48, 11}, DIR{59, 2};
}
namespace trxreg {
inline constexpr Field RRW{0, 12}, RRH{32, 12};
}
namespace trxdir {
inline constexpr Field XDIR{0, 2};
}
namespace siglbl {  // SIGNAL and LABEL
inline constexpr Field ID{0, 32}, IDMSK{32, 32};
}
namespace siglblid {
inline constexpr Field SIGID{0, 32}, LBLID{32, 32};
}

// Privileged registers.
namespace pmode {
inline constexpr Field EN1{0, 1}, EN2{1, 1}, CRTMD{2, 3}, MMOD{5, 1}, AMOD{6, 1}, SLBG{7, 1}, ALP{8, 8};
}
namespace smode2 {
inline constexpr Field INT{0, 1}, FFMD{1, 1}, DPMS{2, 2};
}
namespace dispfb {
inline constexpr Field FBP{0, 9}, FBW{9, 6}, PSM{15, 5}, DBX{32, 11}, DBY{43, 11};
}
namespace display {
inline constexpr Field DX{0, 12}, DY{12, 11}, MAGH{23, 4}, MAGV{27, 2}, DW{32, 12}, DH{44, 11};
}
namespace bgcolor {
inline constexpr Field R{0, 8}, G{8, 8}, B{16, 8}, RGB{0, 24};
}

}  // namespace field
}  // namespace platform::gs
