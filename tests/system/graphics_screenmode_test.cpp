// Screen modes: the sixteen modes' buffers, pixel formats and the start of
// video memory above them; the double-buffer record, the 448-line swap and
// the small GS packets.
#include <gtest/gtest.h>

#include "graphics_testutil.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "platform/gs/engine_gsreg.h"

namespace {

namespace reg = platform::gs::reg;
using gfxtest::Qword;

// Checks GraphSetting from three sides: the register values in its double-buffer records, the
// quadwords its packet builders append to the display list, and the picture read back from the
// chip. A local gfxtest::Lists comes first, because it installs the list the builders write to and
// resets the chip and the DMA. SetScreenMode then fills the records, SwapDBuff puts one page of
// them into effect, and Display returns what is shown. Mode and clear colour are shared by the
// whole process, so tests that leave other values put them back at the end.
struct ModeRow {
  SCREENMODE mode;
  int width, height, framePsm, zPsm, colourBits, zBits;
  int fbpA, fbpB, zbp;  // pages of 2048 words
  unsigned heapStart;   // words
};

// Worked by hand: a 32-bit buffer page is 64 x 32 pixels, a 16-bit one
// 64 x 64; buffer A at page 0, B after it, the depth buffer after B; the
// heap starts after the depth buffer (width to 64, height to 32 for 24-bit
// depth or 64 for 16-bit depth), rounded to a page.
const ModeRow kModes[] = {
    {SM_640x224_RGB32_Z24, 640, 224, 0x00, 0x31, 32, 24, 0, 70, 140, 0x69000},
    {SM_640x224_RGB16_Z24, 640, 224, 0x0A, 0x31, 16, 24, 0, 40, 80, 0x4B000},
    {SM_640x224_RGB32_Z16, 640, 224, 0x00, 0x3A, 32, 16, 0, 70, 140, 0x5A000},
    {SM_640x224_RGB16_Z16, 640, 224, 0x02, 0x32, 16, 16, 0, 40, 80, 0x3C000},
    {SM_512x224_RGB32_Z24, 512, 224, 0x00, 0x31, 32, 24, 0, 56, 112, 0x54000},
    {SM_512x224_RGB16_Z24, 512, 224, 0x0A, 0x31, 16, 24, 0, 32, 64, 0x3C000},
    {SM_512x224_RGB32_Z16, 512, 224, 0x00, 0x3A, 32, 16, 0, 56, 112, 0x48000},
    {SM_512x224_RGB16_Z16, 512, 224, 0x02, 0x32, 16, 16, 0, 32, 64, 0x30000},
    {SM_640x448_RGB32_Z24, 640, 448, 0x00, 0x31, 32, 24, 0, 140, 280, 0xD2000},
    {SM_640x448_RGB16_Z24, 640, 448, 0x0A, 0x31, 16, 24, 0, 70, 140, 0x8C000},
    {SM_640x448_RGB32_Z16, 640, 448, 0x00, 0x3A, 32, 16, 0, 140, 280, 0xAF000},
    {SM_640x448_RGB16_Z16, 640, 448, 0x02, 0x32, 16, 16, 0, 70, 140, 0x69000},
    {SM_512x448_RGB32_Z24, 512, 448, 0x00, 0x31, 32, 24, 0, 112, 224, 0xA8000},
    {SM_512x448_RGB16_Z24, 512, 448, 0x0A, 0x31, 16, 24, 0, 56, 112, 0x70000},
    {SM_512x448_RGB32_Z16, 512, 448, 0x00, 0x3A, 32, 16, 0, 112, 224, 0x8C000},
    {SM_512x448_RGB16_Z16, 512, 448, 0x02, 0x32, 16, 16, 0, 56, 112, 0x54000},
};

// Cuts a field out of a register value: shifts it down, then masks it. F(0x50000, 17, 2) shifts to
// 2, masks with 3 and gives 2. The bits argument must stay below 64, since shifting a 64-bit one
// by 64 is undefined.
uint64_t F(uint64_t v, unsigned shift, unsigned bits) { return (v >> shift) & ((uint64_t{1} << bits) - 1); }

// Runs the rows one after another over the same records, so each mode must also overwrite what the
// row before it left. For the first row, 640 x 224 at 32 bits is 10 x 7 = 70 pages; two colour
// buffers and an equally large depth buffer make 210 pages of 2048 words, which is 0x69000.
TEST(GraphSetting, EverySixteenModesSetsItsBuffersAndTheHeapStartsAboveThem) {
  gfxtest::Lists lists;
  for (const ModeRow& r : kModes) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    GraphSetting::SetScreenMode(r.mode);
    EXPECT_EQ(GraphSetting::GetScreenMode(), r.mode);
    EXPECT_EQ(GraphSetting::IsScreenHighResolution(), r.height == 448);
    // The order of the metrics is part of the contract: width, height, colour format, depth
    // format, colour bits, depth bits.
    const int* m = systemMetrics.m_nMetrics;
    EXPECT_EQ(m[0], r.width);
    EXPECT_EQ(m[1], r.height);
    EXPECT_EQ(m[2], r.framePsm);
    EXPECT_EQ(m[3], r.zPsm);
    EXPECT_EQ(m[4], r.colourBits);
    EXPECT_EQ(m[5], r.zBits);

    const auto* db = GraphSetting::GetDB();
    EXPECT_EQ(F(db->draw0.frame1, 0, 9), unsigned(r.fbpA));
    EXPECT_EQ(F(db->draw1.frame1, 0, 9), unsigned(r.fbpB));
    // The width field of FRAME counts units of 64 pixels, so 640 is stored as 10 and 512 as 8.
    EXPECT_EQ(F(db->draw0.frame1, 16, 6), unsigned(r.width / 64));
    EXPECT_EQ(F(db->draw0.frame1, 24, 6), unsigned(r.framePsm));
    EXPECT_EQ(F(db->draw0.zbuf1, 0, 9), unsigned(r.zbp));
    EXPECT_EQ(F(db->draw1.zbuf1, 0, 9), unsigned(r.zbp));
    // ZBUF keeps just the low four bits of the depth format: 0x31 is stored as 1 and 0x3A as 0xA.
    EXPECT_EQ(F(db->draw0.zbuf1, 24, 4), unsigned(r.zPsm & 0xF));
    EXPECT_EQ(F(db->draw0.test1, 17, 2), 2u) << "depth test GEQUAL";
    // Each display environment shows the buffer the other page draws.
    EXPECT_EQ(F(db->disp[0].dispfb, 0, 9), unsigned(r.fbpB));
    EXPECT_EQ(F(db->disp[1].dispfb, 0, 9), unsigned(r.fbpA));
    EXPECT_EQ(F(db->disp[0].dispfb, 15, 5), unsigned(r.framePsm));
    EXPECT_TRUE(db->clearEnabled);
    // The two records differ here: a swap with the GetDB record clears the new draw buffer, while
    // the GetNcDB record has its clear switched off.
    EXPECT_FALSE(GraphSetting::GetNcDB()->clearEnabled);

    const unsigned start = GraphSetting::GetGSHeapStartAddr(r.mode);
    EXPECT_EQ(start, r.heapStart);
    // The depth buffer ends exactly where the heap starts.
    GSHeap::Init(start);
    // The first allocation, however small, has to land on the start address itself; a different
    // address would mean that Init or Alloc moved it. The heap is cleared again before the next
    // row starts it elsewhere.
    GSHeap* first = GSHeap::Alloc(1);
    EXPECT_EQ(first->GetAddr(), r.heapStart);
    GSHeap::Clear();

    // The picture the chip shows has the mode's size.
    GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);
    platform::gs::Picture pic = platform::gs::TheGs().Display();
    EXPECT_EQ(pic.width, r.width);
    EXPECT_EQ(pic.height, r.height);
  }
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
}

