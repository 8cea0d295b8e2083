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
  static Dma& dma = []() -> Dma& {
    static Dma d(TheGs());
    // The chip's side of a chain on a thread of its own only when it
    // draws on threads: on one, the walk writes to it directly.
    d.SetPipeWhen([](const GsPort& port) { return &port == &TheGs() && TheGs().Threads() > 1; });
    // Off by default: measured quiet, it takes a third off the game's
    // thread in the fishing scene but not its wall time (the drawing
    // threads' waits bound that), and the main job on all cores was about a
    // tenth slower in wall time and 1.5 MB larger with it (each small chain
    // pays for a wake and a drain). A benchmark or test turns it on.
    d.SetPortPipe(false);
    return d;
  }();
  return dma;
}

}  // namespace platform::gs
