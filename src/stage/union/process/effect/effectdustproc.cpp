/*
 * Scatters dust motes at random through a box and bobs them on every update. The constructor sets
 * the core and the box first, then CreateDustObj makes the billboard field and SetDustObj places
 * the motes, because placing reads the limits that the first two leave behind. OnCreate and OnIdle
 * both run UpdateBobbleObj, which has ActoinDustObj wrap and move each mote before the field
 * itself is updated. Moving the core or resizing the box changes only the limits; the motes follow
 * at the next update.
 */
#include "stage/union/process/effect/effectdustproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/process/effect/effectbubbleproc.h"
#include "system/effect/billboardfield.h"
#include "system/mathlib.h"
#include "system/random.h"

namespace {

// Drops the fraction, so 60.7 gives 60. Zero, negatives and NaN fail the first test and give 0;
// the upper cap stays below the 32-bit limit, where the cast would be undefined.
unsigned int WholeDust(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4.0e9f) return 4000000000u;
  return static_cast<unsigned int>(v);
}

// Into [lo, hi] by whole sizes; a coordinate equal to either end stays.
// Far out, one fmod first: stepping box by box would take as many steps as
// boxes, and none at all once adding a box leaves the float unchanged.
float Wrap(float v, float lo, float hi, float size) {
  // With a size of 0 or an infinite coordinate the loops below would never end, so such input
  // comes back unchanged.
  if (!(size > 0.0f) || !std::isfinite(v)) return v;
  constexpr float kSteps = 4.0f;
  // fmod keeps the sign of v - lo, so the result can still lie one box below lo and the loops
  // finish the job. With lo -10, hi 10 and size 20, -135 becomes -10 - 5 = -15 here, then 5 after
  // one step.
  if (v < lo - kSteps * size || v > hi + kSteps * size) v = lo + std::fmod(v - lo, size);
  while (v < lo) v += size;
  while (v > hi) v -= size;
  return v;
}

}  // namespace

