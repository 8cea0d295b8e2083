/*
 * Computes a camera's projection from its rectangle, centre and field of view, and sends it to the
 * vector unit through the display list. The matrix Fill methods first compute the matrix into its
 * member, then hand a lambda to AppendPacket, which builds the words on the scratchpad and copies
 * them to the list. The field of view, the scissor corners and the clip region's near distance
 * feed these matrices, so changes have to come before the Fill calls. For a ViewPortEx that
 * includes ResizeViewPort, as its setters touch only the stored request.
 */
#include "viewport.h"

#include <cmath>
#include <cstring>

#include "dlptr.h"
#include "framestate.h"
#include "graphsetting.h"
#include "scratchpad.h"
#include "calc.h"

namespace {

constexpr float kDefaultFovy = 0.7679449f;  // 44 degrees

// float -> unsigned 16 bits by truncation, clamped so that no value is out
// of the conversion's range.
uint16_t TruncU16(float v) {
  // Written as a negation so that NaN also gives 0. 639.9 becomes 639, -5 becomes 0 and 70000
  // becomes 65535.
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 0xFFFF;
  return static_cast<uint16_t>(v);
}

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Builds one packet on the scratchpad and appends it to the display list.
template <class Build>
void AppendPacket(Build&& build) {
  ScratchPad* spr = GetSPR();
  DisplayList* dl = GetDL();
  if (spr == nullptr || dl == nullptr) return;
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  build(p);
  // An overflowing packet is dropped here, before the scratchpad's pointer moves, so no partial
  // packet is copied to the list.
  if (p.Overflowed()) return;
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(dl);
}

void AddMatrix(DLPtr& p, const Matrix& m) {
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      p.Add32(FloatBits(m.m_element[row][col]));
    }
  }
}

void ScreenSize(int* w, int* h, int* zBits) {
  *w = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
  *h = systemMetrics.m_nMetrics[SystemMetrics::kHeight];
  *zBits = systemMetrics.m_nMetrics[SystemMetrics::kZBits];
}

}  // namespace

ViewPort::ViewPort(float fProjCenterX, float fProjCenterY, float fLeftUpX, float fLeftUpY,
                   float fRightDownX, float fRightDownY)
    : m_fRadFovy(kDefaultFovy),
      m_fProjCenterX(fProjCenterX),
      m_fProjCenterY(fProjCenterY),
      m_nScaX0(TruncU16(fLeftUpX)),
      m_nScaY0(TruncU16(fLeftUpY)),
      m_nScaX1(TruncU16(fRightDownX)),
      m_nScaY1(TruncU16(fRightDownY)),
      m_projScale(1, 1, 1, 1) {
  m_fTanFovy = std::tan(0.5f * m_fRadFovy);
  // Half the scissor height over the tangent, which has to be set first: corners 0 and 447 give
  // 223.5 / 0.40403 = 553.2.
  m_fScrDst = 0.5f * static_cast<float>(int{m_nScaY1} - int{m_nScaY0}) / m_fTanFovy;
}

ViewPortEx::ViewPortEx(const ClipRegion* lpCR, float fProjCenterX, float fProjCenterY,
                       float fLeftUpX, float fLeftUpY, float fRightDownX, float fRightDownY)
    : ViewPort(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f),
      m_lpClipRegion(lpCR),
      m_nX0(0),
      m_nY0(0),
      m_nX1(639),
      m_nY1(447),
      m_fNearZ(-1.0f) {
  m_fProjCenterX = fProjCenterX;
  m_fProjCenterY = fProjCenterY;
  m_nScaX0 = TruncU16(fLeftUpX);
  m_nScaY0 = TruncU16(fLeftUpY);
  m_nScaX1 = TruncU16(fRightDownX);
  m_nScaY1 = TruncU16(fRightDownY);
}

ViewPortEx* ViewPortEx::Create(const ClipRegion* lpCR, float fProjCenterX, float fProjCenterY,
                               float fLeftUpX, float fLeftUpY, float fRightDownX,
                               float fRightDownY) {
  return new ViewPortEx(lpCR, fProjCenterX, fProjCenterY, fLeftUpX, fLeftUpY, fRightDownX,
                        fRightDownY);
}

