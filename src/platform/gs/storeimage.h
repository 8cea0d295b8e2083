#pragma once
// Reading a rectangle of GS local memory back into main memory, as the
// graphics library's store-image pair does on the console: a set-up that
// records the source buffer and rectangle, and an execution that starts the
// local-to-host transfer on the chip and receives its data through the VIF1
// channel in the GS-to-memory direction.
//
// Like the console's call, the execution reprograms the VIF1 channel: it
// leaves tag transfer off, and the caller turns it on again before the next
// display list is sent (the engine does so after every read-back).
#include <cstdint>

namespace platform::gs {

struct StoreImage {
  uint64_t bitbltbuf = 0;  // source base (blocks), width (64 pixels), PSM
  uint64_t trxpos = 0;     // source corner
  uint64_t trxreg = 0;     // width and height in pixels
  uint32_t qwc = 0;        // quadwords the rectangle takes in memory
};

// sbp: base in blocks of 64 words; sbw: width in units of 64 pixels.
void SetDefStoreImage(StoreImage* si, uint32_t sbp, uint32_t sbw, uint32_t spsm, uint32_t x,
                      uint32_t y, uint32_t w, uint32_t h);
// Reads the rectangle into the arena address addr (qwc quadwords are
// written; the last one is zero-padded). Returns the quadwords received, 0
// for an empty rectangle, an unknown pixel format or a bad destination
// (the front end logs the fault).
uint32_t ExecStoreImage(const StoreImage& si, uint32_t addr);

}  // namespace platform::gs
