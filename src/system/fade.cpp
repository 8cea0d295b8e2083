/*
 * Holds what all fades share: the rectangle scaled from layout space to screen pixels, the offsets
 * that centre the screen in the GS's coordinate space, and the check of how much packet space is
 * left.
 */
#include "fade.h"

#include <cstddef>

#include "displaylist.h"
#include "graphsetting.h"

// The rectangle is set in the body because the rates it needs are declared, and so initialised,
// after it. On a screen 224 lines high the height rate is 0.5, and y = 100 becomes 50.
Fade::Fade(int x, int y, unsigned short nWidth, unsigned short nHeight)
    : m_x(0),
      m_y(0),
      m_nWidth(0),
      m_nHeight(0),
      m_color(0, 0, 0, 0),
      m_OffsetX(2048 - systemMetrics.m_nMetrics[SystemMetrics::kWidth] / 2),
      m_OffsetY(2048 - systemMetrics.m_nMetrics[SystemMetrics::kHeight] / 2),
      m_nPosX(0),
      m_nPosY(0),
      m_fAspectRatio(1.0f),
      m_fWidthRate(static_cast<float>(systemMetrics.m_nMetrics[SystemMetrics::kWidth]) / 640.0f),
      m_fHeightRate(static_cast<float>(systemMetrics.m_nMetrics[SystemMetrics::kHeight]) /
                    448.0f) {
  // The layout rectangle scaled to the screen; the rates are at most 1, so
  // every product stays within the range of its type.
  m_x = static_cast<int>(static_cast<float>(x) * m_fWidthRate);
  m_y = static_cast<int>(static_cast<float>(y) * m_fHeightRate);
  m_nWidth = static_cast<unsigned short>(static_cast<float>(nWidth) * m_fWidthRate);
  m_nHeight = static_cast<unsigned short>(static_cast<float>(nHeight) * m_fHeightRate);
  m_fAspectRatio = m_fHeightRate;
}

uint32_t Fade::RoomAt(const unsigned int* lpDl) {
  DisplayList* dl = GetDL();
  if (dl == nullptr) return 0xFFFFFFFFu;
  const auto* start = reinterpret_cast<const std::byte*>(dl->GetStartPtr());
  const auto* cur = reinterpret_cast<const std::byte*>(dl->GetCurrentPtr());
  const auto* p = reinterpret_cast<const std::byte*>(lpDl);
  if (p < start || p >= start + DisplayList::kHalfBytes) return 0xFFFFFFFFu;
  if (p < cur) return 0;  // behind the write position: it would overwrite the frame
  const auto ahead = static_cast<uint32_t>(p - cur);
  const uint32_t room = dl->GetRoom();
  // Space between the write position and lpDl is already spoken for: 1000 bytes of room and a
  // start 200 ahead leave 800. The comparison keeps the unsigned subtraction from wrapping.
  return ahead >= room ? 0 : room - ahead;
}
