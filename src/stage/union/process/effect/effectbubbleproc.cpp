/*
 * Runs a fixed pool of bubbles drawn by one billboard field. The constructor makes the field with
 * a hidden object for each slot. SetBobbleeffect draws random start values and passes them to
 * PlayBobbleObj, which claims a free slot and shows its object. Each UpdateBobbleObj call then
 * moves the slots in use, and a bubble that reaches the water surface is hidden and its slot freed
 * for the next one. A slot's m_nID ties its motion data to its object in the field.
 */
#include "stage/union/process/effect/effectbubbleproc.h"

#include <cstdio>

#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/effect/effectfieldparts.h"
#include "system/dynamicmeshframe.h"
#include "system/effect/billboardfield.h"
#include "system/material.h"
#include "system/mathlib.h"
#include "system/mesh.h"
#include "system/random.h"

namespace {

// A count or offset as the unsigned whole number MaxRand takes: negative
// and NaN give 0, huge values the largest.
unsigned int WholeBubble(float v) {
  // The negated test also catches NaN. This and the limit below keep the cast in range, since
  // converting a float that does not fit an unsigned int is undefined.
  if (!(v > 0.0f)) return 0;
  if (v >= 4.0e9f) return 4000000000u;
  return static_cast<unsigned int>(v);
}

// A table angle from a float counter (1024 units a turn).
unsigned int Angle(float c) { return WholeBubble(c) & 0x3FF; }

}  // namespace

void EffectDefaultImages(unsigned int tex, unsigned int pal, TEXTUREIMAGEHEADER** pTIH, TEXTUREIMAGEHEADER** pPIH,
                         const char* who) {
  const UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  *pTIH = ucl->GetTextureImageHeader(UnionChunkLoad::UCK_COMMON, tex);
  *pPIH = ucl->GetPaletteImageHeader(UnionChunkLoad::UCK_COMMON, pal);
  // The palette is dropped along with a missing texture, so callers get either a texture header or
  // two nulls.
  if (*pTIH == nullptr) {
    std::fprintf(stderr, "%s: shared common entry %u missing: drawn untextured\n", who, tex);
    *pPIH = nullptr;
  }
}

BillBoardField* EffectBubbleProc::CreateBillBoardFieldSub(unsigned int unObjectNum, Camera* camera,
                                                          TEXTUREIMAGEHEADER* pTexTIH, TEXTUREIMAGEHEADER* pPalTIH) {
  EffectFieldParts parts = EffectFieldParts::Make(pTexTIH, pPalTIH);
  Material* m = parts.material;
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusZTest);
  m->m_bModifiedDL = 1;
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusBilinear);
  m->m_bModifiedDL = 1;
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus & ~Material::kStatusMipMap);
  m->m_bModifiedDL = 1;
  m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | Material::kStatusSourceAlpha);
  m->m_bModifiedDL = 1;
  BillBoardField* f = BillBoardField::Create(unObjectNum, camera, m, nullptr, 1, 1, false);
  // Without a field nothing else would give the material back, so it is released here. On success
  // DestroyBillBoardFieldSub finds it again through the field's mesh.
  if (f == nullptr) EffectFieldParts::Release(m);
  return f;
}

void EffectBubbleProc::DestroyBillBoardFieldSub(BillBoardField* pBBF) {
  if (pBBF == nullptr) return;
  // The material is fetched before the field is destroyed, because the path to it runs through the
  // field's mesh frame.
  Material* m = nullptr;
  if (pBBF->GetMeshFrame() != nullptr && pBBF->GetMeshFrame()->m_lpMesh != nullptr) {
    m = pBBF->GetMeshFrame()->m_lpMesh->GetMaterial();
  }
  BillBoardField::Destroy(pBBF);
  EffectFieldParts::Release(m);
}

