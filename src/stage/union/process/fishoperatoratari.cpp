// Lake-bed collision of a fish: after the fish has moved for the frame its
// outline is swept from where it was to where it is; a hit puts the fish
// back on the face, 0.01 off it, and lets it glide along the face for the
// rest of its move; a glide is checked once more; two points on two faces
// (a crease) lift the fish instead; the fish stays under the surface. Only
// hits on faces the point enters count (move · normal < 0).
#include <cmath>

#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishoperatorvec.h"
#include "system/calc.h"
#include "system/collision/topographies.h"
#include "system/orientationmeshframe.h"

namespace {

using fishop::kEps;

using fishop::NearZero;
// A vector that NearZero accepts comes back as it is, since it has no direction to scale. Callers
// can thus get a vector whose length is not 1.
POINT3D Unit(POINT3D v) {
  if (!NearZero(v)) Normalize(&v);
  return v;
}
float Len(const POINT3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A hit without a polygon is treated as level ground, with a normal straight up, so a downward
// move enters it and a level one does not.
POINT3D NormalOf(const Colobstacle& c) {
  return c.m_Poly != nullptr ? c.m_Poly->normal.Point() : POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
}
// Uses the hit's own start and end, not the fish's move. A move of (0, -1, 0) on a floor with
// normal (0, 1, 0) gives -1 and counts; swimming along that floor gives 0 and does not.
bool Entering(const Colobstacle& c) {
  const POINT3D move = Unit(SubPoint3D(c.m_PostPos, c.m_PrePos));
  return CalcDotProduct(move, NormalOf(c)) < 0.0f;
}
bool SamePoint(const POINT3D& a, const POINT3D& b) {
  return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps && std::fabs(a.z - b.z) < kEps;
}

}  // namespace

// A null set is accepted and empties the slot, because the lookups skip null entries. The pointer
// is just stored; the set it replaces is not deleted here.
bool FishOperatorProc::SetFishTopographies(Topographies* lpTopographies, unsigned char byNo) {
  if (byNo >= kTopographySlots) return false;
  m_lpFishTopographies[byNo] = lpTopographies;
  return true;
}

// The area number belongs to the set in the same slot: the lookups read both arrays with one
// index, so the two must be set as a pair.
bool FishOperatorProc::SetFishTopographiesAreaNo(unsigned char byAreaNo, unsigned char byNo) {
  if (byNo >= kTopographySlots) return false;
  m_byFishTopographiesAreaNo[byNo] = byAreaNo;
  return true;
}

// The first filled slot whose area holds p0 decides, even if p1 lies in another area. The general
// set is used when no slot is filled; with filled slots and p0 outside their areas the result is
// null, which callers treat as no hit.
Topography* FishOperatorProc::GetFishCurrentTopography(POINT3D p0, POINT3D p1) {
  bool any = false;
  for (unsigned int i = 0; i < kTopographySlots; ++i) {
    if (m_lpFishTopographies[i] == nullptr) continue;
    any = true;
    POINT2D at;
    at.x = p0.x;
    // Areas are tested in plan, so the second coordinate is the world z and the height plays no
    // part.
    at.y = p0.z;
    if (FishLureModelCreator::CheckInTopographyArea(m_byFishTopographiesAreaNo[i], at)) {
      return m_lpFishTopographies[i]->GetCurrentTopography(&p0, &p1);
    }
  }
  if (any || m_lpTopographies == nullptr) return nullptr;
  return m_lpTopographies->GetCurrentTopography(&p0, &p1);
}

Topography* FishOperatorProc::GetFishCurrentTopography(Outline* lpOutline) {
  if (lpOutline == nullptr) return nullptr;
  bool any = false;
  for (Topographies* set : m_lpFishTopographies) any = any || set != nullptr;
  if (!any) return m_lpTopographies != nullptr ? m_lpTopographies->GetCurrentTopography(lpOutline) : nullptr;
  FishOutline* o = m_smpFishOutline.get();
  if (o == nullptr) return nullptr;
  const POINT3D saved = o->m_CenterPos;
  // The area is picked by where the first outline point lies with the fish at its present
  // position. The outline is moved there just to read that point, then put back, so that the sweep
  // prepared by the caller keeps its end.
  o->SetGlobalPos(GetFishPosition());
  const POINT3D g = o->m_OutlinePoint[0].GetGlobalPos();
  o->SetGlobalPos(saved);
  POINT2D at;
  at.x = g.x;
  at.y = g.z;
  for (unsigned int i = 0; i < kTopographySlots; ++i) {
    if (m_lpFishTopographies[i] == nullptr) continue;
    if (FishLureModelCreator::CheckInTopographyArea(m_byFishTopographiesAreaNo[i], at)) {
      return m_lpFishTopographies[i]->GetCurrentTopography(lpOutline);
    }
  }
  return nullptr;
}

// Sweeps the outline from where the caller left it to OutlinePos, so the start must be set with
// SetGlobalPos beforehand. The outline stays at OutlinePos afterwards, and a caller that needs the
// old place has to save and restore it. Hits are then read one by one with LetCollisionInfo.
Topography* FishOperatorProc::GetObstacleAtariInfo(POINT3D& OutlinePos, const float (*OutlineRotMatrix)[4]) {
  FishOutline* o = m_smpFishOutline.get();
  if (o == nullptr || (m_lpTopographies == nullptr && m_lpFishTopographies[0] == nullptr)) return nullptr;
  o->Pass();
  o->SetRotMatrix(OutlineRotMatrix);
  o->SetGlobalPos(OutlinePos);
  Topography* topo = GetFishCurrentTopography(o);
  if (topo == nullptr) return nullptr;
  topo->CheckCollision(o);
  topo->BeginCollisionInfoIterator();
  return topo;
}

// Tests a single segment instead of the outline and hands out the first hit, without asking
// whether the move enters the face.
bool FishOperatorProc::GetPrePostObstacleAtariInfo(POINT3D PrePos, POINT3D PostPos, Colobstacle* InfoColobstacle) {
  if (InfoColobstacle == nullptr || (m_lpTopographies == nullptr && m_lpFishTopographies[0] == nullptr)) return false;
  Topography* topo = GetFishCurrentTopography(PrePos, PostPos);
  if (topo == nullptr) return false;
  topo->CheckCollision(&PrePos, &PostPos);
  topo->BeginCollisionInfoIterator();
  return topo->LetCollisionInfo(InfoColobstacle);
}

bool FishOperatorProc::GetPointToPointAtariInfo(POINT3D Point1, POINT3D Point2, POINT3D* CrossPos) {
  Colobstacle hit;
  const bool found = GetPrePostObstacleAtariInfo(Point1, Point2, &hit);
  // CrossPos is written on a miss too, so the caller must look at the return value before using
  // it.
  if (CrossPos != nullptr) *CrossPos = hit.m_CrossPos;
  return found;
}

// Sweeps from the fish's position to that position plus Vect without moving the fish. The outline
// is put back, but m_bHitAtari is overwritten with the result, and HitPoint is left alone on a
// miss.
bool FishOperatorProc::GetVectorHitPoint(POINT3D Vect, POINT3D* HitPoint) {
  FishOutline* o = m_smpFishOutline.get();
  if (o == nullptr || (m_lpTopographies == nullptr && m_lpFishTopographies[0] == nullptr)) return false;
  const POINT3D saved = o->m_CenterPos;
  const POINT3D t0 = GetFishPosition();
  o->SetGlobalPos(t0);
  POINT3D end = AddPoint3D(t0, Vect);
  const Matrix R = GetRotMatrix();
  Topography* topo = GetObstacleAtariInfo(end, R.m_element);
  Colobstacle hit;
  m_bHitAtari = topo != nullptr && topo->LetCollisionInfo(&hit);
  o->SetGlobalPos(saved);
  if (m_bHitAtari && HitPoint != nullptr) *HitPoint = hit.m_CrossPos;
  return m_bHitAtari != 0;
}

// The sweep starts where the outline stands, not at GetFishPosition. It replaces m_bHitAtari, so a
// caller that needs the frame's own contact flag must save it first, as
// CheckAtariFrontFishFighting does.
bool FishOperatorProc::CheckNextPointAtari(POINT3D NextPoint, Colobstacle* InfoColobstacle) {
  FishOutline* o = m_smpFishOutline.get();
  if (!m_bEnableAtari || o == nullptr || InfoColobstacle == nullptr) return false;
  const POINT3D saved = o->m_CenterPos;
  const Matrix R = GetRotMatrix();
  Topography* topo = GetObstacleAtariInfo(NextPoint, R.m_element);
  m_bHitAtari = topo != nullptr && topo->LetCollisionInfo(InfoColobstacle);
  o->SetGlobalPos(saved);
  return m_bHitAtari != 0;
}

// Compares the signed distances of both points from the face's plane: 2 and -1 give -2, a
// crossing, while a point exactly on the plane gives 0 and is none. The triangle's edges are not
// looked at.
bool FishOperatorProc::IsFishThroughTriangleSurface(const POINT3D* const* vertexes, const POINT3D& normal,
                                                    const POINT3D& p0, const POINT3D& p1) {
  if (vertexes == nullptr || vertexes[0] == nullptr) return false;
  const float a = CalcDotProduct(normal, SubPoint3D(p0, *vertexes[0]));
  const float b = CalcDotProduct(normal, SubPoint3D(p1, *vertexes[0]));
  return a * b < 0.0f;
}

// Looks for a place just off the face, 0.01 to 0.04 along the normal, and sweeps the outline to
// it. The fish has already been moved there when the sweep reports a blocking face, so on false
// the caller must put fish and outline back.
bool FishOperatorProc::CheckFishReboundCrossPoint(Colobstacle& info, Topography* lpTopography, bool bDoubleHitFlag) {
  (void)lpTopography;
  FishOutline* o = m_smpFishOutline.get();
  if (o == nullptr) return false;
  const POINT3D before = GetFishPosition();
  const POINT3D normal = Unit(NormalOf(info));
  const POINT3D* v[3] = {&info.m_aVertexes[0], &info.m_aVertexes[1], &info.m_aVertexes[2]};
  for (int k = 1; k <= 4; ++k) {
    const POINT3D n = MulPoint3D(normal, 0.01f * static_cast<float>(k));
    const POINT3D P = AddPoint3D(bDoubleHitFlag ? before : info.m_CrossPos, n);
    // A candidate on the other side of the plane from the point's start would leave it behind the
    // face, so the next one, 0.01 further out, is tried.
    if (IsFishThroughTriangleSurface(v, normal, info.m_PrePos, P)) continue;
    POINT3D t1 = AddPoint3D(P, info.m_Offset);
    SetFishPosition(t1);
    const POINT3D S = bDoubleHitFlag ? before : AddPoint3D(info.m_CrossPos, info.m_Offset);
    o->SetGlobalPos(S);
    const POINT3D D = Unit(SubPoint3D(t1, S));
    const Matrix R = GetRotMatrix();
    Topography* topo = GetObstacleAtariInfo(t1, R.m_element);
    if (topo != nullptr) {
      Colobstacle hit;
      while (topo->LetCollisionInfo(&hit)) {
        // A face that opposes the small step off the contact ends the search at once; greater
        // distances are not tried after that.
        if (CalcDotProduct(D, NormalOf(hit)) < 0.0f) return false;
      }
    }
    return true;
  }
  return false;
}

void FishOperatorProc::CheckAtari() {
  FishOutline* o = m_smpFishOutline.get();
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (frame == nullptr) return;
  if (!m_bEnableAtari) {
    // The outline keeps following the fish while collision is off. Otherwise the first sweep after
    // switching it on would run from the place where it was switched off.
    if (o != nullptr) o->SetGlobalPos(frame->t);
    m_bPrevHitAtari = 0;
    return;
  }
  if (o == nullptr) return;
  const Matrix Rm = GetRotMatrix();
  // R points into Rm, so Rm has to live as long as the sweeps and the resolve lambda below use it.
  const float (*R)[4] = Rm.m_element;
  POINT3D t1 = frame->t;

  // 3. At or above the surface: the casting area's set only.
  if (t1.y >= m_fWaterSurface_Y && m_lpCastingTopographies != nullptr) {
    o->Pass();
    o->SetRotMatrix(R);
    o->SetGlobalPos(t1);
    Topography* topo = m_lpCastingTopographies->GetCurrentTopography(o);
    if (topo != nullptr) {
      topo->CheckCollision(o);
      topo->BeginCollisionInfoIterator();
      Colobstacle hit;
      if (topo->LetCollisionInfo(&hit)) SetFishPosition(AddPoint3D(t1, hit.m_Offset));
    }
    return;
  }

  // 4. Under water: sweep from a tenth of a unit behind where the fish was.
  const POINT3D PrevPos = o->m_CenterPos;
  const POINT3D MoveVector = Unit(SubPoint3D(t1, PrevPos));
  o->SetRotMatrix(R);
  // A point lying right on a face at PrevPos would have no distance left to cross it; starting a
  // little back lets the sweep meet that face.
  o->SetGlobalPos(SubPoint3D(PrevPos, MulPoint3D(MoveVector, 0.1f)));
  Topography* topo = GetObstacleAtariInfo(t1, R);

  // 5, 6. The first entering hit, and an entering hit of another point.
  // Returns whether a hit was found; `other` tells whether a second one was.
  const auto readHits = [](Topography* tp, Colobstacle* first, Colobstacle* other, bool* hasOther) {
    *hasOther = false;
    if (tp == nullptr) return false;
    Colobstacle hit;
    bool found = false;
    while (tp->LetCollisionInfo(&hit)) {
      if (!Entering(hit)) continue;
      if (!found) {
        *first = hit;
        found = true;
      } else if (!SamePoint(hit.m_PostPos, first->m_PostPos)) {
        *other = hit;
        *hasOther = true;
        // Two hits with different end points are enough to tell a crease from a plain contact.
        // Further faces met by the first point were passed over above, and the remaining hits stay
        // unread.
        break;
      }
    }
    return found;
  };
  // 7-10 for one hit pair: the rebound, or the crease lift. Returns 0 for a
  // rebound made (t at the corrected place), 1 for an end (t settled).
  const auto resolve = [&](Colobstacle& info, Colobstacle& other, bool hasOther, const POINT3D& creaseBase,
                           const POINT3D& failBase, POINT3D* cross, POINT3D* normal, Colobstacle* chosenOut) {
    Colobstacle chosen = info;
    if (hasOther) {
      if (info.m_Poly == other.m_Poly) {
        const float di = Len(SubPoint3D(info.m_PostPos, info.m_CrossPos));
        const float dother = Len(SubPoint3D(other.m_PostPos, other.m_CrossPos));
        // Both points hit the same face, so the one that went further past it is corrected, which
        // brings the other out as well. With 0.2 for info and 0.5 for other, other is chosen.
        chosen = di <= dother ? other : info;
      } else {
        // A crease: lift by the length of the attempted move, unless the
        // lift itself is blocked.
        SetFishPosition(creaseBase);
        o->SetGlobalPos(creaseBase);
        POINT3D lifted = creaseBase;
        // The lift is as long as the swept move: from (0, -9, 0) to (3, -9, 4) is 5 units, so a
        // base at y -9 rises to -4.
        lifted.y += Len(SubPoint3D(info.m_PostPos, info.m_PrePos));
        SetFishPosition(lifted);
        Topography* tp = GetObstacleAtariInfo(lifted, R);
        Colobstacle hit;
        bool blocked = false;
        while (tp != nullptr && tp->LetCollisionInfo(&hit)) {
          if (CalcDotProduct(SubPoint3D(lifted, creaseBase), NormalOf(hit)) < 0.0f) {
            blocked = true;
            break;
          }
        }
        if (blocked) {
          SetFishPosition(creaseBase);
          o->SetGlobalPos(creaseBase);
        }
        return 1;
      }
    }
    *cross = chosen.m_CrossPos;
    *normal = NormalOf(chosen);
    *chosenOut = chosen;
    // A failed rebound leaves the fish at the place it tried, hence both fish and outline are
    // returned to failBase before the frame's check ends.
    if (!CheckFishReboundCrossPoint(chosen, nullptr, false)) {
      SetFishPosition(failBase);
      o->SetGlobalPos(failBase);
      return 1;
    }
    return 0;
  };

  Colobstacle info, other;
  bool hasOther = false;
  if (!readHits(topo, &info, &other, &hasOther)) {
    m_bHitAtari = 0;
    m_bPrevHitAtari = 0;
    return;
  }
  m_bHitAtari = 1;
  const POINT3D remainStart = t1;
  Colobstacle chosen;
  // Remain: the part of the move beyond the contact.
  if (resolve(info, other, hasOther, PrevPos, PrevPos, &m_CrossPos, &m_Normal, &chosen) != 0) return;
  const POINT3D Remain = SubPoint3D(remainStart, AddPoint3D(chosen.m_CrossPos, chosen.m_Offset));
  // The rebound's test left the outline swept to the corrected place; setting it there explicitly
  // makes this the start of the glide's sweep, read back as PrevPos2.
  o->SetGlobalPos(GetFishPosition());
  m_GlideVector = GetSurfaceProjectVector(MoveVector, NormalOf(chosen), chosen.m_aVertexes[0], chosen.m_CrossPos);
  // If the wanted end was 3 units beyond the contact, the glide vector is multiplied by 3.
  SetFishPosition(AddPoint3D(GetFishPosition(), MulPoint3D(m_GlideVector, Len(Remain))));

  // 12, 13. The glide checked once.
  const POINT3D PrevPos2 = o->m_CenterPos;
  POINT3D t2 = GetFishPosition();
  const POINT3D dir2 = Unit(SubPoint3D(t2, PrevPos2));
  o->SetGlobalPos(SubPoint3D(PrevPos2, MulPoint3D(dir2, 0.1f)));
  topo = GetObstacleAtariInfo(t2, R);
  Colobstacle info2, other2;
  bool hasOther2 = false;
  if (!readHits(topo, &info2, &other2, &hasOther2)) {
    m_bHitSecondAtari = 0;
    m_bPrevHitSecondAtari = 0;
  } else {
    m_bHitSecondAtari = 1;
    Colobstacle chosen2;
    // A crease met while gliding lifts from the place at the start of the frame, but a failed
    // rebound falls back to the place reached by the first one. A good rebound here is final: no
    // second glide follows.
    if (resolve(info2, other2, hasOther2, PrevPos, PrevPos2, &m_SecondCrossPos, &m_SecondNormal, &chosen2) != 0) {
      return;
    }
    o->SetGlobalPos(GetFishPosition());
    m_bPrevHitSecondAtari = 1;
  }
  // 14. Never up to the surface.
  if (GetFishPosition().y > m_fWaterSurface_Y - 0.01f) {
    SetFishPosition(PrevPos);
    o->SetGlobalPos(PrevPos);
  }
}

void FishOperatorProc::CheckFishOverWaterSurface() {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (frame == nullptr) return;
  // L is the ceiling for ordinary swimming. A hooked fish is held 1.5 below the surface, other
  // states by their own limit.
  const float L = m_nFishState == FISH_STATE_FIGHTING ? m_fWaterSurface_Y - 1.5f
                                                      : m_fWaterSurface_Y + m_fLimitApproachSurface_Y;
  // The permission to be above L ends once the fish has sunk below it. This is done before the
  // early return, so it also happens during a gills wash or landing.
  if (frame->t.y < L) m_bOverWaterSurface = 0;
  if ((m_smpFishMotion.get() != nullptr && m_smpFishMotion->IsGillsWashMotion()) ||
      m_nFishState == FISH_STATE_LANDING) {
    return;
  }
  if (m_bOverWaterSurface) {
    if (frame->t.y > m_fWaterSurface_Y) frame->t.y = m_fWaterSurface_Y;
  } else if (frame->t.y > L) {
    const auto step = m_nFishToLureTransStep;
    if (step == FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT || step == FISH_TOLURE_TRANS_BAIT_MOTION_WAIT ||
        step == FISH_TOLURE_TRANS_WAIT_HOOKING) {
      if (frame->t.y > m_fWaterSurface_Y) frame->t.y = m_fWaterSurface_Y;
      // The flag lets a fish that rose to bite stay between L and the surface afterwards. With the
      // surface at 0 and L at -2, a fish at -1 stays there in a bite step, but is set to -2 in
      // other steps.
      m_bOverWaterSurface = 1;
    } else {
      frame->t.y = L;
    }
  }
}
