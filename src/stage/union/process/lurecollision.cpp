// The lure's and the sinker's lake-bed queries and collision response.
#include <cmath>

#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/lurevector.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/collision/topographies.h"
#include "system/collision/topography.h"

using namespace lurevec;

namespace {

// How far the sinker's centre lies behind its origin along its axis, by rig,
// in units of the sinker frame's z scale.
const float afToSinkerCenterOffsetTbl[RK_MAXNUM] = {0.0f, 0.0f, 1.05f, 1.05f, 0.45f, 0.855f};

// A hit counts only when it faces the motion that found it.
bool Faces(const Colobstacle& hit, const POINT3D& motion) {
  return hit.m_Poly != nullptr && Dot(Normalized(motion), hit.m_Poly->normal.Point()) < 0.0f;
}

bool FacesOwnMotion(const Colobstacle& hit) { return Faces(hit, Sub(hit.m_PostPos, hit.m_PrePos)); }

bool SamePoint(const POINT3D& a, const POINT3D& b) {
  return std::fabs(a.x - b.x) < LureOperatorProc::kSamePointTolerance &&
         std::fabs(a.y - b.y) < LureOperatorProc::kSamePointTolerance &&
         std::fabs(a.z - b.z) < LureOperatorProc::kSamePointTolerance;
}

// Shortens a slide from y by g × l so that it ends at the surface s rather
// than leaving the water; a slide too short to matter is levelled instead.
void KeepUnderSurface(float y, float s, POINT3D* g, float* l) {
  const float rise = g->y * *l;
  if (y + rise <= s) return;
  if (std::fabs(rise) < LureOperatorProc::kSurfaceTolerance) {
    g->y = 0.0f;
    *g = Normalized(*g);
    return;
  }
  *l = g->y != 0.0f ? std::fmax(0.0f, (s - y) / g->y) : 0.0f;
}

}  // namespace

// ---- queries

void LureOperatorProc::SetLureTopographies(Topographies* lpTopographies, unsigned char slot) {
  if (slot < kTopographySlotNum) m_lpLureTopographies[slot] = lpTopographies;
}

void LureOperatorProc::SetLureTopographiesAreaNo(unsigned char areaNo, unsigned char slot) {
  if (slot < kTopographySlotNum) m_byLureTopographiesAreaNo[slot] = areaNo;
}

Topography* LureOperatorProc::GetLureCurrentTopography(POINT3D PrePos, POINT3D PostPos) {
  bool anySlot = false;
  for (Topographies* set : m_lpLureTopographies) anySlot = anySlot || set != nullptr;
  if (!anySlot) return m_lpTopographies != nullptr ? m_lpTopographies->GetCurrentTopography(&PrePos, &PostPos) : nullptr;
  // Only the start point decides the area; outside every area there is no
  // piece (the default set is not asked).
  for (unsigned int i = 0; i < kTopographySlotNum; ++i) {
    if (m_lpLureTopographies[i] == nullptr) continue;
    if (FishLureModelCreator::CheckInTopographyArea(m_byLureTopographiesAreaNo[i], POINT2D(PrePos.x, PrePos.z))) {
      return m_lpLureTopographies[i]->GetCurrentTopography(&PrePos, &PostPos);
    }
  }
  return nullptr;
}

Topography* LureOperatorProc::GetLureCurrentTopography(Outline* lpOutline) {
  if (lpOutline == nullptr) return nullptr;
  bool anySlot = false;
  for (Topographies* set : m_lpLureTopographies) anySlot = anySlot || set != nullptr;
  if (!anySlot) return m_lpTopographies != nullptr ? m_lpTopographies->GetCurrentTopography(lpOutline) : nullptr;
  lpOutline->BeginIterator();
  const OutlinePoint* first = lpOutline->GetNextOutlinePoint();
  if (first == nullptr) return nullptr;
  const POINT3D p = first->GetGlobalPos();
  for (unsigned int i = 0; i < kTopographySlotNum; ++i) {
    if (m_lpLureTopographies[i] == nullptr) continue;
    if (FishLureModelCreator::CheckInTopographyArea(m_byLureTopographiesAreaNo[i], POINT2D(p.x, p.z))) {
      return m_lpLureTopographies[i]->GetCurrentTopography(lpOutline);
    }
  }
  return nullptr;
}