// Covers the helpers that are plain functions of their arguments, so no display list or mode has
// to be set up. The value 16 is cast to a mode on purpose and must give the same figures as
// SM_640x448_RGB32_Z24.
TEST(GraphSetting, ScreenInfoAndDepthHelpers) {
  int w = 0, h = 0, c = 0, z = 0;
  GraphSetting::GetScreenInfo(static_cast<SCREENMODE>(16), &w, &h, &c, &z);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 448);
  EXPECT_EQ(c, 32);
  EXPECT_EQ(z, 24);
  // Each output pointer may be null on its own; here just the height is asked for.
  GraphSetting::GetScreenInfo(SM_512x224_RGB16_Z16, nullptr, &h, nullptr, nullptr);
  EXPECT_EQ(h, 224);

  // The pixel-format rule beyond the modes' depths.
  EXPECT_EQ(GraphSetting::FramePsm(24, 24), 0x01);
  // Formats depend on both depths together. Colour of 16 bits is 0x02 beside a 16-bit depth buffer
  // but 0x0A beside a deeper one, as the mode table shows for 24 bits and the next check for 32.
  EXPECT_EQ(GraphSetting::ZPsm(32, 32), 0x30);
  EXPECT_EQ(GraphSetting::FramePsm(16, 32), 0x0A);

  EXPECT_EQ(GraphSetting::GetAlignedByteDepth(32), 4);
  // A 24-bit pixel still occupies a whole 32-bit word, hence 4 bytes and not 3.
  EXPECT_EQ(GraphSetting::GetAlignedByteDepth(24), 4);
  EXPECT_EQ(GraphSetting::GetAlignedByteDepth(16), 2);

  // Expected exponents of the smallest power of two that holds the size: 257 no longer fits 256,
  // so it gives 9. Zero and sizes above 2048 give 0, the same answer as size 1, so a caller can't
  // tell them apart by the result.
  const struct { unsigned short size; unsigned char twth; } kTwth[] = {
      {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9},
      {1025, 11}, {2048, 11}, {2049, 0}, {65535, 0}};
  for (auto t : kTwth) EXPECT_EQ(GraphSetting::GetTWTH(t.size), t.twth) << t.size;

  // Bits a pixel takes in storage, by format: the 24-bit formats 0x01 and 0x31 count as 32, and a
  // format the function doesn't know gives 0.
  const struct { int psm, bits; } kDepth[] = {
      {0x00, 32}, {0x01, 32}, {0x30, 32}, {0x31, 32}, {0x02, 16}, {0x0A, 16}, {0x32, 16},
      {0x3A, 16}, {0x13, 8}, {0x1B, 8}, {0x14, 4}, {0x24, 4}, {0x2C, 4}, {0x03, 0}, {0xFF, 0}};
  for (auto d : kDepth) EXPECT_EQ(GraphSetting::GetGSDepth(d.psm), d.bits) << d.psm;
}

