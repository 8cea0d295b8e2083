// The program's DMA controller sits in front of the program's GS. Kept apart
// from dma.cpp so that users of Dma alone (tests, tools) link without the
// chip.
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"

namespace platform::gs {

Dma& TheDma() {
  static Dma dma(TheGs());
  return dma;
}

}  // namespace platform::gs
