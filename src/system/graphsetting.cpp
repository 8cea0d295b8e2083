/*
 * Sets up the GS screen and builds the packets that change or clear its buffers. SetScreenMode
 * turns a mode number into systemMetrics, and from these come two double-buffer sets, s_db and
 * s_ncdb, which the swap, clear and address functions read or edit. The functions ending in DL,
 * and ClearZBuffer, write a packet on the scratchpad and copy it to the display list, while
 * SwapDBuff works on the registers and DMA directly. SetScreenMode has to run before code that
 * depends on the buffer sets.
 */
#include "graphsetting.h"

#include <cstring>
#include <initializer_list>

#include "displaylist.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

// Starts with the values GetScreenInfo gives for mode 0. The order must match the SystemMetrics
// indices used in SetScreenMode.
SystemMetrics systemMetrics = {{640, 224, reg::PSMCT32, reg::PSMZ24, 32, 24}};

namespace {

signed char nScreenMode = 0;
bool bHighResolution = false;
GraphSetting::DBuff s_db;
GraphSetting::DBuff s_ncdb;

constexpr uint32_t kSwapPacketBytes = 320;

// Reserved on the first call and reused by each later high-resolution swap.
unsigned int* SwapPacketBuffer() {
  static unsigned int* buffer = static_cast<unsigned int*>(
      platform::Arena::Reserve("448-line swap packet", kSwapPacketBytes, 64));
  return buffer;
}

// Pixel coordinates to the chip's 12.4 fixed point around the drawing
// centre 2048.
// Worked in 64 bits; the register keeps the low 16 bits.
uint64_t ScreenX(int64_t x) {
  // At width 640, x = 0 gives (2048 - 320) * 16 = 27648 and x = 640 gives 37888.
  return static_cast<uint64_t>((2048 - systemMetrics.m_nMetrics[0] / 2 + x) * 16) & 0xFFFF;
}
uint64_t ScreenY(int64_t y) {
  return static_cast<uint64_t>((2048 - systemMetrics.m_nMetrics[1] / 2 + y) * 16) & 0xFFFF;
}

// Keeps the depth buffer's base and format and replaces only the write mask: 0 lets depth be
// written, 1 protects it.
uint64_t ZbpPsmOf(const gs::DrawEnv& env, uint64_t zmsk) {
  return reg::Zbuf(gs::field::zbuf::ZBP.Get(env.zbuf1), gs::field::zbuf::PSM.Get(env.zbuf1), zmsk);
}

// PACKED RGBAQ and XYZ2 quadwords.
void AddPackedRgba(DLPtr& p, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  p.AddQword(uint64_t{r} | (uint64_t{g} << 32), uint64_t{b} | (uint64_t{a} << 32));
}
void AddPackedXyz(DLPtr& p, uint64_t x, uint64_t y, uint32_t z) {
  p.AddQword((x & 0xFFFF) | ((y & 0xFFFF) << 32), z);
}

// A direct GS packet on the scratchpad: DMA CNT, FLUSH, DIRECT, GIF data.
void BeginDirect(DLPtr& p) {
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
}
void EndDirect(DLPtr& p, bool flushAfter) {
  // The DIRECT block is closed first, so the optional FLUSH is a VIF code outside the GIF data but
  // still inside the DMA tag's count.
  p.CloseDirect();
  if (flushAfter) p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.CloseDmaTag();
}

// Runs build on a fresh scratchpad page and copies the result to the display list. Both the
// scratchpad builder and the display list must exist by then, since neither pointer is tested.
template <class Build>
void AppendDirectPacket(Build&& build) {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  build(p);
  // Leaving before SetCurrentPtr and CopyToDL drops an overflowed packet whole, so no half-built
  // packet reaches the list.
  if (p.Overflowed()) return;
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
}

// Edits the stored environments of both sets and both pages; no register is written here.
void SetPmodeBit(uint64_t bit, bool on) {
  for (GraphSetting::DBuff* db : {&s_db, &s_ncdb}) {
    for (gs::DisplayEnv& env : db->disp) {
      env.pmode = on ? (env.pmode | bit) : (env.pmode & ~bit);
    }
  }
}

}  // namespace

