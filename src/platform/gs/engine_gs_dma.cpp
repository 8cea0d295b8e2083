// The calls of engine_gs.h that reach the packet front end.
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"

namespace platform::gs {

void ResetPath() { TheDma().Reset(); }

bool SendDmaChain(int channel, uint32_t addr) { return TheDma().SendChain(channel, addr).ok(); }

}  // namespace platform::gs
