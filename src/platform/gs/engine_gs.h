#pragma once
// The graphics-library calls the engine makes on the console, as a thin layer
// over the chip stand-in (gs.h) and the packet front end: resetting the chip,
// the default double-buffer records, putting display and drawing
// environments, swapping the double buffer, waiting for a blank, the path
// sync query, and sending DMA chains. The records hold plain register values
// (uint64_t), so the engine reads and patches their fields exactly as it
// would on the console.
//
// Default buffer layout (SetDefaultDoubleBuffer): buffer A at page 0, buffer
// B right after it, the depth buffer right after B; each buffer takes
// ceil(width / 64) x ceil(height / page height) pages of 2048 words, a page
// being 64 x 32 pixels for 32-bit and 64 x 64 for 16-bit formats. Drawing
// environment 0 draws A and environment 1 draws B; display environment i
// shows the buffer that drawing environment i ^ 1 draws, so SwapDoubleBuffer
// (id) shows one buffer and prepares the other for drawing.
#include <cstdint>

namespace platform::gs {

struct DisplayEnv {
  uint64_t pmode = 0;
  uint64_t smode2 = 0;
  uint64_t dispfb = 0;
  uint64_t display = 0;
  uint64_t bgcolor = 0;
};

struct DrawEnv {
  uint64_t frame1 = 0;
  uint64_t zbuf1 = 0;
  uint64_t xyoffset1 = 0;
  uint64_t scissor1 = 0;
  uint64_t prmodecont = 0;
  uint64_t colclamp = 0;
  uint64_t dthe = 0;
  uint64_t test1 = 0;
};

// The sprite that clears a buffer when its drawing environment is put: TEST,
// PRIM, RGBAQ, two corners, and the TEST of the environment restored.
struct ClearRecord {
  uint64_t testa = 0;
  uint64_t prim = 0;
  uint64_t rgbaq = 0;
  uint64_t xyz2a = 0;
  uint64_t xyz2b = 0;
  uint64_t testb = 0;
};

struct DoubleBuffer {
  DisplayEnv disp[2];
  DrawEnv draw0;
  ClearRecord clear0;
  DrawEnv draw1;
  ClearRecord clear1;
  bool clearEnabled = false;

  DrawEnv& Draw(int page) { return (page & 1) ? draw1 : draw0; }
  const DrawEnv& Draw(int page) const { return (page & 1) ? draw1 : draw0; }
  ClearRecord& Clear(int page) { return (page & 1) ? clear1 : clear0; }
  const ClearRecord& Clear(int page) const { return (page & 1) ? clear1 : clear0; }
};

// Pages (of 2048 words) a width x height buffer of psm takes.
int BufferPages(int psm, int width, int height);

// Chip reset: clears local memory and registers, then programs the video
// mode. interlace 1 = interlaced; fieldMode 0 = field (every line of a full
// height buffer), 1 = frame.
void ResetGraph(int mode, int interlace, int videoMode, int fieldMode);
// The interlace and field settings that default display environments take
// (ResetGraph records them).
void SetVideoMode(int interlace, int fieldMode);
// Resets the packet paths (VIF1, GIF) of the front end.
void ResetPath();

void SetDefaultDisplayEnv(DisplayEnv* env, int psm, int width, int height, int dx, int dy);
void SetDefaultDrawEnv(DrawEnv* env, int psm, int width, int height, int ztest, int zpsm);
void SetDefaultDoubleBuffer(DoubleBuffer* db, int psm, int width, int height, int ztest, int zpsm,
                            int clear);
// Drawing offset so that (cx, cy) is the centre of the environment's
// buffer; half adds half a line downward (odd fields of frame mode).
void SetHalfOffset(DrawEnv* env, int cx, int cy, int half);

// Puts an environment to the chip: the display registers of read circuit 2,
// or the drawing registers (followed by the clear sprite when given).
void PutDisplayEnv(const DisplayEnv& env);
void PutDrawEnv(const DrawEnv& env, const ClearRecord* clear);
// Shows display environment (id & 1) and puts drawing environment (id & 1),
// with its clear when the record was built with clearing.
void SwapDoubleBuffer(DoubleBuffer* db, int id);

// Sends a DMA chain starting at arena address addr on a channel: 1 (VIF1,
// tag transfer on) or 2 (GIF). It runs to its end before the call returns.
// A broken chain stops that transfer with an error (logged once per frame);
// the result tells whether it ran through.
bool SendDmaChain(int channel, uint32_t addr);

// Privileged register access (offsets as in gs.h PrivReg).
void WritePrivileged(uint32_t reg, uint64_t value);
uint64_t ReadPrivileged(uint32_t reg);

// Waits one vertical blank of the virtual clock (platform::Clock::SyncV),
// then calls the hook that whoever shows pictures installs (to present the
// displayed picture after drawing).
using VSyncHook = void (*)();
VSyncHook SetVSyncHook(VSyncHook hook);
void SyncV();
uint64_t VSyncCount();
// Calls that hook without waiting a blank: a movie presents each shown
// field pair once, on the blank that completes it.
void PresentNow();

// The path-sync query: the front end runs every chain to its end when it is
// sent, so the paths are always idle and this returns 0.
int SyncPath(int mode, int timeout);

}  // namespace platform::gs