Topography* LureOperatorProc::GetPrePostObstacleAtariInfo(POINT3D PrePos, POINT3D PostPos) {
  if (NoTopography()) return nullptr;
  Topography* piece = GetLureCurrentTopography(PrePos, PostPos);
  if (piece == nullptr) return nullptr;
  piece->CheckCollision(&PrePos, &PostPos);
  piece->BeginCollisionInfoIterator();
  return piece;
}

Topography* LureOperatorProc::GetObstacleAtariInfo(POINT3D& OutlinePos, float OutlineRotMatrix[4][4]) {
  if (NoTopography() || m_smpLureOutline == nullptr) return nullptr;
  LureOutline* outline = m_smpLureOutline;
  // The outline sweeps from where it stood to the pose.
  outline->Pass();
  outline->SetRotMatrix(OutlineRotMatrix);
  outline->SetGlobalPos(OutlinePos);
  Topography* piece = GetLureCurrentTopography(outline);
  if (piece == nullptr) return nullptr;
  piece->CheckCollision(outline);
  piece->BeginCollisionInfoIterator();
  return piece;
}

bool LureOperatorProc::GetAtariInfo2(POINT3D MoveVector) {
  if (NoTopography() || m_smpLureOutline == nullptr) return false;
  const POINT3D pre = m_smpLureOutline->m_CenterPos;
  POINT3D check = Add(pre, MoveVector);
  float rot[4][4];
  LureRotation(rot);
  Topography* piece = GetObstacleAtariInfo(check, rot);
  bool hit = false;
  Colobstacle first;
  if (piece != nullptr && piece->LetCollisionInfo(&first)) {
    hit = true;
    m_UnderHitCrossPos = first.m_CrossPos;
    m_UnderHitNormal = first.m_Poly != nullptr ? first.m_Poly->normal.Point() : POINT3D();
  }
  // The probe never moves the lure's outline, hit or not.
  m_smpLureOutline->SetGlobalPos(pre);
  return hit;
}

bool LureOperatorProc::GetSinkerAtariInfo(POINT3D PrevPos, POINT3D PostPos) {
  Topography* piece = GetPrePostObstacleAtariInfo(PrevPos, PostPos);
  if (piece == nullptr) return false;
  Colobstacle first;
  if (!piece->LetCollisionInfo(&first)) return false;
  m_UnderHitSinkerCrossPos = first.m_CrossPos;
  m_UnderHitSinkerNormal = first.m_Poly != nullptr ? first.m_Poly->normal.Point() : POINT3D();
  return true;
}

bool LureOperatorProc::IsHitAtari() const {
  if (m_bEnableAtari == 0) return false;
  return m_bHitAtari != 0 || m_bSinkerHitAtari != 0;
}

float LureOperatorProc::GettoOutlineDistance() const {
  if (m_smpLureModelCreator == nullptr) return 0.0f;
  const POINT3D p = m_smpLureModelCreator->GetLureOutlinePoint().m_front_point;
  const POINT3D s = m_smpMeshFrame != nullptr ? m_smpMeshFrame->s : POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
  return Length(POINT3D(p.x * s.x, p.y * s.y, p.z * s.z, 1.0f));
}

bool LureOperatorProc::NextFacingHit(Topography* lpTopography, Colobstacle* lpHit) {
  while (lpTopography->LetCollisionInfo(lpHit)) {
    if (FacesOwnMotion(*lpHit)) return true;
  }
  return false;
}

// ---- the lure's response

bool LureOperatorProc::IsLureThroughTriangleSurface(const POINT3D** alpVertexes, const POINT3D& normal,
                                                    const POINT3D& p0, const POINT3D& p1) {
  const POINT3D& v = *alpVertexes[0];
  return Dot(normal, Sub(p0, v)) * Dot(normal, Sub(p1, v)) < 0.0f;
}

POINT3D LureOperatorProc::GetSurfaceProjectVector(POINT3D Vect, POINT3D Normal, POINT3D Vertex, POINT3D CrossPos) {
  const POINT3D n = Normalized(Normal);
  // Straight into or out of the surface whatever the motion's length.
  const POINT3D dir = Normalized(Vect);
  if (SamePoint(dir, n) || SamePoint(dir, Scale(n, -1.0f))) {
    // Straight into or out of the surface: a level direction in the plane.
    POINT3D level(0.0f, 0.0f, 1.0f, 1.0f);
    if (std::fabs(n.z) >= kSamePointTolerance) {
      level = POINT3D(1.0f, 0.0f, -n.x / n.z, 1.0f);
    } else if (std::fabs(n.x) >= kSamePointTolerance) {
      level = POINT3D(-n.z / n.x, 0.0f, 1.0f, 1.0f);
    }
    return Normalized(level);
  }
  // Where the motion came from, dropped onto the plane: the slide runs from
  // there to the crossing. The signed distance keeps the projection on the
  // plane whichever side the back point lies.
  const POINT3D back = Sub(CrossPos, Scale(Vect, 10.0f));
  const float dist = Dot(n, back) - Dot(n, Vertex);
  const POINT3D projected = Sub(back, Scale(n, dist));
  return Normalized(Sub(CrossPos, projected));
}