EffectBubbleProc* EffectBubbleProc::CreateEffectBubbleProc(Process* parent, Camera* camera, unsigned int unObjectNum,
                                                           float fWatersSurfaceY, TEXTUREIMAGEHEADER* pTIH,
                                                           TEXTUREIMAGEHEADER* pPIH) {
  auto* p = new EffectBubbleProc(camera, unObjectNum, pTIH, pPIH);
  p->m_fWatersSurfaceY = fWatersSurfaceY;
  p->Create(parent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

EffectBubbleProc::EffectBubbleProc(Camera* camera, unsigned int unObjectNum, TEXTUREIMAGEHEADER* pTIH,
                                   TEXTUREIMAGEHEADER* pPIH) {
  SetProcessName("EffectBubbleProc");
  // Limited before CreateBobbleObj, where the count becomes the bound of the loops over
  // m_BBFObjInfo.
  if (unObjectNum > kMaxObjects) {
    std::fprintf(stderr, "bubbles: %u asked for, %u made\n", unObjectNum, kMaxObjects);
    unObjectNum = kMaxObjects;
  }
  if (pTIH == nullptr) EffectDefaultImages(0, 1, &pTIH, &pPIH, "bubbles");
  CreateBobbleObj(camera, unObjectNum, pTIH, pPIH);
}

EffectBubbleProc::~EffectBubbleProc() { DestroyBillBoardFieldSub(m_pBBF); }

bool EffectBubbleProc::OnDestroy() {
  DestroyBillBoardFieldSub(m_pBBF);
  // Cleared so that the destructor, which makes the same call, finds null and does not destroy the
  // field twice.
  m_pBBF = nullptr;
  return true;
}

bool EffectBubbleProc::CreateBobbleObj(Camera* camera, unsigned int unObjMax, TEXTUREIMAGEHEADER* pTIH,
                                       TEXTUREIMAGEHEADER* pPIH) {
  m_pBBF = unObjMax > 0 ? CreateBillBoardFieldSub(unObjMax, camera, pTIH, pPIH) : nullptr;
  if (m_pBBF == nullptr) return false;
  m_unObjMax = unObjMax;
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    const int id = m_pBBF->CreateObject();
    m_pBBF->Enable(id, false);
    POINT3D zero(0, 0, 0, 1);
    POINT2D one(1, 1);
    m_pBBF->SetPosition(id, &zero);
    m_pBBF->SetSize(id, &one);
    m_BBFObjInfo[i].m_nID = id;
    m_BBFObjInfo[i].m_bUse = 0;
  }
  m_pBBF->Update(true);
  return true;
}

EffectBubbleProc::BBFObjInfo* EffectBubbleProc::GetEndpBBFObjInfo() {
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    // A slot whose object has a negative id is passed over, so it is never handed out.
    if (!m_BBFObjInfo[i].m_bUse && m_BBFObjInfo[i].m_nID >= 0) return &m_BBFObjInfo[i];
  }
  return nullptr;
}

bool EffectBubbleProc::PlayBobbleObj(const POINT3D& Trance, const POINT3D& Acell, float fBaseSize, float fSwing,
                                     const COLOR& MatColour, unsigned char ucAlpha, float fCntUp) {
  BBFObjInfo* b = GetEndpBBFObjInfo();
  if (b == nullptr) return false;
  POINT3D at = Trance;
  POINT2D size(fBaseSize, fBaseSize);
  m_pBBF->Enable(b->m_nID, true);
  m_pBBF->SetPosition(b->m_nID, &at);
  m_pBBF->SetSize(b->m_nID, &size);
  m_pBBF->SetColor(b->m_nID, MatColour.r, MatColour.g, MatColour.b);
  m_pBBF->SetAlpha(b->m_nID, ucAlpha);
  b->m_bUse = 1;
  // A random starting phase keeps bubbles made together from swaying in step.
  b->m_fCnt = static_cast<float>(MaxRand(512));
  b->m_fCntUp = fCntUp;
  b->m_fSwing = fSwing;
  b->m_BaseSize = fBaseSize;
  // Acell is used as a velocity: ActoinBobbleObj adds it to the position at each step.
  b->m_Pow = Acell;
  return true;
}