int GraphSetting::FramePsm(int colourBits, int zBits) {
  switch (colourBits) {
    case 32: return reg::PSMCT32;
    case 24: return reg::PSMCT24;
    // FramePsm and ZPsm choose matching layouts: 16-bit colour with 16-bit depth gives PSMCT16 and
    // PSMZ16, while 16-bit colour with 24-bit depth gives PSMCT16S and PSMZ24.
    default: return zBits == 16 ? reg::PSMCT16 : reg::PSMCT16S;
  }
}

int GraphSetting::ZPsm(int colourBits, int zBits) {
  switch (zBits) {
    case 32: return reg::PSMZ32;
    case 24: return reg::PSMZ24;
    default: return colourBits == 16 ? reg::PSMZ16 : reg::PSMZ16S;
  }
}

void GraphSetting::GetScreenInfo(SCREENMODE mode, int* width, int* height, int* colourBits,
                                 int* zBits) {
  // These values stand for a mode at or above MAX_NUM_SCREENMODE.
  int w = 640, h = 448, c = 32, z = 24;
  if (mode < MAX_NUM_SCREENMODE) {
    // Each of the four low mode bits picks one property. Mode 5 is binary 0101, so it gives 16-bit
    // colour, 24-bit depth, width 512 and height 224.
    c = (mode & 1) ? 16 : 32;
    z = (mode & 2) ? 16 : 24;
    w = (mode & 4) ? 512 : 640;
    h = (mode & 8) ? 448 : 224;
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (colourBits != nullptr) *colourBits = c;
  if (zBits != nullptr) *zBits = z;
}

// Rounds up to whole bytes and then to an even count: 24 bits give 3 and then 4, while 16 bits
// stay at 2.
int GraphSetting::GetAlignedByteDepth(int bits) { return ((bits + 7) / 8 + 1) & ~1; }

// The order matters: InitGraph reads bHighResolution and InitDB reads the metrics, so both are
// stored first. The patch edits what InitDB wrote, and the clear then uses the patched buffers.
void GraphSetting::SetScreenMode(SCREENMODE mode) {
  nScreenMode = static_cast<signed char>(mode);
  int w = 0, h = 0, c = 0, z = 0;
  GetScreenInfo(mode, &w, &h, &c, &z);
  const int fpsm = FramePsm(c, z);
  const int zpsm = ZPsm(c, z);
  // The unsigned compare tests for 8 to 15 in one step, because a mode below 8 wraps to a huge
  // number.
  bHighResolution = static_cast<unsigned>(static_cast<int>(mode) - 8) <= 7u;
  systemMetrics.m_nMetrics[SystemMetrics::kWidth] = w;
  systemMetrics.m_nMetrics[SystemMetrics::kHeight] = h;
  systemMetrics.m_nMetrics[SystemMetrics::kFramePsm] = fpsm;
  systemMetrics.m_nMetrics[SystemMetrics::kZPsm] = zpsm;
  systemMetrics.m_nMetrics[SystemMetrics::kColorBits] = c;
  systemMetrics.m_nMetrics[SystemMetrics::kZBits] = z;
  InitGraph();
  InitDB();
  gs::SetHalfOffset(&s_db.draw0, 2048, 2048, 0);
  sceGsPatchDBuff(GetDB());
  ClearFrameBuffer();
}

SCREENMODE GraphSetting::GetScreenMode() { return static_cast<SCREENMODE>(nScreenMode); }

bool GraphSetting::IsScreenHighResolution() { return bHighResolution; }

// Returns the first free GS address after the depth buffer, in 32-bit words. The size comes from
// mode, but the depth base and format come from the current s_db, so the buffers must already be
// set up for that mode.
unsigned int GraphSetting::GetGSHeapStartAddr(SCREENMODE mode) {
  int w = 0, h = 0, z = 0;
  GetScreenInfo(mode, &w, &h, nullptr, &z);
  const unsigned int bytes = static_cast<unsigned int>(GetAlignedByteDepth(z));
  // ZBUF stores only the low four bits of the format; adding 0x30 restores the full code that the
  // PSMZ constants use.
  const unsigned int zpsm = static_cast<unsigned int>(gs::field::zbuf::PSM.Get(s_db.draw0.zbuf1)) | 0x30;
  const unsigned int width = (static_cast<unsigned int>(w) + 63) & ~63u;
  unsigned int height = static_cast<unsigned int>(h);
  // A GS page is 64 lines high in the 16-bit formats and 32 lines in the others, so the height is
  // rounded to whole pages.
  if (zpsm == reg::PSMZ16 || zpsm == reg::PSMZ16S) {
    height = (height + 63) & ~63u;
  } else {
    height = (height + 31) & ~31u;
  }
  const unsigned int zbp = static_cast<unsigned int>(gs::field::zbuf::ZBP.Get(s_db.draw0.zbuf1));
  // ZBP counts pages of 2048 words. With ZBP 140, 4 bytes, width 640 and height 224 this is 286720
  // + 143360 = 430080, already a page boundary.
  const unsigned int end = zbp * 2048 + bytes * width * height / 4;
  return (end + 2047) & ~2047u;
}

void GraphSetting::SwapDBuff(DBuff* db, unsigned short page) {
  if (!bHighResolution) {
    gs::SwapDoubleBuffer(db, page);
    return;
  }
  // Both read circuits show the same buffer one line apart, blended about
  // half and half: the flicker of the interlaced 448-line picture is
  // softened.
  const gs::DisplayEnv& disp = db->disp[page & 1];
  const uint64_t magh = gs::field::display::MAGH.Get(disp.display);
  const uint64_t magv = gs::field::display::MAGV.Get(disp.display);
  const uint64_t dw = gs::field::display::DW.Get(disp.display);
  const uint64_t dh = gs::field::display::DH.Get(disp.display);
  gs::WritePrivileged(gs::BGCOLOR, 0);
  gs::WritePrivileged(gs::SMODE2, disp.smode2 & 0xF);
  gs::WritePrivileged(gs::PMODE, 0x7F23);
  gs::WritePrivileged(gs::DISPFB1, disp.dispfb);
  gs::WritePrivileged(gs::DISPFB2, disp.dispfb);
  gs::WritePrivileged(gs::DISPLAY1, reg::Display(636, 51, magh, magv, dw, dh));
  gs::WritePrivileged(gs::DISPLAY2, reg::Display(636, 50, magh, magv, dw, dh));
  gs::WritePrivileged(gs::EXTWRITE, 0);

  const gs::DrawEnv& draw = db->Draw(page & 1);
  const gs::ClearRecord& clear = db->clear0;
  DLPtr p(SwapPacketBuffer(), kSwapPacketBytes);
  p.OpenDmaTag(reg::kCnt);
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(gs::COLCLAMP, 1);
  p.AddAD(gs::PABE, 0);
  p.AddAD(gs::PRMODECONT, 1);
  p.AddAD(gs::DTHE, 0);
  // Base, width and format are kept, but the write mask is set to 0 so that the clear reaches all
  // colour bits.
  p.AddAD(gs::FRAME_1, reg::Frame(gs::field::frame::FBP.Get(draw.frame1), gs::field::frame::FBW.Get(draw.frame1),
                                  gs::field::frame::PSM.Get(draw.frame1), 0));
  p.AddAD(gs::ZBUF_1, ZbpPsmOf(draw, 0));
  p.AddAD(gs::SCISSOR_1, draw.scissor1);
  p.AddAD(gs::PRIM, 6);
  const float q = [&] {
    float f = 0.0f;
    uint32_t bits = static_cast<uint32_t>(clear.rgbaq >> 32);
    std::memcpy(&f, &bits, 4);
    return f;
  }();
  // Q as an integer, as the record's clear colour is sent here.
  const uint32_t qInt = (q >= 0.0f && q < 4294967296.0f) ? static_cast<uint32_t>(q) : 0u;
  p.AddAD(gs::RGBAQ, (clear.rgbaq & 0xFFFFFFFFu) | (uint64_t{qInt} << 32));
  p.AddAD(gs::TEST_1, 0x30003);
  // The two vertices are opposite corners of one sprite, drawn in the clear colour set above.
  p.AddAD(gs::XYZ2, clear.xyz2a);
  p.AddAD(gs::XYZ2, clear.xyz2b);
  p.CloseGifTag(true);
  p.CloseDmaTag();
  p.OpenDmaTag(reg::kEnd);
  // Waits without a time limit until SyncPath returns 0, and only then starts the new chain.
  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::SendDmaChain(2, platform::Arena::Addr32(SwapPacketBuffer()));
}

// Gives the two pages separate frame buffers when they share one base, and leaves other layouts
// alone. With both bases 0 and depth at page 140, page 0 draws at 140, page 1 displays 140, and
// depth moves to 280. Doubling the base works because the shared buffer starts at 0 and the second
// one needs the same room.
void GraphSetting::sceGsPatchDBuff(DBuff* db) {
  const uint64_t fbp0 = gs::field::frame::FBP.Get(db->draw0.frame1);
  const uint64_t fbp1 = gs::field::frame::FBP.Get(db->draw1.frame1);
  if (fbp0 != fbp1) return;
  const uint64_t zbp = gs::field::zbuf::ZBP.Get(db->draw0.zbuf1);
  db->draw0.frame1 = (db->draw0.frame1 & ~uint64_t{0x1FF}) | zbp;
  db->disp[1].dispfb = (db->disp[1].dispfb & ~uint64_t{0x1FF}) | zbp;
  const uint64_t newZbp = (zbp * 2) & 0x1FF;
  db->draw0.zbuf1 = (db->draw0.zbuf1 & ~uint64_t{0x1FF}) | newZbp;
  db->draw1.zbuf1 = (db->draw1.zbuf1 & ~uint64_t{0x1FF}) | newZbp;
}

void GraphSetting::InitGraph() {
  // The vertical sync and the wait for idle paths come before the reset, so that it does not cut
  // into a running transfer.
  gs::SyncV();
  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::ResetGraph(0, 1, 2, bHighResolution ? 0 : 1);
}

void GraphSetting::InitDB() {
  const int* m = systemMetrics.m_nMetrics;
  // Both sets use the same metrics and differ only in the last argument. This overwrites earlier
  // changes to them, such as a clear colour.
  gs::SetDefaultDoubleBuffer(&s_db, m[SystemMetrics::kFramePsm], m[SystemMetrics::kWidth],
                             m[SystemMetrics::kHeight], 2, m[SystemMetrics::kZPsm], 1);
  gs::SetDefaultDoubleBuffer(&s_ncdb, m[SystemMetrics::kFramePsm], m[SystemMetrics::kWidth],
                             m[SystemMetrics::kHeight], 2, m[SystemMetrics::kZPsm], 0);
}

GraphSetting::DBuff* GraphSetting::GetDB() { return &s_db; }
GraphSetting::DBuff* GraphSetting::GetNcDB() { return &s_ncdb; }

// Swaps to each page once while the circuit's enable bit is cleared in the stored sets. GSDispOn
// sets the bit again only in those sets, so it needs a later swap to take effect.
void GraphSetting::ClearFrameBuffer() {
  GSDispOff(1);
  gs::SwapDoubleBuffer(GetDB(), 0);
  gs::SwapDoubleBuffer(GetDB(), 1);
  GSDispOn(1);
}

// Circuit 0 maps to PMODE bit value 1, and any other number to bit value 2.
void GraphSetting::GSDispOff(int circuit) { SetPmodeBit(circuit == 0 ? 1 : 2, false); }
void GraphSetting::GSDispOn(int circuit) { SetPmodeBit(circuit == 0 ? 1 : 2, true); }

void GraphSetting::SetDBClearColor(unsigned char r, unsigned char g, unsigned char b) {
  const uint64_t rgb = uint64_t{r} | (uint64_t{g} << 8) | (uint64_t{b} << 16);
  for (DBuff* db : {&s_db, &s_ncdb}) {
    for (int page = 0; page < 2; ++page) {
      gs::ClearRecord& c = db->Clear(page);
      // Only the low 24 bits change, so alpha and Q survive. Red 16, green 32 and blue 48 give
      // 0x302010.
      c.rgbaq = (c.rgbaq & ~uint64_t{0xFFFFFF}) | rgb;
    }
  }
}

// Gives the power of two that covers a texture size, rounded up: 256 gives 8 and 300 gives 9.
// Sizes below 2 or above 2048 give 0.
unsigned char GraphSetting::GetTWTH(unsigned short size) {
  if (size < 2 || size > 2048) return 0;
  unsigned char n = 1;
  while ((1u << n) < size) ++n;
  return n;
}

// Counts the bits a pixel is stored or indexed with, so the 24-bit formats return 32 because each
// pixel takes a full word. An unknown format returns 0.
int GraphSetting::GetGSDepth(int psm) {
  switch (psm) {
    case reg::PSMCT32: case reg::PSMCT24: case reg::PSMZ32: case reg::PSMZ24: return 32;
    case reg::PSMCT16: case reg::PSMCT16S: case reg::PSMZ16: case reg::PSMZ16S: return 16;
    case reg::PSMT8: case reg::PSMT8H: return 8;
    case reg::PSMT4: case reg::PSMT4HL: case reg::PSMT4HH: return 4;
    default: return 0;
  }
}

void GraphSetting::FillScissorDL(unsigned short x0, unsigned short y0, unsigned short x1,
                                 unsigned short y1) {
  AppendDirectPacket([&](DLPtr& p) {
    BeginDirect(p);
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    // The register helper takes both x limits before both y limits, unlike this function's
    // parameters. The limits are inclusive, as the GS defines them.
    p.AddAD(gs::SCISSOR_1, reg::Scissor(x0, x1, y0, y1));
    p.CloseGifTag(true);
    EndDirect(p, true);
  });
}

void GraphSetting::FillFrameBufferDL(unsigned short fbp, unsigned short fbw, unsigned short psm,
                                     unsigned short fbmsk) {
  AppendDirectPacket([&](DLPtr& p) {
    BeginDirect(p);
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::FRAME_1, reg::Frame(fbp, fbw, psm, fbmsk));
    p.CloseGifTag(true);
    EndDirect(p, true);
  });
}

