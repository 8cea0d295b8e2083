// The calls of engine_gs.h that reach the chip.
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"

namespace platform::gs {

void ResetGraph(int mode, int interlace, int videoMode, int fieldMode) {
  (void)videoMode;  // NTSC is the only mode the engine asks for.
  Gs& gs = SettledGs();
  if (mode == 0) gs.Reset();
  SetVideoMode(interlace, fieldMode);
  gs.WritePrivileged(SMODE2, reg::Smode2(interlace, fieldMode, 0));
}

// The environments need nothing back from the chip: their writes go in
// order behind a send still on its way to it (TheDma's), not after a wait.

void PutDisplayEnv(const DisplayEnv& env) {
  Dma& gs = TheDma();
  gs.WritePrivileged(PMODE, env.pmode);
  gs.WritePrivileged(SMODE2, env.smode2);
  gs.WritePrivileged(DISPFB2, env.dispfb);
  gs.WritePrivileged(DISPLAY2, env.display);
  gs.WritePrivileged(BGCOLOR, env.bgcolor);
}

void PutDrawEnv(const DrawEnv& env, const ClearRecord* clear) {
  Dma& gs = TheDma();
  gs.WriteRegister(FRAME_1, env.frame1);
  gs.WriteRegister(ZBUF_1, env.zbuf1);
  gs.WriteRegister(XYOFFSET_1, env.xyoffset1);
  gs.WriteRegister(SCISSOR_1, env.scissor1);
  gs.WriteRegister(PRMODECONT, env.prmodecont);
  gs.WriteRegister(COLCLAMP, env.colclamp);
  gs.WriteRegister(DTHE, env.dthe);
  gs.WriteRegister(TEST_1, env.test1);
  if (clear != nullptr) {
    gs.WriteRegister(TEST_1, clear->testa);
    gs.WriteRegister(PRIM, clear->prim);
    gs.WriteRegister(RGBAQ, clear->rgbaq);
    gs.WriteRegister(XYZ2, clear->xyz2a);
    gs.WriteRegister(XYZ2, clear->xyz2b);
    gs.WriteRegister(TEST_1, clear->testb);
  }
}

void WritePrivileged(uint32_t r, uint64_t value) { TheDma().WritePrivileged(r, value); }
uint64_t ReadPrivileged(uint32_t r) { return SettledGs().ReadPrivileged(r); }

}  // namespace platform::gs
