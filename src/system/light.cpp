/*
 * Turns the light directions into view space and packs them with the colours for VU1. Update must
 * run before FillDisplayList after a direction or view change, because the block takes directions
 * from m_updatedDiffuse; colours come straight from m_ambColor and m_diffuse.
 */
#include "light.h"

#include <cmath>
#include <cstring>

#include "calc.h"
#include "displaylist.h"
#include "dlptr.h"
#include "matrix.h"
#include "platform/gs/engine_gsreg.h"
#include "scratchpad.h"

namespace reg = platform::gs::reg;

namespace {

// Unit length, or zero for a zero or non-finite vector.
void SafeNormalize(float* x, float* y, float* z) {
  if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*z)) {
    *x = *y = *z = 0.0f;
    return;
  }
  Normalize(x, y, z);
  // Checked again because normalising can itself give a non-finite result.
  if (!std::isfinite(*x) || !std::isfinite(*y) || !std::isfinite(*z)) *x = *y = *z = 0.0f;
}

}  // namespace

Light::Light() : m_ambColor(), m_diffuse(), m_updatedDiffuse() {}

void Light::Update(Matrix* view) {
  const float(*m)[4] = view->GetElement();
  for (int i = 0; i < kNumDiffuse; ++i) {
    POINT3D& d = m_diffuse[i].m_lookAt;
    SafeNormalize(&d.x, &d.y, &d.z);
    // Row vector times the matrix, w 0: the translation row does not apply.
    float x = d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0];
    float y = d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1];
    float z = d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2];
    // A view matrix with scale would change the length, so the result is normalised again.
    SafeNormalize(&x, &y, &z);
    POINT3D& u = m_updatedDiffuse[i].m_lookAt;
    u.x = x;
    u.y = y;
    u.z = z;
  }
}

void Light::GetBlock(float out[32]) const {
  auto colour = [](float* q, const COLOR& c) {
    q[0] = c.r;
    q[1] = c.g;
    q[2] = c.b;
    q[3] = c.a;
  };
  colour(out, m_ambColor);
  for (int i = 0; i < kNumDiffuse; ++i) colour(out + 4 * (1 + i), m_diffuse[i].m_color);
  for (int i = 0; i < kNumDiffuse; ++i) {
    // One row per axis: light 2 has its x in out[22], y in out[26] and z in out[30].
    out[20 + i] = m_updatedDiffuse[i].m_lookAt.x;
    out[24 + i] = m_updatedDiffuse[i].m_lookAt.y;
    out[28 + i] = m_updatedDiffuse[i].m_lookAt.z;
  }
}

void Light::FillDisplayList() {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlushe, 0, 0),
               reg::Vif(reg::kVifUnpackV4_32, 8, kVu1Address));
  float block[32];
  GetBlock(block);
  for (float f : block) {
    uint32_t u;
    // Copies the bits unchanged; the 32 words fill the 8 quadwords announced in the UNPACK.
    std::memcpy(&u, &f, 4);
    p.Add32(u);
  }
  p.CloseDmaTag();
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
}