bool LureOperatorProc::CheckLureReboundCrossPoint(Colobstacle& InfoColobstacle, Topography* lpTopography,
                                                  float fHitAfterOffset_Y, bool bDoubleHitFlag) {
  (void)lpTopography;
  if (InfoColobstacle.m_Poly == nullptr || m_smpLureOutline == nullptr) return false;
  const POINT3D n = Normalized(InfoColobstacle.m_Poly->normal.Point());
  const POINT3D* verts[3] = {&InfoColobstacle.m_aVertexes[0], &InfoColobstacle.m_aVertexes[1],
                             &InfoColobstacle.m_aVertexes[2]};
  float rot[4][4];
  LureRotation(rot);
  for (int n_try = 1; n_try <= kReboundTries; ++n_try) {
    const POINT3D v = Scale(n, kReboundStep * static_cast<float>(n_try));
    const POINT3D oldT = LurePos();
    const POINT3D p = Add(bDoubleHitFlag ? oldT : InfoColobstacle.m_CrossPos, v);
    if (IsLureThroughTriangleSurface(verts, n, InfoColobstacle.m_PrePos, p)) continue;
    POINT3D newT = Add(p, InfoColobstacle.m_Offset);
    newT.y += fHitAfterOffset_Y;
    SetLurePos(newT);
    const POINT3D start = bDoubleHitFlag ? oldT : Add(InfoColobstacle.m_CrossPos, InfoColobstacle.m_Offset);
    m_smpLureOutline->SetGlobalPos(start);
    Topography* piece = GetObstacleAtariInfo(newT, rot);
    if (piece == nullptr) return true;  // no piece there: the way is free
    const POINT3D motion = Sub(newT, start);
    Colobstacle hit;
    while (piece->LetCollisionInfo(&hit)) {
      if (Faces(hit, motion)) return false;
    }
    return true;
  }
  return false;
}

