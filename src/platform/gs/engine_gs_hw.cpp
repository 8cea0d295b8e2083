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

// The environments need nothing back from the chip: their writes go
// through the program's DMA, in order behind a send still on its way to the
// chip rather than after a wait for it.
void PutDisplayEnv(const DisplayEnv& env) {
  Dma& dma = TheDma();
  dma.WritePrivileged(PMODE, env.pmode);
  dma.WritePrivileged(SMODE2, env.smode2);
  dma.WritePrivileged(DISPFB2, env.dispfb);
  dma.WritePrivileged(DISPLAY2, env.display);
  dma.WritePrivileged(BGCOLOR, env.bgcolor);
}

void PutDrawEnv(const DrawEnv& env, const ClearRecord* clear) {
  Dma& dma = TheDma();
  dma.WriteRegister(FRAME_1, env.frame1);
  dma.WriteRegister(ZBUF_1, env.zbuf1);
  dma.WriteRegister(XYOFFSET_1, env.xyoffset1);
  dma.WriteRegister(SCISSOR_1, env.scissor1);
  dma.WriteRegister(PRMODECONT, env.prmodecont);
  dma.WriteRegister(COLCLAMP, env.colclamp);
  dma.WriteRegister(DTHE, env.dthe);
  dma.WriteRegister(TEST_1, env.test1);
  if (clear != nullptr) {
    dma.WriteRegister(TEST_1, clear->testa);
    dma.WriteRegister(PRIM, clear->prim);
    dma.WriteRegister(RGBAQ, clear->rgbaq);
    dma.WriteRegister(XYZ2, clear->xyz2a);
    dma.WriteRegister(XYZ2, clear->xyz2b);
    dma.WriteRegister(TEST_1, clear->testb);
  }
}

void WritePrivileged(uint32_t r, uint64_t value) { TheDma().WritePrivileged(r, value); }
uint64_t ReadPrivileged(uint32_t r) { return SettledGs().ReadPrivileged(r); }

}  // namespace platform::gs
