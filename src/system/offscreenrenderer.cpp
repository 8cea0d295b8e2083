/*
 * Queues the frame-buffer switch that goes round a camera's drawing, and the optional clear. The
 * pre half chooses the target and clears it; the post half goes back to the page being drawn and
 * drops cached texels. Both halves test m_bEnableChangeFB, so it must hold the same value for the
 * pair: turned off in between, the list would go on drawing into the off-screen buffer.
 */
#include "offscreenrenderer.h"

#include "displaylist.h"
#include "dlptr.h"
#include "framestate.h"
#include "graphsetting.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

void OffScreenRenderer::FillDrawnPageDL() {
  // The page this frame's list draws into, as its display environment
  // shows it.
  const uint64_t dispfb = GraphSetting::GetDB()->disp[(GetCurrentPage() & 1) ^ 1].dispfb;
  GraphSetting::FillFrameBufferDL(static_cast<unsigned short>(gs::field::dispfb::FBP.Get(dispfb)),
                                  static_cast<unsigned short>(gs::field::dispfb::FBW.Get(dispfb)),
                                  static_cast<unsigned short>(gs::field::dispfb::PSM.Get(dispfb)), 0);
}

void OffScreenRenderer::FillPreDisplayList() {
  if (!m_bEnableChangeFB) {
    FillDrawnPageDL();
  } else {
    // The word address becomes a count of 2048-word pages and the width a count of 64-pixel units,
    // rounded up: 640 gives 10, 650 gives 11.
    GraphSetting::FillFrameBufferDL(static_cast<unsigned short>(m_nFBAddress / 2048),
                                    static_cast<unsigned short>((m_nFBWidth + 63) / 64),
                                    m_nFBPsm, 0);
  }
  if (m_bEnableClear) {
    // The clear covers the screen, cut to an off-screen buffer's width: a
    // wider clear would wrap into the video memory beside the buffer.
    int width = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
    if (m_bEnableChangeFB && m_nFBWidth < width) width = m_nFBWidth;
    // The corners are inclusive, so a clear 640 wide ends at 639.
    GraphSetting::FillClearFrameBufferDL(0, 0, width - 1,
                                         systemMetrics.m_nMetrics[SystemMetrics::kHeight] - 1,
                                         m_nClearColorR, m_nClearColorG, m_nClearColorB,
                                         m_bEnableClearZBuffer != 0);
  }
}

void OffScreenRenderer::FillPostDisplayList() {
  if (!m_bEnableChangeFB) return;
  FillDrawnPageDL();
  alignas(16) uint32_t packet[16];
  DLPtr p(packet, sizeof packet);
  p.OpenDmaTag(reg::kCnt);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(gs::TEXFLUSH, 0);
  p.CloseDirectGsPacket();
  GetDL()->Append(packet, p.Size());
}