void LureOperatorProc::CheckAtari() {
  LureOutline* outline = m_smpLureOutline;
  if (outline == nullptr) {
    m_bHitAtari = 0;
    return;
  }
  if (m_bEnableAtari == 0 || !IsEnable()) {
    outline->SetGlobalPos(LurePos());
    m_bHitAtari = 0;
    return;
  }
  POINT3D t = LurePos();
  const POINT3D prevPos = outline->m_CenterPos;
  float rot[4][4];
  LureRotation(rot);
  outline->SetGlobalPos(Sub(prevPos, Scale(Normalized(Sub(t, prevPos)), kBackOff)));
  m_bPrevHitAtari = m_bHitAtari;

  Topography* piece = GetObstacleAtariInfo(t, rot);
  Colobstacle h;
  m_bHitAtari = (piece != nullptr && NextFacingHit(piece, &h)) ? 1 : 0;
  if (m_bHitAtari == 0) {
    // Without a lake bed the sweep never moved the outline: the next check
    // must start from where the lure is, not from behind it.
    outline->SetGlobalPos(t);
    return;
  }
  m_wAtariID = h.m_Poly->id;

  // A second facing hit elsewhere tells a corner from one surface.
  Colobstacle h2;
  bool second = false;
  while (NextFacingHit(piece, &h2)) {
    if (!SamePoint(h2.m_CrossPos, h.m_CrossPos)) {
      second = true;
      break;
    }
  }

  // Two triangles of one plane (a floor split into triangles) are one
  // surface, not a corner.
  const bool corner = second && h2.m_Poly != h.m_Poly &&
                      !SamePoint(h2.m_Poly->normal.Point(), h.m_Poly->normal.Point());
  if (corner) {
    // A corner: rise straight up by the motion's length unless a ceiling
    // is in the way.
    t = prevPos;
    SetLurePos(t);
    outline->SetGlobalPos(prevPos);
    POINT3D raised = prevPos;
    raised.y += Length(Sub(h.m_PostPos, h.m_PrePos));
    Topography* up = GetObstacleAtariInfo(raised, rot);
    bool blocked = false;
    Colobstacle c;
    while (up != nullptr && up->LetCollisionInfo(&c)) {
      if (Faces(c, Sub(raised, prevPos))) {
        blocked = true;
        break;
      }
    }
    t = blocked ? prevPos : raised;
    outline->SetGlobalPos(t);
    SetLurePos(t);
    m_LureTargetPos = t;
    return;
  }

  Colobstacle answered = h;
  if (second && Length(Sub(h2.m_PostPos, h2.m_CrossPos)) >= Length(Sub(h.m_PostPos, h.m_CrossPos))) answered = h2;
  m_CrossPos = answered.m_CrossPos;
  m_Normal = answered.m_Poly->normal.Point();
  const POINT3D correctVect = Sub(t, Add(answered.m_CrossPos, answered.m_Offset));
  if (!CheckLureReboundCrossPoint(answered, piece, 0.0f, false)) {
    SetLurePos(prevPos);
    outline->SetGlobalPos(prevPos);
    m_LureTargetPos = prevPos;
    return;
  }
  t = LurePos();
  outline->SetGlobalPos(t);

  const bool rests = m_Normal.y >= kFloorNormalY && correctVect.y <= 0.0f && m_bLureGlideFlag == 0;
  if (!rests) {
    POINT3D g = GetSurfaceProjectVector(correctVect, m_Normal, answered.m_aVertexes[0], m_CrossPos);
    float l = Length(correctVect);
    if (m_bLureGlideFlag != 0) {
      // The line drags the lure: it slides by how far the leader is
      // overstretched.
      const MeshFrame* anchorFrame = nullptr;
      POINT3D anchor;
      bool hasAnchor = false;
      switch (m_nRigKind) {
        case RK_DROP_SHOT_RIG:
        case RK_SPRIT_SHOT_RIG: anchorFrame = m_smpRigMeshFrame; break;
        case RK_TEXAS_RIG: anchorFrame = m_smpBeadsMeshFrame; break;
        case RK_CAROLINA_RIG:
          anchor = GetSwivelAnotherEyePos();
          hasAnchor = m_smpSwivelMeshFrame != nullptr;
          break;
        default: break;
      }
      if (anchorFrame != nullptr) {
        anchor = anchorFrame->t;
        hasAnchor = true;
      }
      if (hasAnchor) l = Length(Sub(anchor, t)) - m_fLureToSinkerLineLength;
    }
    const float s = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
    if (t.y >= s || s - t.y < kSurfaceTolerance) t.y = s;
    KeepUnderSurface(t.y, s, &g, &l);
    t = Add(t, Scale(g, l));

    // The slide itself may run into the bed: then step back to where the
    // slide began, lifted by this frame's rise.
    const POINT3D p2 = outline->m_CenterPos;
    outline->SetGlobalPos(Sub(p2, Scale(Normalized(Sub(t, p2)), kBackOff)));
    Topography* again = GetObstacleAtariInfo(t, rot);
    Colobstacle c;
    if (again != nullptr && NextFacingHit(again, &c)) {
      // Back to where the slide began, lifted by this frame's rise. A
      // sinking frame must not lower it (that would sink it into the bed it
      // rests on), and a lift into a ceiling is not taken.
      t = p2;
      outline->SetGlobalPos(p2);
      if (m_LureMoveValue.y > 0.0f) {
        POINT3D lifted = p2;
        lifted.y += m_LureMoveValue.y;
        Topography* up = GetObstacleAtariInfo(lifted, rot);
        bool blocked = false;
        while (up != nullptr && up->LetCollisionInfo(&c)) blocked = blocked || Faces(c, Sub(lifted, p2));
        if (!blocked) t = lifted;
      }
    }
    outline->SetGlobalPos(t);
  }
  SetLurePos(t);
  m_LureTargetPos = t;
}

// ---- the sinker's response

bool LureOperatorProc::SinkerRebound(const Colobstacle& hit, POINT3D* lpP) {
  const POINT3D n = Normalized(hit.m_Poly->normal.Point());
  const POINT3D* verts[3] = {&hit.m_aVertexes[0], &hit.m_aVertexes[1], &hit.m_aVertexes[2]};
  for (int n_try = 1; n_try <= kReboundTries; ++n_try) {
    const POINT3D p = Add(hit.m_CrossPos, Scale(n, kReboundStep * static_cast<float>(n_try)));
    if (IsLureThroughTriangleSurface(verts, n, hit.m_PrePos, p)) continue;
    *lpP = p;
    return true;
  }
  return false;
}