// Works on a local record, so the shared ones stay as they are. Page 0's drawing has to move from
// 0 to 70, where the depth buffer was, and the depth buffer moves up by one 70-page colour buffer
// to 140. Display environment 1 must follow to 70, since it shows what page 0 draws.
TEST(GraphSetting, PatchSeparatesCoincidingDrawBuffers) {
  GraphSetting::DBuff db;
  platform::gs::SetDefaultDoubleBuffer(&db, reg::PSMCT32, 640, 224, 2, reg::PSMZ24, 1);
  // A record whose pages both draw at page 0, depth at 70.
  db.draw1.frame1 = db.draw0.frame1;
  db.draw0.zbuf1 = reg::Zbuf(70, 1, 0);
  db.draw1.zbuf1 = reg::Zbuf(70, 1, 0);
  db.disp[1].dispfb = reg::DispFb(0, 10, 0, 0, 0);
  GraphSetting::sceGsPatchDBuff(&db);
  EXPECT_EQ(F(db.draw0.frame1, 0, 9), 70u);
  EXPECT_EQ(F(db.draw1.frame1, 0, 9), 0u);
  EXPECT_EQ(F(db.disp[1].dispfb, 0, 9), 70u);
  EXPECT_EQ(F(db.draw0.zbuf1, 0, 9), 140u);
  EXPECT_EQ(F(db.draw1.zbuf1, 0, 9), 140u);
  // Only the base page of the depth register moves; its format field keeps the value 1.
  EXPECT_EQ(F(db.draw0.zbuf1, 24, 4), 1u);
  // A second patch finds distinct buffers and changes nothing.
  GraphSetting::DBuff before = db;
  GraphSetting::sceGsPatchDBuff(&db);
  EXPECT_EQ(std::memcmp(&before, &db, sizeof db), 0);
}

