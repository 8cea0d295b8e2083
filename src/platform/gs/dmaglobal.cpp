// The program's DMA controller sits in front of the program's GS. Kept apart
// from dma.cpp so that users of Dma alone (tests, tools) link without the
// chip.
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshprograms.h"

namespace platform::gs {

Dma& TheDma() {
  // The program's front end runs the mesh programs the program packets
  // upload, so they are registered before its first send.
  static const bool programs = (RegisterMeshPrograms(), true);
  (void)programs;
  static Dma dma(TheGs());
  return dma;
}

}  // namespace platform::gs
