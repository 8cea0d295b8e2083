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
    // Off by default. On, only large chains would take it (a stage's
    // frame, not a movie's picture or a clear), its sends return before
    // the chip's side ends, and in the fishing scene it takes a tenth to a
    // half off the game's thread a picture; but in the main job the
    // present reads the chip right after every frame's send, so nothing
    // overlaps and the pipe's wakes and drains made it slower in wall time
    // (1 to 14 % as measured) and up to a megabyte larger, and the scene's
    // wall is bound by the chip's side either way. A benchmark or test
    // turns it on.
    d.SetPortPipe(false);
    return d;
  }();
  return dma;
}

Gs& SettledGs() {
  TheDma().Settle();
  return TheGs();
}

}  // namespace platform::gs