// Changes are checked in both records, because a setter that missed one would show up only when
// that record is swapped in.
TEST(GraphSetting, ClearColourAndDisplayEnableTouchOnlyTheirBits) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  auto* db = GraphSetting::GetDB();
  auto* nc = GraphSetting::GetNcDB();
  // Alpha and Q sit above the 24 colour bits, so they are saved first and compared after the
  // change. Red is the lowest byte, which is why 0x12, 0x34, 0x56 reads back as 0x563412.
  const uint64_t q = db->clear1.rgbaq >> 24;
  GraphSetting::SetDBClearColor(0x12, 0x34, 0x56);
  for (auto* r : {db, nc}) {
    EXPECT_EQ(r->clear0.rgbaq & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(r->clear1.rgbaq & 0xFFFFFF, 0x563412u);
    EXPECT_EQ(r->clear1.rgbaq >> 24, q) << "alpha and Q untouched";
  }
  // The argument picks the display circuit: 1 stands for bit 1 of PMODE and 0 for bit 0. Turning 1
  // off clears mask 2, turning both on gives 3, and turning 0 off leaves 2.
  GraphSetting::GSDispOff(1);
  for (auto* r : {db, nc}) {
    for (auto& d : r->disp) EXPECT_EQ(d.pmode & 2, 0u);
  }
  GraphSetting::GSDispOn(1);
  GraphSetting::GSDispOn(0);
  for (auto* r : {db, nc}) {
    for (auto& d : r->disp) EXPECT_EQ(d.pmode & 3, 3u);
  }
  GraphSetting::GSDispOff(0);
  for (auto& d : db->disp) EXPECT_EQ(d.pmode & 3, 2u);

  // ClearFrameBuffer paints both buffers with the clear colour.
  GraphSetting::ClearFrameBuffer();
  // Showing each page in turn reaches both buffers, as the two display environments point at
  // different ones.
  GraphSetting::SwapDBuff(db, 0);
  platform::gs::Picture a = platform::gs::TheGs().Display();
  GraphSetting::SwapDBuff(db, 1);
  platform::gs::Picture b = platform::gs::TheGs().Display();
  for (const auto* pic : {&a, &b}) {
    // A fatal check, because the lines below index into the pixels. The size is four bytes for
    // each of the 640 x 224 pixels.
    ASSERT_EQ(pic->rgba.size(), 640u * 224 * 4);
    EXPECT_EQ(pic->rgba[0], 0x12);
    EXPECT_EQ(pic->rgba[1], 0x34);
    EXPECT_EQ(pic->rgba[2], 0x56);
  }
  // The clear colour lives in GraphSetting and not in lists, so the destructor of lists wouldn't
  // restore it.
  GraphSetting::SetDBClearColor(0, 0, 0);
}

