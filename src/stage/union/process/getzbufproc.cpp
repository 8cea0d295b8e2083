#include "stage/union/process/getzbufproc.h"

#include <algorithm>
#include <cmath>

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

GetZbufProc::GetZbufProc()
    : m_nScreenW(static_cast<unsigned>(systemMetrics.m_nMetrics[SystemMetrics::kWidth])),
      m_nScreenH(static_cast<unsigned>(systemMetrics.m_nMetrics[SystemMetrics::kHeight])) {}

bool GetZbufProc::ZCheck(const POINT3D* pPoint) {
  const float fx = pPoint->x * static_cast<float>(m_nScreenW) / 640.0f;
  const float fy = pPoint->y * static_cast<float>(m_nScreenH) / 448.0f;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return true;
  const unsigned px = fx > 0.0f ? static_cast<unsigned>(std::min(fx, 65535.0f)) : 0u;
  const unsigned py = fy > 0.0f ? static_cast<unsigned>(std::min(fy, 65535.0f)) : 0u;
  // x = W is already past the last column: its block would leave the buffer.
  if (px >= m_nScreenW || py >= m_nScreenH) return true;
  const uint32_t depth = ZbufDepth(m_zx % kBlock, m_zy % kBlock);
  m_zx = px;
  m_zy = py;
  return (depth & 0x00FFFFFFu) == 0;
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
