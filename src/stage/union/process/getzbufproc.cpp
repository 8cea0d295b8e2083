#include "stage/union/process/getzbufproc.h"

#include "graphsetting.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gsmem.h"
#include "platform/gs/storeimage.h"

namespace gs = platform::gs;

int GetZbufProc::m_ZBufReadFlag = 0;
int GetZbufProc::m_nGSAddress = 0;

namespace {
// The transfer bytes a pixel of the last read-back; 0 before any.
uint32_t s_nBytesPerPixel = 0;
}  // namespace

uint32_t* GetZbufProc::ZbufData() {
  static uint32_t* data =
      static_cast<uint32_t*>(platform::Arena::Reserve("zbufData", kBlock * kBlock * sizeof(uint32_t), 64));
  return data;
}

void GetZbufProc::ZbufCapture() {
  if (m_ZBufReadFlag == 0) return;
  const auto psm = static_cast<uint32_t>(systemMetrics.m_nMetrics[SystemMetrics::kZPsm]);
  gs::StoreImage si;
  gs::SetDefStoreImage(&si, static_cast<uint32_t>(m_nGSAddress), 1, psm, 0, 0, kBlock, kBlock);
  const gs::PsmInfo* info = gs::FindPsm(psm);
  s_nBytesPerPixel = info != nullptr ? info->hostBits / 8u : 0u;
  if (gs::ExecStoreImage(si, platform::Arena::Addr32(ZbufData())) == 0) s_nBytesPerPixel = 0;
  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::TheDma().SetTagTransfer(gs::Dma::kVif1, true);
}

uint32_t GetZbufProc::ZbufDepth(unsigned x, unsigned y) {
  if (x >= kBlock || y >= kBlock || s_nBytesPerPixel == 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(ZbufData());
  const uint32_t at = (y * kBlock + x) * s_nBytesPerPixel;
  uint32_t v = 0;
  for (uint32_t i = 0; i < s_nBytesPerPixel; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

void ZCapture() { GetZbufProc::ZbufCapture(); }