// At 448 lines a swap feeds the same buffer to both display circuits, one set a line lower than
// the other, so each shown line is a mix of two neighbouring ones.
TEST(GraphSetting, HighResolutionSwapBlendsBothCircuitsOverOneBuffer) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
  auto* db = GraphSetting::GetDB();
  GraphSetting::SwapDBuff(db, 1);
  using platform::gs::TheGs;
  // The low two bits enable both circuits, and bit 5 takes the blend factor from the upper byte:
  // 0x7F of 0xFF, about half of each circuit.
  EXPECT_EQ(TheGs().ReadPrivileged(platform::gs::PMODE), 0x7F23u);
  EXPECT_EQ(TheGs().ReadPrivileged(platform::gs::DISPFB1), db->disp[1].dispfb);
  EXPECT_EQ(TheGs().ReadPrivileged(platform::gs::DISPFB2), db->disp[1].dispfb);
  const uint64_t d1 = TheGs().ReadPrivileged(platform::gs::DISPLAY1);
  const uint64_t d2 = TheGs().ReadPrivileged(platform::gs::DISPLAY2);
  EXPECT_EQ(F(d1, 0, 12), 636u);
  EXPECT_EQ(F(d1, 12, 11), 51u);
  EXPECT_EQ(F(d2, 12, 11), 50u);
  // Shifting by 23 drops the two position fields, so the circuits may differ in position and
  // nothing else.
  EXPECT_EQ(d1 >> 23, d2 >> 23) << "same magnification and size";
  // The swap packet points drawing at page 1's buffer and clears it.
  EXPECT_EQ(F(TheGs().ReadRegister(platform::gs::FRAME_1), 0, 9), 140u);
  EXPECT_EQ(F(TheGs().ReadRegister(platform::gs::ZBUF_1), 0, 9), 280u);
  // In this value the depth test is on with method 1, always pass, unlike the GEQUAL (2) that the
  // mode's draw0.test1 holds.
  EXPECT_EQ(TheGs().ReadRegister(platform::gs::TEST_1), 0x30003u);
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
}