EffectDustProc* EffectDustProc::CreateEffectDustProc(Process* parent, Camera* camera, unsigned int unObjectNum,
                                                     const POINT3D& Core3D, const POINT3D& Area3D,
                                                     TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH) {
  auto* p = new EffectDustProc(camera, unObjectNum, Core3D, Area3D, pTIH, pPIH);
  p->Create(parent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

EffectDustProc::EffectDustProc(Camera* camera, unsigned int unObjectNum, const POINT3D& Core3D,
                               const POINT3D& Area3D, TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH) {
  SetProcessName("EffectDustProc");
  if (unObjectNum > kMaxObjects) {
    std::fprintf(stderr, "dust: %u motes asked for, %u made\n", unObjectNum, kMaxObjects);
    unObjectNum = kMaxObjects;
  }
  SetCorePos(Core3D);
  SetDispArea(Area3D);
  // The defaults depend on the image alone: a caller that gives an image but no palette keeps its
  // null palette.
  if (pTIH == nullptr) EffectDefaultImages(2, 3, &pTIH, &pPIH, "dust");
  CreateDustObj(camera, unObjectNum, pTIH, pPIH);
}

EffectDustProc::~EffectDustProc() { EffectBubbleProc::DestroyBillBoardFieldSub(m_pBBF); }

bool EffectDustProc::OnDestroy() {
  EffectBubbleProc::DestroyBillBoardFieldSub(m_pBBF);
  // Cleared so that the destructor, which passes m_pBBF to the same call, does not hand over a
  // released field again.
  m_pBBF = nullptr;
  return true;
}

void EffectDustProc::SetCorePos(const POINT3D& pos) {
  if (!(std::isfinite(pos.x) && std::isfinite(pos.y) && std::isfinite(pos.z))) return;
  m_CorePos.x = pos.x;
  m_CorePos.y = pos.y;
  m_CorePos.z = pos.z;
  UpdateDispLimit();
}

bool EffectDustProc::SetDispArea(const POINT3D& area) {
  auto ok = [](float v) { return std::isfinite(v) && v > 0.0f; };
  if (!(ok(area.x) && ok(area.y) && ok(area.z))) {
    std::fprintf(stderr, "dust: box %g x %g x %g refused\n", static_cast<double>(area.x),
                 static_cast<double>(area.y), static_cast<double>(area.z));
    return false;
  }
  m_AreaPos.x = area.x;
  m_AreaPos.y = area.y;
  m_AreaPos.z = area.z;
  UpdateDispLimit();
  return true;
}

// Has to run after every change of core or box. The maximum is built from the minimum plus the
// side, so the span matches the step Wrap uses: core 10 and side 40 give -10 to 30.
void EffectDustProc::UpdateDispLimit() {
  m_MinPos.x = m_CorePos.x - m_AreaPos.x / 2.0f;
  m_MinPos.y = m_CorePos.y - m_AreaPos.y / 2.0f;
  m_MinPos.z = m_CorePos.z - m_AreaPos.z / 2.0f;
  m_MaxPos.x = m_MinPos.x + m_AreaPos.x;
  m_MaxPos.y = m_MinPos.y + m_AreaPos.y;
  m_MaxPos.z = m_MinPos.z + m_AreaPos.z;
}

void EffectDustProc::CheckDustObjPosition(POINT3D* p) const {
  p->x = Wrap(p->x, m_MinPos.x, m_MaxPos.x, m_AreaPos.x);
  p->y = Wrap(p->y, m_MinPos.y, m_MaxPos.y, m_AreaPos.y);
  p->z = Wrap(p->z, m_MinPos.z, m_MaxPos.z, m_AreaPos.z);
}

bool EffectDustProc::CreateDustObj(Camera* camera, unsigned int unObjMax, TEXTUREIMAGEHEADER* pTIH,
                                   TEXTUREIMAGEHEADER* pPIH) {
  m_pBBF = unObjMax > 0 ? EffectBubbleProc::CreateBillBoardFieldSub(unObjMax, camera, pTIH, pPIH) : nullptr;
  if (m_pBBF == nullptr) return false;
  // Set only once the field exists: SetDustObj and ActoinDustObj use m_pBBF unchecked, and a count
  // of 0 keeps them away from a null one.
  m_unObjMax = unObjMax;
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    m_DustObjInfo[i].m_nID = m_pBBF->CreateObject();
    m_pBBF->Enable(m_DustObjInfo[i].m_nID, true);
  }
  SetDustObj(1.0f, COLOR(64, 64, 64, 0), 100, 1.0f);
  m_pBBF->Update(true);
  return true;
}

bool EffectDustProc::SetDustObj(float fBaseSize, const COLOR& MatColour, unsigned char ucAlpha, float fCntUp) {
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    DustObjInfo& d = m_DustObjInfo[i];
    // A random start count keeps the motes from bobbing in step.
    d.m_fCnt = static_cast<float>(MaxRand(512));
    d.m_fCntUp = fCntUp;
    d.m_fBaseSize = fBaseSize;
    d.m_BasePos.x = m_MinPos.x + static_cast<float>(MaxRand(WholeDust(m_AreaPos.x)));
    d.m_BasePos.y = m_MinPos.y + static_cast<float>(MaxRand(WholeDust(m_AreaPos.y)));
    d.m_BasePos.z = m_MinPos.z + static_cast<float>(MaxRand(WholeDust(m_AreaPos.z)));
    m_pBBF->Enable(d.m_nID, true);
    m_pBBF->SetPosition(d.m_nID, &d.m_BasePos);
    POINT2D size(0.06f * fBaseSize, 0.06f * fBaseSize);
    m_pBBF->SetSize(d.m_nID, &size);
    m_pBBF->SetColor(d.m_nID, MatColour.r, MatColour.g, MatColour.b);
    m_pBBF->SetAlpha(d.m_nID, ucAlpha);
  }
  return true;
}

void EffectDustProc::ActoinDustObj() {
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    DustObjInfo& d = m_DustObjInfo[i];
    CheckDustObjPosition(&d.m_BasePos);
    // The mask keeps the table index in 0 to 1023. A count of exactly 1024 passes the check below
    // unreduced and becomes index 0 here.
    const unsigned int a = WholeDust(d.m_fCnt) & 0x3FF;
    // The offset goes into a copy, so the bobbing never adds up in the base position. A sine of 1
    // leaves the mote at its base; -1 with size 1 puts it 2 below.
    POINT3D at(d.m_BasePos.x, d.m_BasePos.y + (LutSin(a) - 1.0f) * d.m_fBaseSize, d.m_BasePos.z, 1.0f);
    m_pBBF->SetPosition(d.m_nID, &at);
    d.m_fCnt += 0.5f * d.m_fCntUp;
    if (d.m_fCnt > 1024.0f) d.m_fCnt -= 1024.0f;
  }
}

bool EffectDustProc::UpdateBobbleObj() {
  if (!m_bActivity || m_pBBF == nullptr) return false;
  ActoinDustObj();
  m_pBBF->Update(true);
  return true;
}