void LureOperatorProc::PutSinkerBack() {
  m_smpRigMeshFrame->t = m_PrevSinkerPos;
  m_SinkerTargetPos = m_PrevSinkerPos;
}

void LureOperatorProc::CheckSinkerAtari() {
  if (m_bEnableAtari == 0 || !IsRigEnable()) {
    m_bSinkerHitAtari = 0;
    return;
  }
  MeshFrame* sinker = m_smpRigMeshFrame;
  const POINT3D t = sinker->t;
  const POINT3D dir = Normalized(Sub(t, m_PrevSinkerPos));
  const POINT3D back = Sub(m_PrevSinkerPos, Scale(dir, kBackOff));
  m_bPrevSinkerHitAtari = m_bSinkerHitAtari;

  const unsigned int rig = static_cast<unsigned int>(m_nRigKind) < RK_MAXNUM ? m_nRigKind : 0;
  const float d = afToSinkerCenterOffsetTbl[rig] * sinker->s.z;
  // The split shot is centred on its origin; the others' centre lies
  // behind it along the sinker's axis.
  const POINT3D off = m_nRigKind == RK_SPRIT_SHOT_RIG ? POINT3D(0.0f, 0.0f, 0.0f, 1.0f)
                                                      : Scale(m_SinkerDirection, -d);
  // The segment reaches the sinker's half size ahead in its travel.
  const POINT3D lead = Scale(dir, d);
  const POINT3D segStart = Add(back, off);
  const POINT3D segEnd = Add(Add(t, off), lead);
  const auto place = [&](const POINT3D& p) {
    sinker->t = Sub(Sub(p, lead), off);
    m_SinkerTargetPos = sinker->t;
  };

  Topography* piece = GetPrePostObstacleAtariInfo(segStart, segEnd);
  Colobstacle h;
  if (piece == nullptr || !piece->LetCollisionInfo(&h) || !FacesOwnMotion(h)) {
    m_bSinkerHitAtari = 0;
    return;
  }
  m_bSinkerHitAtari = 1;
  m_wSinkerAtariID = h.m_Poly->id;
  m_SinkerCrossPos = h.m_CrossPos;
  m_SinkerNormal = h.m_Poly->normal.Point();

  POINT3D p;
  if (!SinkerRebound(h, &p)) {
    PutSinkerBack();
    return;
  }
  Colobstacle c;
  Topography* check = GetPrePostObstacleAtariInfo(m_SinkerCrossPos, p);
  if (check != nullptr && NextFacingHit(check, &c)) {
    PutSinkerBack();
    return;
  }

  const bool rests = m_SinkerNormal.y >= kFloorNormalY && (segEnd.y - m_SinkerCrossPos.y) <= 0.0f &&
                     m_bSinkerGlideFlag == 0 && m_bFishBiteLureFlag == 0;
  if (rests) {
    place(p);
    return;
  }

  POINT3D v = dir;
  float l = Length(Sub(segEnd, m_SinkerCrossPos));
  if (m_bSinkerGlideFlag != 0) {
    const POINT3D lure = LurePos();
    v = Normalized(Sub(lure, p));
    l = Length(Sub(lure, p)) - m_fLureToSinkerLineLength;
  }
  POINT3D g = GetSurfaceProjectVector(v, m_SinkerNormal, h.m_aVertexes[0], m_SinkerCrossPos);
  KeepUnderSurface(p.y, m_fWaterSurface_Y + m_fWaterSurface_Offset_Y, &g, &l);
  const POINT3D before = p;
  p = Add(p, Scale(g, l));

  const POINT3D d2 = Normalized(Sub(p, before));
  Colobstacle h2;
  Topography* second = GetPrePostObstacleAtariInfo(Sub(before, Scale(d2, kBackOff)), p);
  if (second == nullptr || !NextFacingHit(second, &h2)) {
    place(p);
    return;
  }
  m_SinkerCrossPos = h2.m_CrossPos;
  m_SinkerNormal = h2.m_Poly->normal.Point();
  const float l2 = Length(Sub(p, h2.m_CrossPos));
  POINT3D q;
  if (!SinkerRebound(h2, &q)) {
    // The slide found no free side: stay where the first rebound was free.
    place(before);
    return;
  }
  q.y += l2;
  Topography* last = GetPrePostObstacleAtariInfo(m_SinkerCrossPos, q);
  if (last != nullptr && NextFacingHit(last, &c)) {
    PutSinkerBack();
    return;
  }
  place(q);
}