// Reads the raw quadwords of each builder. The short packets share one shape: DMA tag, FLUSH,
// DIRECT, GIF tag, one register write and a closing FLUSH. The DMA tag counts the five quadwords
// after itself. In a register write the low half is the value and the high half the register
// number.
TEST(GraphSetting, ListPacketsAreDirectGsPackets) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  GraphSetting::FillScissorDL(1, 2, 300, 200);
  std::vector<Qword> q = lists.Frame();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(gfxtest::DmaId(q[0]), 1u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 5u);
  EXPECT_EQ(q[1].Word(0), 0x11000000u) << "FLUSH";
  // DIRECT stands in the last word of its quadword, so that its data starts on the next quadword
  // boundary.
  EXPECT_EQ(q[2].Word(3), 0x50000002u) << "DIRECT of the GIF tag and one register";
  EXPECT_EQ(q[3].lo & 0xFFFF, 0x8001u) << "NLOOP 1, EOP";
  EXPECT_EQ(q[4].hi, uint64_t{platform::gs::SCISSOR_1});
  EXPECT_EQ(q[4].lo, 1u | (300u << 16) | (uint64_t{2} << 32) | (uint64_t{200} << 48));
  EXPECT_EQ(q[5].Word(0), 0x11000000u) << "FLUSH after the GS data";

  // Opening starts a new frame, so the indices below count from this packet's own DMA tag.
  lists.dl().Open();
  GraphSetting::FillFrameBufferDL(70, 10, 0, 0xFFFF);
  q = lists.Frame();
  ASSERT_EQ(q.size(), 6u);
  EXPECT_EQ(q[4].hi, uint64_t{platform::gs::FRAME_1});
  EXPECT_EQ(q[4].lo, 70u | (10u << 16) | (uint64_t{0xFFFF} << 32));

  // The clear covers x from (2048 - 320) x 16 to (2048 - 320 + 640) x 16.
  lists.dl().Open();
  GraphSetting::FillClearFrameBufferDL(0, 0, 639, 223, 1, 2, 3, false);
  q = lists.Frame();
  // Three quadwords of DMA tag and VIF codes, a GIF tag with five register writes, a second GIF
  // tag, then eight quadwords of vertices: two sprites, two corners each, a colour and a position
  // per corner.
  ASSERT_EQ(q.size(), 3u + 6 + 1 + 8);
  EXPECT_EQ(q[3].lo & 0xFFFF, 5u) << "first tag: five A+D writes, no EOP";
  EXPECT_EQ(q[4].lo & (uint64_t{1} << 32), uint64_t{1} << 32) << "ZMSK without clearZ";
  const Qword tag2 = q[9];
  EXPECT_EQ(tag2.lo & 0xFFFF, 0x8004u);
  EXPECT_EQ((tag2.lo >> 46) & 1, 1u) << "PRE";
  EXPECT_EQ((tag2.lo >> 47) & 0x7FF, 0x146u);
  // Registers are listed from the lowest digit up: 1 is the colour and 5 the position, so even
  // indices from q[10] hold colours and odd ones positions.
  EXPECT_EQ(tag2.hi, 0x51u);
  EXPECT_EQ(q[11].lo & 0xFFFF, (2048u - 320) * 16);
  EXPECT_EQ((q[11].lo >> 32) & 0xFFFF, (2048u - 112) * 16);
  // Positions are in sixteenths of a pixel. The right edge of a sprite isn't drawn, so the
  // inclusive x1 of 639 has to become 640 here.
  EXPECT_EQ(q[13].lo & 0xFFFF, (2048u - 320 + 640) * 16);
  EXPECT_EQ((q[13].lo >> 32) & 0xFFFF, (2048u - 112 + 224) * 16);
  EXPECT_EQ(q[10].hi >> 32, 0x80u) << "first sprite opaque";
  EXPECT_EQ(q[14].hi >> 32, 0u) << "second sprite writes alpha 0";

  lists.dl().Open();
  GraphSetting::ClearZBuffer();
  q = lists.Frame();
  ASSERT_EQ(q.size(), 9u);
  // Read as a TEST value, this makes the alpha test fail for every pixel, with depth as the one
  // thing still written on failure, so colours survive the clear.
  EXPECT_EQ(q[5].lo, 0x32001u);
  // Here y sits at bit 16, as the register itself holds it, and not at bit 32 as in the packed
  // vertices above.
  EXPECT_EQ(q[7].lo, (uint64_t{(2048u - 112) * 16} << 16) | ((2048u - 320) * 16));
  EXPECT_EQ(q[8].lo, (uint64_t{(2048u + 112) * 16} << 16) | ((2048u + 320) * 16));
}

// Runs the packet instead of reading it. Page 0 is swapped in first so the target is known, and
// the list must be closed before it is sent. The colour of 0 expected around the rectangle relies
// on a black clear colour.
TEST(GraphSetting, ClearPacketPaintsTheRectangleOnTheChip) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);
  GraphSetting::FillClearFrameBufferDL(10, 20, 19, 29, 200, 100, 50, true);
  lists.dl().Close();
  lists.dl().SendToVU();
  ASSERT_TRUE(platform::gs::TheDma().LastResult().ok()) << platform::gs::TheDma().LastResult().message;
  // Drawing went to page 0's buffer, which display environment 1 shows.
  platform::gs::PutDisplayEnv(GraphSetting::GetDB()->disp[1]);
  platform::gs::Picture pic = platform::gs::TheGs().Display();
  // Four bytes per pixel in rows of 640: (10, 20) starts at byte (20 x 640 + 10) x 4 = 51240.
  auto px = [&](int x, int y) { return &pic.rgba[(static_cast<std::size_t>(y) * 640 + x) * 4]; };
  EXPECT_EQ(px(10, 20)[0], 200);
  EXPECT_EQ(px(19, 29)[1], 100);
  EXPECT_EQ(px(19, 29)[2], 50);
  EXPECT_EQ(px(20, 29)[0], 0) << "x1 is inclusive, x1 + 1 is not drawn";
  EXPECT_EQ(px(10, 30)[0], 0);
  EXPECT_EQ(px(9, 20)[0], 0);
}

}  // namespace