bool ViewPortEx::Destroy(ViewPortEx* lpViewPort) { return ViewPort::Destroy(lpViewPort); }

void ViewPortEx::SetViewSizeWH(int nX, int nY, int nW, int nH) {
  m_nX0 = nX;
  m_nY0 = nY;
  m_nX1 = nX + nW;
  m_nY1 = nY + nH;
}

void ViewPortEx::SetViewSizeXY(int nX0, int nY0, int nX1, int nY1) {
  m_nX0 = nX0;
  m_nY0 = nY0;
  m_nX1 = nX1;
  m_nY1 = nY1;
}

void ViewPortEx::ResizeViewPort() {
  if (m_lpClipRegion != nullptr) {
    // NearZ reads the clip region, not this object's m_fNearZ, so a SetNearZ value takes effect
    // only through this write, and for every viewport used with the same region.
    const_cast<ClipRegion*>(m_lpClipRegion)->m_fNearZ = m_fNearZ;
  }
  // The differences in 64 bits: the request is any pair of ints.
  const int64_t dx = int64_t{m_nX1} - m_nX0;
  const int64_t dy = int64_t{m_nY1} - m_nY0;
  // A request of (0, 0)-(639, 447) gives 320 + (0 + 319.5 - 319.5) = 320; with 319 as the right
  // edge the centre is 160. SetViewSizeWH(0, 0, 640, 448) stores 640 and so gives 320.5.
  m_fProjCenterX = 320.0f + (static_cast<float>(m_nX0) + 0.5f * static_cast<float>(dx) - 319.5f);
  m_fProjCenterY = 224.0f + (static_cast<float>(m_nY0) + 0.5f * static_cast<float>(dy) - 223.5f);
  // The centre above keeps a negative corner, the scissor clamps it: X0 = -100 with X1 = 539
  // centres at 220 but starts at 0.
  m_nScaX0 = TruncU16(static_cast<float>(m_nX0));
  m_nScaY0 = TruncU16(static_cast<float>(m_nY0));
  m_nScaX1 = TruncU16(static_cast<float>(m_nX1));
  m_nScaY1 = TruncU16(static_cast<float>(m_nY1));
}

bool ViewPort::SetFovy(float fRadFovy) {
  if (!(fRadFovy > 0.0f && fRadFovy < kPi) || m_nScaY1 == m_nScaY0) return false;
  // The results stay in locals until all checks pass, so a refusal changes nothing. With corners 0
  // and 447, 90 degrees gives tangent 1 and distance 223.5.
  const float tanFovy = std::tan(0.5f * fRadFovy);
  const float scrDst = 0.5f * static_cast<float>(int{m_nScaY1} - int{m_nScaY0}) / tanFovy;
  // A field of view so small that the screen distance overflows is as
  // unusable as none.
  if (!(tanFovy > 0.0f) || !std::isfinite(tanFovy) || !std::isfinite(scrDst)) return false;
  m_fTanFovy = tanFovy;
  m_fScrDst = scrDst;
  m_fRadFovy = fRadFovy;
  return true;
}

ViewPort* ViewPort::Create(float fProjCenterX, float fProjCenterY, float fLeftUpX, float fLeftUpY,
                           float fRightDownX, float fRightDownY) {
  return new ViewPort(fProjCenterX, fProjCenterY, fLeftUpX, fLeftUpY, fRightDownX, fRightDownY);
}

bool ViewPort::Destroy(ViewPort* lpViewPort) {
  delete lpViewPort;
  return true;
}

float ViewPort::FullHeightDistance() const {
  // Once SetFovy has run for the present scissor the height cancels out: 553.2 * 448 / 447 =
  // 554.4, the same as 224 / 0.40403. Equal corners would divide by zero and take the other
  // formula.
  const int height = int{m_nScaY1} - int{m_nScaY0};
  if (height == 0) return 224.0f / m_fTanFovy;
  return m_fScrDst * 448.0f / static_cast<float>(height);
}

float ViewPort::NearZ(const ClipRegion* lpClipRegion) const {
  return lpClipRegion != nullptr ? lpClipRegion->m_fNearZ : -1.0f;
}