bool EffectBubbleProc::SetBobbleeffect(int nObjNum, const POINT3D& Pos, const POINT3D& RandMaxtPos, float fPow,
                                       float fRandMaxPow, int nRot1, int nRandMaxRot1, int nRot2, int nRandMaxRot2,
                                       float fBaseSize, float fRandMaxBaseSize) {
  for (int n = 0; n < nObjNum; ++n) {
    POINT3D pos;
    pos.x = Pos.x + static_cast<float>(MaxRand(WholeBubble(RandMaxtPos.x)));
    pos.y = Pos.y + static_cast<float>(MaxRand(WholeBubble(RandMaxtPos.y)));
    pos.z = Pos.z + static_cast<float>(MaxRand(WholeBubble(RandMaxtPos.z)));
    // MaxRand works in whole numbers, so the range is scaled by 10000 and back: 0.25 becomes a
    // draw with 2500, in steps of 0.0001. The position offsets above are not scaled, so a range of
    // 2.7 counts as 2.
    const float speed = fPow + static_cast<float>(MaxRand(WholeBubble(10000.0f * fRandMaxPow))) / 10000.0f;
    const unsigned int rot1 = static_cast<unsigned int>(nRot1) + MaxRand(static_cast<unsigned int>(nRandMaxRot1 < 0 ? 0 : nRandMaxRot1));
    const unsigned int rot2 = static_cast<unsigned int>(nRot2) + MaxRand(static_cast<unsigned int>(nRandMaxRot2 < 0 ? 0 : nRandMaxRot2));
    POINT3D vel;
    // rot2 tilts the velocity away from the y axis and rot1 picks the heading around it. With 1024
    // units a turn, rot2 = 0 sends all the speed along y and 256 sends it sideways.
    vel.y = speed * LutCos(rot2);
    const float h = speed * LutSin(rot2);
    vel.x = h * LutCos(rot1);
    vel.z = h * LutSin(rot1);
    const float size = fBaseSize + static_cast<float>(MaxRand(WholeBubble(10000.0f * fRandMaxBaseSize))) / 10000.0f;
    // A failed call means the pool is full, so the rest are given up; bubbles already started keep
    // running.
    if (!PlayBobbleObj(pos, vel, size, 0.5f, COLOR(128, 128, 128, 128), 128, 1.0f)) return false;
  }
  return true;
}

namespace {
// Shrinks |v| by `by`, stopping at 0, keeping the sign.
float Drag(float v, float by) {
  if (v > 0.0f) return v - by > 0.0f ? v - by : 0.0f;
  if (v < 0.0f) return v + by < 0.0f ? v + by : 0.0f;
  return v;
}
}  // namespace

void EffectBubbleProc::ActoinBobbleObj() {
  for (unsigned int i = 0; i < m_unObjMax; ++i) {
    BBFObjInfo& b = m_BBFObjInfo[i];
    if (!b.m_bUse) continue;
    POINT3D p = m_pBBF->GetPosition(b.m_nID);
    const float s = LutSin(Angle(b.m_fCnt));
    // With a base size of 3 and a swing of 0.5, the size varies between 2.5 and 3.5 and the sway w
    // between -1.5 and 1.5. The same w goes to x and z, so the sway runs along their diagonal.
    const float side = b.m_BaseSize + s * (b.m_BaseSize * (b.m_fSwing / 3.0f));
    const float w = s * (b.m_BaseSize * b.m_fSwing);
    p.x += b.m_fCntUp * (b.m_Pow.x + w);
    p.y += b.m_Pow.y * b.m_fCntUp;
    p.z += b.m_fCntUp * (b.m_Pow.z + w);
    const float drag = m_fResistPow * b.m_fCntUp;
    if (b.m_Pow.x != 0.0f) b.m_Pow.x = Drag(b.m_Pow.x, drag);
    if (b.m_Pow.z != 0.0f) b.m_Pow.z = Drag(b.m_Pow.z, drag);
    // Gravity is added before the drag, so the drag acts on the new vertical speed. The position
    // above was moved with the speed from before both.
    b.m_Pow.y += m_fGravityPow * b.m_fCntUp;
    b.m_Pow.y = Drag(b.m_Pow.y, drag);
    POINT2D size(side, side);
    m_pBBF->SetSize(b.m_nID, &size);
    m_pBBF->SetPosition(b.m_nID, &p);
    // At m_fCntUp = 1 a full sway takes 1024 / 100, about 10 steps. A count of exactly 1024 is
    // left alone here, and Angle turns it into 0.
    b.m_fCnt += 100.0f * b.m_fCntUp;
    if (b.m_fCnt > 1024.0f) b.m_fCnt -= 1024.0f;
    // NaN heights count as arrived, so a broken bubble never lives on.
    if (!(p.y < m_fWatersSurfaceY)) {
      m_pBBF->Enable(b.m_nID, false);
      b.m_bUse = 0;
    }
  }
}

bool EffectBubbleProc::UpdateBobbleObj() {
  // ActoinBobbleObj uses m_pBBF without a test, so a field that was never made or is already
  // destroyed has to be caught here.
  if (!m_bActivity || m_pBBF == nullptr) return false;
  ActoinBobbleObj();
  m_pBBF->Update(true);
  return true;
}
