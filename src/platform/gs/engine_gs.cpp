/*
 * Builds the register values of display and drawing environments, and counts vertical blanks.
 * SetVideoMode stores the interlace and field settings, which SetDefaultDisplayEnv reads, so the
 * mode must be set before the records are built. SetDefaultDoubleBuffer fills both pairs of
 * environments and their clear sprites; SwapDoubleBuffer later puts one pair to the chip. SyncV
 * and PresentNow share one hook, kept with the video settings.
 */
#include "platform/gs/engine_gs.h"

#include "platform/clock.h"
#include "platform/gs/engine_gsreg.h"

namespace platform::gs {
namespace {

struct VideoState {
  int interlace = 1;
  int fieldMode = 0;
  VSyncHook hook = nullptr;
  uint64_t vsyncs = 0;
};

VideoState& Video() {
  static VideoState v;
  return v;
}

// Page geometry of a pixel format: width and height of one 2048-word page.
void PageSize(int psm, int* pw, int* ph) {
  switch (psm) {
    case reg::PSMCT16: case reg::PSMCT16S: case reg::PSMZ16: case reg::PSMZ16S:
      *pw = 64; *ph = 64; return;
    case reg::PSMT8: *pw = 128; *ph = 64; return;
    case reg::PSMT4: *pw = 128; *ph = 128; return;
    // Formats held in part of a 32-bit pixel, such as PSMT8H, also use the 64 x 32 page, and so
    // does an unknown psm.
    default: *pw = 64; *ph = 32; return;
  }
}

}  // namespace

void SetVideoMode(int interlace, int fieldMode) {
  Video().interlace = interlace & 1;
  Video().fieldMode = fieldMode & 1;
}

int BufferPages(int psm, int width, int height) {
  int pw = 0, ph = 0;
  PageSize(psm, &pw, &ph);
  if (width <= 0 || height <= 0) return 0;
  // Both divisions round up, since a partly used page is taken whole: 640 x 448 in PSMCT32 gives
  // 10 * 14 = 140 pages.
  return ((width + pw - 1) / pw) * ((height + ph - 1) / ph);
}

void SetDefaultDisplayEnv(DisplayEnv* env, int psm, int width, int height, int dx, int dy) {
  if (width <= 0) width = 640;
  if (height <= 0) height = 448;
  // The display clock runs at 2560 pulses per line: a 640-pixel picture is
  // magnified 4 times, a 512-pixel one 5 times.
  int magh = 2560 / width - 1;
  // A width above 2560 divides to 0 and would give -1.
  if (magh < 0) magh = 0;
  if (magh > 15) magh = 15;
  const VideoState& v = Video();
  // Only read circuit 2 is enabled, matching PutDisplayEnv, which writes DISPFB2 and DISPLAY2.
  env->pmode = reg::Pmode(0, 1, 1, 1, 0, 0, 0xFF);
  env->smode2 = reg::Smode2(v.interlace, v.fieldMode, 0);
  env->dispfb = reg::DispFb(0, (width + 63) / 64, psm, 0, 0);
  // Interlaced frame mode shows every buffer line in both fields: a line
  // spans two rasters.
  const int rasters = (v.interlace && v.fieldMode) ? height * 2 : height;
  // The extents are stored minus one. Width 640 gives magh 3 and 640 * 4 - 1 = 2559; height 448
  // gives 447, or 895 in interlaced frame mode.
  env->display = reg::Display(636 + dx, 50 + dy, magh, 0, width * (magh + 1) - 1, rasters - 1);
  env->bgcolor = 0;
}

void SetDefaultDrawEnv(DrawEnv* env, int psm, int width, int height, int ztest, int zpsm) {
  env->frame1 = reg::Frame(0, (width + 63) / 64, psm, 0);
  env->zbuf1 = reg::Zbuf(0, zpsm & 0xF, 0);
  // The buffer is centred on (2048, 2048) in primitive coordinates, with 4 fraction bits: width
  // 640 gives (2048 - 320) << 4 = 27648.
  env->xyoffset1 = reg::XyOffset(static_cast<uint64_t>(2048 - width / 2) << 4,
                                 static_cast<uint64_t>(2048 - height / 2) << 4);
  // Scissor bounds are inclusive, hence the minus one; SetHalfOffset adds it back to recover the
  // size.
  env->scissor1 = reg::Scissor(0, width - 1, 0, height - 1);
  env->prmodecont = 1;
  env->colclamp = 1;
  env->dthe = 0;
  env->test1 = reg::Test(0, 0, 0, 0, 0, 0, 1, ztest & 3);
}

void SetDefaultDoubleBuffer(DoubleBuffer* db, int psm, int width, int height, int ztest, int zpsm,
                            int clear) {
  const int pages = BufferPages(psm, width, height);
  const uint64_t fbw = (width + 63) / 64;
  SetDefaultDisplayEnv(&db->disp[0], psm, width, height, 0, 0);
  SetDefaultDisplayEnv(&db->disp[1], psm, width, height, 0, 0);
  db->disp[0].dispfb = reg::DispFb(pages, fbw, psm, 0, 0);
  db->disp[1].dispfb = reg::DispFb(0, fbw, psm, 0, 0);

  SetDefaultDrawEnv(&db->draw0, psm, width, height, ztest, zpsm);
  SetDefaultDrawEnv(&db->draw1, psm, width, height, ztest, zpsm);
  db->draw0.frame1 = reg::Frame(0, fbw, psm, 0);
  db->draw1.frame1 = reg::Frame(pages, fbw, psm, 0);
  // Both environments share one depth buffer, placed after the two colour buffers: page 280 when
  // each takes 140.
  db->draw0.zbuf1 = reg::Zbuf(2 * pages, zpsm & 0xF, 0);
  db->draw1.zbuf1 = reg::Zbuf(2 * pages, zpsm & 0xF, 0);

  const uint64_t x0 = static_cast<uint64_t>(2048 - width / 2) << 4;
  const uint64_t y0 = static_cast<uint64_t>(2048 - height / 2) << 4;
  const uint64_t x1 = static_cast<uint64_t>(2048 - width / 2 + width) << 4;
  const uint64_t y1 = static_cast<uint64_t>(2048 - height / 2 + height) << 4;
  for (int page = 0; page < 2; ++page) {
    ClearRecord& c = db->Clear(page);
    c.testa = reg::Test(0, 0, 0, 0, 0, 0, 1, 1);  // depth test ALWAYS: the depth is written
    c.prim = reg::Prim(6);
    // 0x3F800000 is the bit pattern of 1.0f, for Q.
    c.rgbaq = reg::Rgbaq(0, 0, 0, 0x80, 0x3F800000u);
    c.xyz2a = reg::Xyz(x0, y0, 0);
    c.xyz2b = reg::Xyz(x1, y1, 0);
    // Copied from the environment, so the drawing environments must be filled before this loop. A
    // later change to test1 has to be made here too, or the clear puts the old value back.
    c.testb = db->Draw(page).test1;
  }
  db->clearEnabled = clear != 0;
}

void SetHalfOffset(DrawEnv* env, int cx, int cy, int half) {
  // The size comes from the scissor's last column and row, so this holds only while the scissor
  // starts at 0 and spans the buffer.
  const int width = static_cast<int>(field::scissor::SCAX1.Get(env->scissor1)) + 1;
  const int height = static_cast<int>(field::scissor::SCAY1.Get(env->scissor1)) + 1;
  const uint64_t ofx = static_cast<uint64_t>(cx - width / 2) << 4;
  // Offsets have 4 fraction bits, so 8 is half a line.
  const uint64_t ofy = (static_cast<uint64_t>(cy - height / 2) << 4) + (half ? 8 : 0);
  env->xyoffset1 = reg::XyOffset(ofx, ofy);
}

void SwapDoubleBuffer(DoubleBuffer* db, int id) {
  PutDisplayEnv(db->disp[id & 1]);
  PutDrawEnv(db->Draw(id), db->clearEnabled ? &db->Clear(id) : nullptr);
}

VSyncHook SetVSyncHook(VSyncHook hook) {
  VSyncHook old = Video().hook;
  Video().hook = hook;
  return old;
}

void SyncV() {
  // Counted before the hook runs, so a hook that reads VSyncCount sees the blank it is called for.
  ++Video().vsyncs;
  platform::Clock::SyncV();
  if (Video().hook != nullptr) Video().hook();
}

uint64_t VSyncCount() { return Video().vsyncs; }

void PresentNow() {
  // Neither the clock nor the blank count moves here.
  if (Video().hook != nullptr) Video().hook();
}

int SyncPath(int, int) { return 0; }

}  // namespace platform::gs