void ViewPort::FillScissorDL() {
  int w, h, z;
  ScreenSize(&w, &h, &z);
  const float wr = static_cast<float>(w) / 640.0f;
  const float hr = static_cast<float>(h) / 448.0f;
  GraphSetting::FillScissorDL(TruncU16(m_nScaX0 * wr), TruncU16(m_nScaY0 * hr),
                              TruncU16(m_nScaX1 * wr), TruncU16(m_nScaY1 * hr));
}

void ViewPort::CalculateScreenMatrix(ClipRegion* lpClipRegion) {
  m_scrMtx.CreateScreenMatrix(FullHeightDistance(), m_fProjCenterX, m_fProjCenterY,
                              NearZ(lpClipRegion), m_nScaX0, m_nScaY0, m_nScaX1, m_nScaY1,
                              &m_projScale);
}

void ViewPort::FillScreenMatrix(ClipRegion* lpClipRegion) {
  CalculateScreenMatrix(lpClipRegion);
  AppendPacket([&](DLPtr& p) {
    // A DMA CNT tag for 6 qwords: 4 of matrix, 1 of padding that ends in the second UNPACK word, 1
    // with the tangent in its last component. Adding data means raising this count and that of the
    // UNPACK.
    p.Add32(0x10000006u);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0x6C0402F7u);
    AddMatrix(p, m_scrMtx);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0x6C0103F7u);
    p.Add32(FloatBits(0.0f));
    p.Add32(FloatBits(0.0f));
    p.Add32(FloatBits(0.0f));
    p.Add32(FloatBits(m_fTanFovy));
  });
}

void ViewPort::CalculateCanonicalMatrix(ClipRegion* lpClipRegion) {
  m_canonicalMtx.CreateCanonicalMatrix(FullHeightDistance(), NearZ(lpClipRegion), m_nScaX0,
                                       m_nScaY0, m_nScaX1, m_nScaY1, &m_projScale);
}

void ViewPort::FillCanonicalMatrix(ClipRegion* lpClipRegion) {
  CalculateCanonicalMatrix(lpClipRegion);
  AppendPacket([&](DLPtr& p) {
    p.Add32(0x10000004u);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0x6C0403FBu);
    AddMatrix(p, m_canonicalMtx);
  });
}

void ViewPort::FillViewPortMatrix() {
  m_viewPortMtx.CreateViewPortMatrix(m_fProjCenterX, m_fProjCenterY, m_nScaX0, m_nScaY0, m_nScaX1,
                                     m_nScaY1);
  AppendPacket([&](DLPtr& p) {
    p.Add32(0x10000004u);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0x6C0403E4u);
    AddMatrix(p, m_viewPortMtx);
  });
}

bool ClipRegion::Destroy(ClipRegion* lpClipRegion) {
  delete lpClipRegion;
  return true;
}

void ClipRegion::FillClipRegionDL(ViewPort* lpViewPort) {
  int w, h, z;
  ScreenSize(&w, &h, &z);
  const float wr = static_cast<float>(w) / 640.0f;
  const float hr = static_cast<float>(h) / 448.0f;
  // GS coordinates are centred on 2048, so an authoring centre of 320 lands there in every screen
  // mode; 160 in a 640-wide mode gives 1888.
  const float cx = 2048.0f + (lpViewPort->m_fProjCenterX - 320.0f) * wr;
  const float cy = 2048.0f + (lpViewPort->m_fProjCenterY - 224.0f) * hr;
  AppendPacket([&](DLPtr& p) {
    p.Add32(0x10000003u);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0x6C0103EFu);
    p.Add32(FloatBits(cx));
    p.Add32(FloatBits(cy));
    p.Add32(FloatBits(1728.0f - m_fNearZ));
    p.Add32(FloatBits(1728.0f));
    // VIF FLUSH holds back later data on the channel until the micro program and its transfers to
    // the GS have ended; with its padding it is the third qword of the tag's count.
    p.Add32(0x11000000u);
    p.Add32(0);
    p.Add32(0);
    p.Add32(0);
  });
}
