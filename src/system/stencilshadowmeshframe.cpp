/*
 * Works out in view space how far a shadow volume is pushed away from its light, and sends the
 * resulting matrix and light direction ahead of the mesh. FillDisplayList calls CalcStencilMtx,
 * which cuts the ray with a side plane and turns to a depth plane when that cut lies outside the
 * depth range. The two share m_stencilMtx, first as the bare stretch and then as the full product,
 * so the stretch is copied before the product is built. The camera looks down negative z.
 */
#include "stencilshadowmeshframe.h"

#include <cmath>
#include <cstring>

#include "camera.h"
#include "light.h"
#include "motion.h"
#include "scratchpad.h"
#include "viewport.h"

namespace {

const POINT3D xAxisVect(1, 0, 0, 0);
const POINT3D yAxisVect(0, 1, 0, 0);

void CrossXYZ(POINT3D* out, const POINT3D& a, const POINT3D& b) {
  out->x = a.y * b.z - a.z * b.y;
  out->y = a.z * b.x - a.x * b.z;
  out->z = a.x * b.y - a.y * b.x;
}

float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// ---------------------------------------------------------------- view volume

void CalcDownSideViewVolumeNormal(POINT3D* out, float s) { CrossXYZ(out, POINT3D(0, -320, -s, 0), xAxisVect); }
// The operand order makes the four side normals point out of the volume: this one is (0, s, 320),
// and a point straight ahead such as (0, 0, -1) gives a negative dot product.
void CalcUpSideViewVolumeNormal(POINT3D* out, float s) { CrossXYZ(out, xAxisVect, POINT3D(0, 320, -s, 0)); }
void CalcLeftSideViewVolumeNormal(POINT3D* out, float s) { CrossXYZ(out, yAxisVect, POINT3D(-320, 0, -s, 0)); }
void CalcRightSideViewVolumeNormal(POINT3D* out, float s) { CrossXYZ(out, POINT3D(320, 0, -s, 0), yAxisVect); }

// t is not held to 0..1, so the hit may lie far past p1 or behind p0. With p0 (0, 0, -100), p1
// (-1, 0, -100) and the left normal for s 320, (-320, 0, 320), t is 32000 / 320 = 100 and the hit
// is (-100, 0, -100).
bool GetCrossPoint(POINT3D* out, const POINT3D& q, const POINT3D& n, const POINT3D& p0, const POINT3D& p1) {
  const POINT3D d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0);
  const float den = Dot(n, d);
  if (den == 0.0f) return false;
  const float t = Dot(n, POINT3D(q.x - p0.x, q.y - p0.y, q.z - p0.z, 0)) / den;
  out->x = p0.x + t * d.x;
  out->y = p0.y + t * d.y;
  out->z = p0.z + t * d.z;
  return true;
}

bool GetCrossPointWithZPlane(POINT3D* out, const POINT3D& p0, const POINT3D& p1, float z) {
  if (p1.z == p0.z) return false;
  const float t = (z - p0.z) / (p1.z - p0.z);
  out->x = p0.x + t * (p1.x - p0.x);
  out->y = p0.y + t * (p1.y - p0.y);
  out->z = z;
  return true;
}

float CalcRightSideLimit(float s, float z) { return z / (-s) * 320.0f; }
float CalcLeftSideLimit(float s, float z) { return z / (-s) * -320.0f; }
float CalcUpSideLimit(float s, float z) { return z / (-s) * 320.0f; }
float CalcDownSideLimit(float s, float z) { return z / (-s) * -320.0f; }

// ---------------------------------------------------------------- refer motion

void ReferMotionMeshFrame::FillMotionMtxOnSPR(unsigned int** cursor) {
  Motion* motion = m_lpReferMotionMF != nullptr ? m_lpReferMotionMF->GetMotion() : nullptr;
  if (motion != nullptr) {
    // The plain packet for the referenced motion.
    Motion* own = m_lpMotion;
    // Lent for the base call only; this frame's own motion has to be back in place afterwards.
    m_lpMotion = motion;
    MeshFrame::FillMotionMtxOnSPR(cursor);
    m_lpMotion = own;
    return;
  }
  // Four quadwords per matrix, 164 in all; the first and the last header word both carry this
  // count.
  const uint32_t qwc = 4 * kIdentityJoints;
  Put32(cursor, 0x10000000u | qwc);
  Put32(cursor, 0);
  Put32(cursor, 0x11000000u);
  Put32(cursor, 0x6C000000u | qwc << 16 | kJointAddr);
  for (unsigned int j = 0; j < kIdentityJoints; ++j) {
    for (int i = 0; i < 16; ++i) PutFloat(cursor, i % 5 == 0 ? 1.0f : 0.0f);
  }
}

// ---------------------------------------------------------------- stencil shadow

StencilShadowMeshFrame::StencilShadowMeshFrame(Camera* lpCamera, PRIORITY priority)
    : ReferMotionMeshFrame(lpCamera, priority) {}

// A draw without a stretch leaves m_lpMesh null, so the pointer is put back before the base
// destructors run.
StencilShadowMeshFrame::~StencilShadowMeshFrame() {
  if (m_lpMesh == nullptr) m_lpMesh = m_lpSvMesh;
}

StencilShadowMeshFrame* StencilShadowMeshFrame::Create(Camera* lpCamera, MeshFrame* lpParent,
                                                       PRIORITY priority, PRIPOS pos) {
  return InsertNew(new StencilShadowMeshFrame(lpCamera, priority), lpParent, pos);
}

