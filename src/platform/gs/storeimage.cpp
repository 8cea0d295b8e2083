/*
 * Turns a rectangle and pixel format into packed transfer registers plus a quadword count, then
 * replays them on the chip and pulls the pixels out through VIF1. The count links the two steps:
 * zero, from an empty rectangle or unlisted format, ends the execution before the chip is touched.
 */
#include "platform/gs/storeimage.h"

#include "platform/gs/dma.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"

namespace platform::gs {

namespace {

// Bits a pixel takes in host memory.
uint32_t HostBits(uint32_t psm) {
  switch (psm) {
    case reg::PSMCT32: case reg::PSMZ32: return 32;
    case reg::PSMCT24: case reg::PSMZ24: return 24;
    case reg::PSMCT16: case reg::PSMCT16S: case reg::PSMZ16: case reg::PSMZ16S: return 16;
    case reg::PSMT8: case reg::PSMT8H: return 8;
    case reg::PSMT4: case reg::PSMT4HL: case reg::PSMT4HH: return 4;
    default: return 0;
  }
}

}  // namespace

void SetDefStoreImage(StoreImage* si, uint32_t sbp, uint32_t sbw, uint32_t spsm, uint32_t x,
                      uint32_t y, uint32_t w, uint32_t h) {
  si->bitbltbuf = reg::BitBltBuf(sbp, sbw, spsm, 0, 0, 0);
  si->trxpos = reg::TrxPos(x, y, 0, 0);
  si->trxreg = reg::TrxReg(w, h);
  const uint64_t bits = uint64_t{HostBits(spsm)} * field::trxreg::RRW.Get(si->trxreg) *
                        field::trxreg::RRH.Get(si->trxreg);
  // Rounds up to whole quadwords: 3 x 3 pixels of PSMCT24 are 216 bits, so 2.
  si->qwc = static_cast<uint32_t>((bits + 127) / 128);
}

uint32_t ExecStoreImage(const StoreImage& si, uint32_t addr) {
  Dma& dma = TheDma();
  dma.SetTagTransfer(Dma::kVif1, false);
  // Tag transfer is already off here, even when nothing is read.
  if (si.qwc == 0) return 0;
  Gs& chip = SettledGs();
  chip.WriteRegister(BITBLTBUF, si.bitbltbuf);
  chip.WriteRegister(TRXPOS, si.trxpos);
  chip.WriteRegister(TRXREG, si.trxreg);
  // Written last, because this write starts the transfer with the registers above.
  chip.WriteRegister(TRXDIR, 1);
  uint32_t received = 0;
  dma.ReceiveImage(addr, si.qwc, &received);
  // Whatever the destination did not take is drained, so the chip's
  // transfer is closed for the next one.
  uint64_t sink[32];
  while (chip.ReadImageData(sink, 32) != 0) {
  }
  return received;
}

}  // namespace platform::gs
