/*
 * Builds in the scratchpad a packet that blends one flat-coloured rectangle over the picture by
 * the given alpha, then copies it to the display list. When the packet overflows its page or the
 * list lacks room, lpDl comes back unchanged, so the caller can continue from the returned pointer
 * in either case.
 */
#include "monofade.h"

#include "dlptr.h"
#include "graphsetting.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

MonoFade::MonoFade(int x, int y, unsigned short nWidth, unsigned short nHeight)
    : Fade(x, y, nWidth, nHeight) {
  m_color = COLOR(0, 0, 0, 0);
}

unsigned int* MonoFade::FillDisplayList(unsigned int* lpDl, unsigned char alpha) {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  const gs::DrawEnv& draw0 = GraphSetting::GetDB()->draw0;
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(gs::ZBUF_1,
          reg::Zbuf(gs::field::zbuf::ZBP.Get(draw0.zbuf1), gs::field::zbuf::PSM.Get(draw0.zbuf1), 1));
  p.AddAD(gs::TEST_1, 0x30000);
  // (source - destination) x alpha / 128 + destination.
  p.AddAD(gs::ALPHA_1, reg::Alpha(0, 1, 2, 1, alpha));
  p.CloseGifTag(false);
  p.OpenGifTag(2, reg::kPacked, 1, 0x146, reg::kGifRgbaq | (reg::kGifXyz2 << 4));
  // Corners are in sixteenths of a pixel: a width of 640 adds 10240. The sums are made in 64 bits
  // so that they cannot overflow before the mask cuts them to 16.
  const int64_t x0 = (int64_t{m_OffsetX} + m_x + m_nPosX) * 16;
  const int64_t y0 = (int64_t{m_OffsetY} + m_y + m_nPosY) * 16;
  const int64_t x1 = x0 + int64_t{m_nWidth} * 16;
  const int64_t y1 = y0 + int64_t{m_nHeight} * 16;
  p.AddQword(0, 0);
  p.AddQword((static_cast<uint64_t>(x0) & 0xFFFF) | ((static_cast<uint64_t>(y0) & 0xFFFF) << 32), 0);
  p.AddQword(uint64_t{m_color.r} | (uint64_t{m_color.g} << 32),
             uint64_t{m_color.b} | (uint64_t{0xFF} << 32));
  p.AddQword((static_cast<uint64_t>(x1) & 0xFFFF) | ((static_cast<uint64_t>(y1) & 0xFFFF) << 32), 0);
  p.CloseDirectGsPacket();
  if (p.Overflowed()) return lpDl;
  spr->SetCurrentPtr(p.Get());
  const uint32_t bytes = spr->GetPacketBytes();
  if (!spr->CopyTo(lpDl, RoomAt(lpDl))) return lpDl;
  // The pointer steps in 32-bit words, hence bytes / 4.
  return lpDl + bytes / 4;
}