bool StencilShadowMeshFrame::CalcStencilMtx(POINT3D* lpLight) {
  m_stencilMtx.InitMatrix();
  Camera* cam = GetCamera(0);
  if (cam == nullptr || cam->m_lpViewPort == nullptr) return false;
  if (m_nAffectLightNo >= static_cast<uint32_t>(Light::kNumDiffuse)) return false;
  const float s = cam->m_lpViewPort->m_fScrDst;
  const POINT3D& lv = cam->m_light.m_updatedDiffuse[m_nAffectLightNo].m_lookAt;
  const POINT3D L(lv.x, lv.y, lv.z, 0);
  if (lpLight != nullptr) *lpLight = L;
  if (L.x == 0.0f && L.y == 0.0f && L.z == 0.0f) return false;  // a light that lights nothing
  MeshFrame* parent = GetParent();
  float pv[4] = {0, 0, 0, 1};
  if (parent != nullptr) {
    pv[0] = parent->m_mtx.m_element[3][0];
    pv[1] = parent->m_mtx.m_element[3][1];
    pv[2] = parent->m_mtx.m_element[3][2];
  }
  cam->m_mtx.MulMatrixVect(pv);
  const POINT3D P(pv[0], pv[1], pv[2], 1);
  const POINT3D D(P.x - L.x, P.y - L.y, P.z - L.z, 1);
  POINT3D n;
  // The larger sideways component picks the plane. The ray runs against L, so L.x at or below 0
  // carries it to the right side and L.y at or below 0 to the upper one.
  if (std::fabs(L.x) >= std::fabs(L.y)) {
    if (L.x <= 0.0f) {
      CalcRightSideViewVolumeNormal(&n, s);
    } else {
      CalcLeftSideViewVolumeNormal(&n, s);
    }
  } else if (L.y <= 0.0f) {
    CalcUpSideViewVolumeNormal(&n, s);
  } else {
    CalcDownSideViewVolumeNormal(&n, s);
  }
  // Starting at P makes the stretch zero when the ray is parallel to the plane and X is not
  // written.
  POINT3D X = P;
  const bool crossed = GetCrossPoint(&X, POINT3D(0, 0, 0, 1), n, P, D);
  m_stencilMtx.m_element[3][0] = X.x - P.x;
  m_stencilMtx.m_element[3][1] = X.y - P.y;
  m_stencilMtx.m_element[3][2] = X.z - P.z;
  // A side hit is final only between the depth planes, -2000 to -10 by default. Otherwise the
  // stretch just stored stays as the fallback of the far plane branch.
  if (crossed && m_fFarZPlane <= X.z && X.z <= m_fNearZPlane) return true;
  POINT3D Y;
  if (L.z > 0.0f || std::fabs(L.z) < 0.0001f) {
    if (P.z < m_fFarZPlane) return false;
    if (!GetCrossPointWithZPlane(&Y, P, D, m_fFarZPlane)) return crossed;
    const float z = m_fFarZPlane;
    if (CalcLeftSideLimit(s, z) < Y.x && Y.x < CalcRightSideLimit(s, z) && CalcDownSideLimit(s, z) < Y.y &&
        Y.y < CalcUpSideLimit(s, z)) {
      m_stencilMtx.m_element[3][0] = Y.x - P.x;
      m_stencilMtx.m_element[3][1] = Y.y - P.y;
      m_stencilMtx.m_element[3][2] = Y.z - P.z;
    } else if (!crossed) {
      return false;  // neither plane gives a stretch
    }
    return true;
  }
  if (P.z > m_fNearZPlane) return false;
  if (!GetCrossPointWithZPlane(&Y, P, D, m_fNearZPlane)) return false;
  m_stencilMtx.m_element[3][0] = Y.x - P.x;
  m_stencilMtx.m_element[3][1] = Y.y - P.y;
  m_stencilMtx.m_element[3][2] = Y.z - P.z;
  return true;
}

void StencilShadowMeshFrame::FillDisplayList() {
  Camera* cam = GetCamera(0);
  if (cam == nullptr) return;
  POINT3D L;
  // A true result also means the camera has a viewport, which the screen matrix below needs.
  if (!CalcStencilMtx(&L)) {
    m_lpMesh = nullptr;
    return;
  }
  m_lpMesh = m_lpSvMesh;
  LocalMatrix(&m_mtx);
  if (MeshFrame* parent = GetParent(); parent != nullptr) m_mtx.MulMatrixFromRight(&parent->m_mtx);
  Matrix stretch = m_stencilMtx;
  m_stencilMtx = m_mtx;
  m_stencilMtx.MulMatrixFromRight(&cam->m_mtx);
  m_stencilMtx.MulMatrixFromRight(&stretch);
  m_stencilMtx.MulMatrixFromRight(&cam->m_lpViewPort->m_scrMtx);
  ScratchPad* spr = GetSPR();
  spr->Open();
  unsigned int* cursor = spr->GetCurrentPtr();
  Put32(&cursor, 0x10000005u);
  Put32(&cursor, 0);
  Put32(&cursor, 0x11000000u);
  Put32(&cursor, 0x6C050000u | kStencilAddr);
  for (int i = 0; i < 16; ++i) PutFloat(&cursor, m_stencilMtx.m_element[i / 4][i % 4]);
  PutFloat(&cursor, L.x);
  PutFloat(&cursor, L.y);
  PutFloat(&cursor, L.z);
  PutFloat(&cursor, 0.0f);
  SendPacket(spr, cursor);
  m_lpMesh = m_lpSvMesh;
  MeshFrame::FillDisplayList();
}
