/*
 * Flies short-lived drops from a fixed table in which slot i drives quad i of a billboard field.
 * SetSplash claims a free slot and stores start values and differences; Entry, run from OnIdle,
 * works out each drop's state from its frame clock, writes it to the field and frees the slot when
 * the clock passes its end. Enable switches this on, and switching it off drops whatever is
 * flying.
 */
#include "stage/union/process/effect/effectsplashproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/process/effect/effectfieldparts.h"
#include "system/effect/billboardfield.h"
#include "system/material.h"
#include "system/meshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

EffectSplashProc* EffectSplashProc::CreateEffectSplashProc(Process* parent, Camera* camera, int count,
                                                           TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal,
                                                           MESHHEADER* meshHeader, MeshFrame* parentFrame) {
  if (count < 1 || count > kMaxDrops) {
    std::fprintf(stderr, "splash: %d drops refused (1..%d)\n", count, kMaxDrops);
    return nullptr;
  }
  auto* p = new EffectSplashProc(camera, count, tex, pal, meshHeader, parentFrame);
  p->Create(parent, PRI_NORMAL, PP_TAIL);
  // Built now rather than at the next walk: the scene sets drops at once.
  p->CreateSplash();
  return p;
}

EffectSplashProc::EffectSplashProc(Camera* camera, int count, TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal,
                                   MESHHEADER* mesh, MeshFrame* parentFrame)
    : m_lpCamera(camera),
      m_nNum(count),
      m_lpTIH(tex),
      m_lpPIH(pal),
      m_lpMeshHeader(mesh),
      m_lpParentMF(parentFrame),
      m_lpObjectTable(new SplashStatus[static_cast<std::size_t>(count)]) {
  SetProcessName("EffectSplashProc");
}

// Goes from user to used: the field holds the material, which was made with the texture and its
// images. The table is already null if OnDestroy ran, and delete[] accepts that.
EffectSplashProc::~EffectSplashProc() {
  BillBoardField::Destroy(m_smpSplashBillBoardField);
  if (m_smpSplashMaterial != nullptr) Material::Destroy(m_smpSplashMaterial);
  if (m_smpSplashTexture != nullptr) Texture::Destroy(m_smpSplashTexture);
  if (m_smpSplashPalImage != nullptr) TextureImage::Destroy(m_smpSplashPalImage);
  if (m_smpSplashTexImage != nullptr) TextureImage::Destroy(m_smpSplashTexImage);
  delete[] m_lpObjectTable;
}

// Runs twice, from the factory and again from OnCreate; the test for an existing field makes the
// second call harmless.
bool EffectSplashProc::CreateSplash() {
  if (m_smpSplashBillBoardField != nullptr) return true;
  EffectFieldParts parts = EffectFieldParts::Make(m_lpTIH, m_lpPIH);
  m_smpSplashTexImage = parts.texImage;
  m_smpSplashPalImage = parts.palImage;
  m_smpSplashTexture = parts.texture;
  m_smpSplashMaterial = parts.material;
  Material* m = m_smpSplashMaterial;
  m->m_nStatus = static_cast<uint16_t>((m->m_nStatus | Material::kStatusZTest | Material::kStatusBilinear |
                                        Material::kStatusSourceAlpha) &
                                       ~Material::kStatusMipMap);
  m->m_nZMode = ZMODE_KEEP;
  m->m_bModifiedDL = 1;
  m_smpSplashBillBoardField =
      BillBoardField::Create(static_cast<unsigned int>(m_nNum), m_lpCamera, m, nullptr, 1, 1, false);
  if (m_smpSplashBillBoardField == nullptr) return false;
  m_smpSplashBillBoardField->CreateObjectAll();
  // Quads start hidden; SetSplash shows one as it claims its slot.
  m_smpSplashBillBoardField->EnableAll(false);
  return true;
}

bool EffectSplashProc::OnCreate() { return CreateSplash(); }

bool EffectSplashProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

// With the count at 0, GetNoUseSplashNo answers −1 and the loops over the slots do nothing, so
// later SetSplash, Enable and Entry calls never touch the freed table.
bool EffectSplashProc::OnDestroy() {
  delete[] m_lpObjectTable;
  m_lpObjectTable = nullptr;
  m_nNum = 0;
  return true;
}

int EffectSplashProc::GetNoUseSplashNo() const {
  for (int i = 0; i < m_nNum; ++i) {
    if (!m_lpObjectTable[i].bEnable) return i;
  }
  return -1;
}