// Clears a rectangle whose x1 and y1 are inside it. The register settings sent here are not
// restored, so later drawing must set its own.
void GraphSetting::FillClearFrameBufferDL(int x0, int y0, int x1, int y1, unsigned char r,
                                          unsigned char g, unsigned char b, bool clearZ) {
  AppendDirectPacket([&](DLPtr& p) {
    BeginDirect(p);
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    // With clearZ false the depth mask is on, so the sprites change colour and alpha only;
    // otherwise they also write depth 0.
    p.AddAD(gs::ZBUF_1, ZbpPsmOf(s_db.draw0, clearZ ? 0 : 1));
    p.AddAD(gs::TEST_1, 0x30000);
    p.AddAD(gs::ALPHA_1, 0x44);
    p.AddAD(gs::TEX1_1, 0);
    p.AddAD(gs::PABE, 0);
    // Closed with false because another GIF tag follows; the last tag of the packet is closed with
    // true.
    p.CloseGifTag(false);
    // The tag names two registers per loop, RGBAQ then XYZ2, so the quadwords below must keep that
    // order.
    p.OpenGifTag(2, reg::kPacked, 1, 0x146, reg::kGifRgbaq | (reg::kGifXyz2 << 4));
    const uint64_t sx0 = ScreenX(x0), sy0 = ScreenY(y0);
    // The GS leaves out a sprite's right and bottom edges, hence the + 1: x1 = 639 ends at
    // ScreenX(640). Widening first keeps the sum from overflowing an int.
    const uint64_t sx1 = ScreenX(int64_t{x1} + 1), sy1 = ScreenY(int64_t{y1} + 1);
    // The first sprite replaces the colour; the second, fully transparent,
    // leaves it and writes destination alpha 0.
    for (uint32_t a : {0x80u, 0u}) {
      const uint32_t cr = a ? r : 0, cg = a ? g : 0, cb = a ? b : 0;
      AddPackedRgba(p, cr, cg, cb, a);
      AddPackedXyz(p, sx0, sy0, 0);
      AddPackedRgba(p, cr, cg, cb, a);
      AddPackedXyz(p, sx1, sy1, 0);
    }
    p.CloseGifTag(true);
    EndDirect(p, false);
  });
}

// Writes depth 0 over the whole screen with one sprite through the list. Its far corner is the
// full width and height, because those edges are not drawn.
void GraphSetting::ClearZBuffer() {
  AppendDirectPacket([&](DLPtr& p) {
    BeginDirect(p);
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::ZBUF_1, ZbpPsmOf(s_db.draw0, 0));
    p.AddAD(gs::TEST_1, 0x32001);
    p.AddAD(gs::PRIM, 0x146);
    p.AddAD(gs::XYZ2, reg::Xyz(ScreenX(0), ScreenY(0), 0));
    p.AddAD(gs::XYZ2, reg::Xyz(ScreenX(systemMetrics.m_nMetrics[0]),
                               ScreenY(systemMetrics.m_nMetrics[1]), 0));
    p.CloseGifTag(true);
    EndDirect(p, false);
  });
}