bool EffectSplashProc::SetSplash(float endFrame, float rate, POINT3D& velocity, POINT3D& position, float startScale,
                                 int startAlpha, int startR, int startG, int startB, float endScale, int endAlpha,
                                 int endR, int endG, int endB) {
  // Entry divides by both values. Written as a negated whole so that NaN fails too.
  if (!(std::isfinite(endFrame) && endFrame > 0.0f && std::isfinite(rate) && rate > 0.0f)) return false;
  BillBoardField* f = m_smpSplashBillBoardField;
  const int i = GetNoUseSplashNo();
  if (i < 0 || f == nullptr) return false;
  SplashStatus& s = m_lpObjectTable[i];
  s.bEnable = 1;
  s.fEndFrame = endFrame;
  s.fNowFrame = 0.0f;
  s.fRate = rate;
  s.vec = velocity;
  s.pos = position;
  s.nSr = startR;
  s.nSg = startG;
  s.nSb = startB;
  s.nSAlpha = startAlpha;
  s.fSscl = startScale;
  // In 64 bits: any two ints have a difference.
  auto diff = [](int e, int st) {
    // The clamp brings the difference back into int range: from −2000000000 to 2000000000 gives
    // 100000.
    const long long d = static_cast<long long>(e) - st;
    return static_cast<int>(d < -100000 ? -100000 : (d > 100000 ? 100000 : d));
  };
  // The nE and fEscl fields hold end minus start, not the end value, so Entry needs just start +
  // difference × t. Alpha 128 to −128 is stored as −256.
  s.nEr = diff(endR, startR);
  s.nEg = diff(endG, startG);
  s.nEb = diff(endB, startB);
  s.nEAlpha = diff(endAlpha, startAlpha);
  s.fEscl = endScale - startScale;
  f->SetColor(i, EffectByte(static_cast<float>(startR)), EffectByte(static_cast<float>(startG)),
              EffectByte(static_cast<float>(startB)));
  f->SetAlpha(i, EffectByte(static_cast<float>(startAlpha)));
  POINT2D size(startScale, startScale);
  f->SetSize(i, &size);
  f->Enable(i, true);
  return true;
}

// Switching off frees every slot, so switching on again resumes nothing.
void EffectSplashProc::Enable(bool on) {
  m_bEnable = on ? 1 : 0;
  BillBoardField* f = m_smpSplashBillBoardField;
  if (f == nullptr) return;
  for (int i = 0; i < m_nNum; ++i) {
    f->Enable(i, on);
    if (!on) {
      f->SetAlpha(i, 0);
      m_lpObjectTable[i].bEnable = 0;
    }
  }
}

bool EffectSplashProc::Entry() {
  BillBoardField* f = m_smpSplashBillBoardField;
  if (f == nullptr) return true;
  // SetSplash may claim slots while this is off; their clocks stand at 0 until Enable(true).
  if (!m_bEnable) {
    f->Update(false);
    return true;
  }
  for (int i = 0; i < m_nNum; ++i) {
    SplashStatus& s = m_lpObjectTable[i];
    if (!s.bEnable) continue;
    const float t = s.fNowFrame / s.fEndFrame;
    // Each stop flag leaves its property at the last value written, while the drop's clock runs
    // on.
    if (!m_bStopRGB) {
      f->SetColor(i, EffectByte(static_cast<float>(s.nSr) + static_cast<float>(s.nEr) * t),
                  EffectByte(static_cast<float>(s.nSg) + static_cast<float>(s.nEg) * t),
                  EffectByte(static_cast<float>(s.nSb) + static_cast<float>(s.nEb) * t));
    }
    if (!m_bStopAlpha) f->SetAlpha(i, EffectByte(static_cast<float>(s.nSAlpha) + static_cast<float>(s.nEAlpha) * t));
    if (!m_bStopScale) {
      const float sc = s.fSscl + s.fEscl * t;
      POINT2D size(sc, sc);
      f->SetSize(i, &size);
    }
    if (!m_bStopMove) {
      // Frame clock over rate is the number of updates so far, so the rate shortens a drop's life
      // without changing its speed. At rate 2 and frame 6, k is 3: three steps of velocity from
      // the start position.
      const float k = s.fNowFrame / s.fRate;
      // w is 0 for the travel and 1 for the start, so the parent's matrix turns both but its
      // translation moves only the start.
      float d[4] = {s.vec.x * k, s.vec.y * k, s.vec.z * k, 0.0f};
      float base[4] = {s.pos.x, s.pos.y, s.pos.z, 1.0f};
      if (m_lpParentMF != nullptr) {
        if (!m_bStopMatrixVec) m_lpParentMF->m_mtx.MulMatrixVect(d);
        if (!m_bStopMatrixPos) m_lpParentMF->m_mtx.MulMatrixVect(base);
      }
      POINT3D at(base[0] + d[0], base[1] + d[1], base[2] + d[2], 1.0f);
      f->SetPosition(i, &at);
    }
    s.fNowFrame += s.fRate;
    // Being past the end, not at it, frees the slot: 18 frames at rate 1 take 19 updates, and the
    // last one writes t = 1 but hides the quad in the same call.
    if (s.fNowFrame > s.fEndFrame) {
      s.bEnable = 0;
      f->Enable(i, false);
    }
  }
  f->Update(false);
  return true;
}
