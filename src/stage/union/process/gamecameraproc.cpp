/*
 * Eases a camera operator's eye, look-at point and field of view toward targets the scene sets,
 * one step per frame. OnIdle calls Entry, which picks a behaviour by m_nMode and, in modes 0 and
 * 1, by the logic table. A running play logic reads the operator's current view, corrects the eye
 * target by near limit or terrain probe, eases toward it and writes the result back, so the next
 * frame starts from the operator again. m_vEyePos is both the scene's input and the probes'
 * output: a pulled-in target stays so until it is set again. m_nMainLogicStep is shared by the
 * table logics and the mode 3 camera, so a switch between them needs the step set as well.
 */
#include "gamecameraproc.h"

#include <cmath>
#include <cstring>

#include "system/cameraoperatorproc.h"
#include "system/collision/topographies.h"
#include "system/collision/topography.h"

namespace {

// The w component is not tested; the operator writes below build their points with w 1.
bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// cur + (target − cur) × rate, w 1.
POINT3D Approach(const POINT3D& cur, const POINT3D& target, float rate) {
  // Applied each frame, this closes a fixed fraction of the remaining gap: from 0 toward 8 at rate
  // 0.25 it gives 2, then 3.5. Rate 1 arrives at once.
  return POINT3D(cur.x + (target.x - cur.x) * rate, cur.y + (target.y - cur.y) * rate,
                 cur.z + (target.z - cur.z) * rate, 1.0f);
}

// The same move, made only when it is longer than the dead band of 0.01,
// so that a camera that has all but arrived does not tremble.
POINT3D ApproachDeadBand(const POINT3D& cur, const POINT3D& target, float rate) {
  // The band is measured on the scaled step, not on the remaining distance, so a low rate stops
  // earlier: at rate 0.05 the point rests once it is about 0.2 from its target.
  const float vx = (target.x - cur.x) * rate, vy = (target.y - cur.y) * rate, vz = (target.z - cur.z) * rate;
  if (std::sqrt(vx * vx + vy * vy + vz * vz) > 0.01f) {
    return POINT3D(cur.x + vx, cur.y + vy, cur.z + vz, 1.0f);
  }
  return POINT3D(cur.x, cur.y, cur.z, 1.0f);
}

// Moves `eye` out to `limit` from `look` along the line from look through
// it when it is nearer. On the look-at point itself that line has no
// direction; the eye then goes along +z.
void NearLimit(POINT3D* eye, const POINT3D& look, float limit) {
  // With look at the origin, the eye at z 0.5 and limit 2, the eye lands at z 2. An eye already at
  // the limit or beyond is left alone.
  const float d = GameCameraProc::Get2PointVector(*eye, look);
  if (!(d < limit)) return;
  float dx = 0.0f, dy = 0.0f, dz = 1.0f;
  if (d > 0.0f) {
    dx = (eye->x - look.x) / d;
    dy = (eye->y - look.y) / d;
    dz = (eye->z - look.z) / d;
  }
  eye->x = look.x + dx * limit;
  eye->y = look.y + dy * limit;
  eye->z = look.z + dz * limit;
}

// Field of view by eye height: wider under the surface.
float FovyByHeight(float y) { return y <= 0.0f ? GameCameraProc::kFovy30 : GameCameraProc::kFovy28; }

// A topography that keeps answering hits would hold the frame; no piece of
// a lake has this many obstacles along one probe.
constexpr int kMaxHitsPerPiece = 4096;

}  // namespace

GameCameraProc::LakeBedLookup GameCameraProc::s_pfnLakeBedLookup = nullptr;

// The position in this table is the logic number given to ChangeLogic, so the order must not
// change and a new entry goes together with kLogicNum.
const GameCameraProc::LogicFunc GameCameraProc::GM_CameraLogicTable[kLogicNum] = {
    &GameCameraProc::LogicNone,    &GameCameraProc::LogicEngine,     &GameCameraProc::LogicCasting,
    &GameCameraProc::LogicRetrieve, &GameCameraProc::LogicFighting,  &GameCameraProc::LogicLanding,
    &GameCameraProc::LogicDemoCamera, &GameCameraProc::LogicDebug,   &GameCameraProc::LogicCameraEdit,
};

GameCameraProc::GameCameraProc(CameraOperatorProc* lpCameraOperatorProc)
    : m_pCameraOperatorProc(lpCameraOperatorProc) {
  SetProcessName("GameCameraProc");
  ClearEditSlots();
}

// Zero bytes make every field 0.0f, which is the record that closes a path, so cleared slots hold
// an empty path.
void GameCameraProc::ClearEditSlots() { std::memset(m_CameraPos, 0, sizeof(m_CameraPos)); }

GameCameraProc* GameCameraProc::CreateGameCamera(Process* pParentProcess, CameraOperatorProc* lpCameraOperatorProc) {
  GameCameraProc* p = new GameCameraProc(lpCameraOperatorProc);
  p->Create(pParentProcess, PRI_NORMAL, PP_TAIL);
  p->Initialize();
  return p;
}

bool GameCameraProc::OnCreate() {
  KeepCameraPos();
  return true;
}

bool GameCameraProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

// Without an operator the values kept earlier stay as they are.
void GameCameraProc::KeepCameraPos() {
  if (m_pCameraOperatorProc == nullptr) return;
  m_vKeepLookPos = Vector(m_pCameraOperatorProc->GetLookPos(), 1.0f);
  m_vKeepEyePos = Vector(m_pCameraOperatorProc->GetPosition(), 1.0f);
  m_fKeepFovy = m_pCameraOperatorProc->GetFovy();
}

// A call refused in mode 2 is not remembered; the scene has to repeat it after that mode ends. The
// step is taken unchecked.
void GameCameraProc::ChangeLogic(int nLogicNo, int nStep) {
  if (m_nMode == 2 || nLogicNo < 0 || nLogicNo >= kLogicNum) return;
  m_nMainLogicNo = nLogicNo;
  m_nMainLogicStep = nStep;
}

void GameCameraProc::ChangeLogicStep(int nStep) {
  if (m_nMode != 2) m_nMainLogicStep = nStep;
}

// A null pointer keeps the old target. A non-finite position is accepted here, but Entry then
// skips its frames until a finite one replaces it.
void GameCameraProc::SetEyePos(const POINT3D* lpPos) {
  if (m_nMode != 2 && lpPos != nullptr) m_vEyePos = Vector(*lpPos, 1.0f);
}

void GameCameraProc::SetLookAtPos(const POINT3D* lpPos) {
  if (m_nMode != 2 && lpPos != nullptr) m_vLookPos = Vector(*lpPos, 1.0f);
}

float GameCameraProc::Get2PointVector(const POINT3D& a, const POINT3D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  if (dx == 0.0f && dy == 0.0f && dz == 0.0f) return 0.0f;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float GameCameraProc::Get2PointVector(const Vector& a, const Vector& b) {
  return Get2PointVector(static_cast<const POINT3D&>(a), static_cast<const POINT3D&>(b));
}

// One bad field stops the frame in every mode, even a field the running logic does not read. Since
// the logics ease from the operator's own values, a NaN let through once could feed itself back
// frame after frame.
bool GameCameraProc::InputsFinite() const {
  const float f[] = {m_fRot_Y,
                     m_fRot_XZ,
                     m_fRadius,
                     m_fFovy,
                     m_fBaseRot_Y,
                     m_fXOffset,
                     m_fZOffset,
                     m_fCameraEyeMoveRate,
                     m_fCameraLookAtMoveRate,
                     m_fEyeNearLimit,
                     m_fDBCameraEyeMoveRate,
                     m_fDBCameraLookAtMoveRate,
                     m_fDBCameraSpeedRate,
                     m_fFrameCounter,
                     m_fRot};
  for (float v : f) {
    if (!std::isfinite(v)) return false;
  }
  return Finite(m_vLookPos) && Finite(m_vEyePos) && Finite(m_vBasePos) && Finite(m_vLurePos) &&
         Finite(m_vFishPos) && Finite(m_SMPos);
}

bool GameCameraProc::WriteEye(const POINT3D& e) {
  if (!Finite(e)) return false;
  const POINT3D p(e.x, e.y, e.z, 1.0f);
  m_pCameraOperatorProc->SetPosition(&p);
  return true;
}

bool GameCameraProc::WriteLook(const POINT3D& l) {
  if (!Finite(l)) return false;
  const POINT3D p(l.x, l.y, l.z, 1.0f);
  m_pCameraOperatorProc->SetLookPos(&p);
  return true;
}

bool GameCameraProc::WriteFovy(float f) {
  if (!std::isfinite(f)) return false;
  m_pCameraOperatorProc->SetFovy(f);
  return true;
}

// All three values are tested before the first write, because the single writers refuse separately
// and could leave a new eye paired with an old look-at point.
void GameCameraProc::WriteCamera(const POINT3D& e, const POINT3D& l, float fovy) {
  if (!Finite(e) || !Finite(l) || !std::isfinite(fovy)) return;
  WriteEye(e);
  WriteLook(l);
  WriteFovy(fovy);
}

// Jumps straight to the targets with no easing. The field of view is not written; callers set
// m_fFovy and a later WriteCamera carries it.
void GameCameraProc::PushTargets() {
  if (!Finite(m_vEyePos) || !Finite(m_vLookPos)) return;
  WriteEye(m_vEyePos);
  WriteLook(m_vLookPos);
}

// The null test here is what lets the logics use the operator without testing it themselves. A
// skipped frame still returns true, which keeps the process alive.
bool GameCameraProc::Entry() {
  if (m_pCameraOperatorProc == nullptr || !InputsFinite()) return true;
  switch (m_nMode) {
    case 3:
      SmallFish();
      break;
    case 2:
      LogicDebug();
      break;
    case 0:
    case 1:
      // The number is tested again because m_nMainLogicNo is public and can be set without
      // ChangeLogic.
      if (m_nMainLogicNo >= 0 && m_nMainLogicNo < kLogicNum) (this->*GM_CameraLogicTable[m_nMainLogicNo])();
      break;
    default:
      break;
  }
  return true;
}

// ---- terrain probes

bool GameCameraProc::HitCameraEyeWU(POINT3D* pPre, POINT3D* pPost) {
  if (m_pTopographiesUp == nullptr) return false;
  return Probe(false, pPre, pPost, nullptr);
}

bool GameCameraProc::HitCameraEyeWD(POINT3D* pPre, POINT3D* pPost, float* pfMinRadius) {
  if (m_pTopographiesDown == nullptr) return false;
  return Probe(true, pPre, pPost, pfMinRadius);
}

bool GameCameraProc::Probe(bool bDown, POINT3D* pPre, POINT3D* pPost, float* pfMinRadius) {
  if (pPre == nullptr || pPost == nullptr || !Finite(*pPre) || !Finite(*pPost)) return false;
  const float d = Get2PointVector(*pPre, *pPost);
  // Written as negated comparisons so that an overflowed or NaN length is refused too, before it
  // is used as a divisor or turned into an int.
  if (!(d > 0.0f) || !(d <= kMaxProbeLength)) return false;
  const float ux = (pPost->x - pPre->x) / d, uy = (pPost->y - pPre->y) / d, uz = (pPost->z - pPre->z) / d;
  const int whole = static_cast<int>(d / 10.0f);
  // A remainder adds one shorter piece: length 25 gives 3 pieces, length 20 gives 2. The last
  // piece ends exactly on the given end point, which avoids rounding drift.
  const int pieces = whole + ((d - 10.0f * static_cast<float>(whole)) > 0.0f ? 1 : 0);
  // The pieces are laid out on the segment as given; a hit moves pPost only
  // in the piece that ends the walk.
  const POINT3D pre(pPre->x, pPre->y, pPre->z, 1.0f), post(pPost->x, pPost->y, pPost->z, 1.0f);
  float best = 10000.0f;
  for (int i = 0; i < pieces; ++i) {
    const float s = 10.0f * static_cast<float>(i);
    const POINT3D start(pre.x + ux * s, pre.y + uy * s, pre.z + uz * s, 1.0f);
    const POINT3D end = (i == pieces - 1) ? post
                                          : POINT3D(pre.x + ux * (s + 10.0f), pre.y + uy * (s + 10.0f),
                                                    pre.z + uz * (s + 10.0f), 1.0f);
    Topographies* set = m_pTopographiesUp;
    if (bDown) {
      if (m_pLureOperatorProc != nullptr && s_pfnLakeBedLookup != nullptr) {
        m_pTopographiesDown = s_pfnLakeBedLookup(m_pLureOperatorProc, start);
        if (m_pTopographiesDown == nullptr) return false;
      }
      set = m_pTopographiesDown;
    }
    bool any = false;
    Topography* piece = set->GetCurrentTopography(&start, &end);
    if (piece != nullptr) {
      piece->CheckCollision(pPre, pPost);
      piece->BeginCollisionInfoIterator();
      Colobstacle hit;
      for (int n = 0; n < kMaxHitsPerPiece && piece->LetCollisionInfo(&hit); ++n) {
        if (!bDown && (hit.m_Poly == nullptr || hit.m_Poly->id != 0)) continue;
        // A non-finite crossing would end up in the eye target and make InputsFinite reject the
        // following frames.
        if (!Finite(hit.m_CrossPos) || !std::isfinite(hit.m_fDistance)) continue;
        any = true;
        const float dist = bDown ? hit.m_fDistance : hit.m_fDistance + s;
        if (dist < best) {
          best = dist;
          pPost->x = hit.m_CrossPos.x;
          pPost->z = hit.m_CrossPos.z;
          if (bDown) pPost->y = hit.m_CrossPos.y + 0.1f;
        }
      }
    }
    // While nothing has been hit this hands out 10000, so a caller can compare the radius with a
    // limit without asking first whether there was a hit.
    if (bDown && pfMinRadius != nullptr) *pfMinRadius = best;
    // Pieces run from pPre outward, so stopping at the first one with a hit prefers obstacles near
    // the start; best only chooses among the hits of that piece.
    if (any) return true;
  }
  return false;
}

// ---- play logics

bool GameCameraProc::EngineStep(POINT3D* e, POINT3D* l) {
  // Entry jumps to the targets and falls into the running step in the same frame, so the easing
  // below begins from the pushed view.
  if (m_nMainLogicStep == 0) {
    PushTargets();
    m_fFovy = kFovy28;
    m_nMainLogicStep = 2;
  }
  if (m_nMainLogicStep != 2) return false;
  const POINT3D e0 = m_pCameraOperatorProc->GetPosition();
  const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
  // The probe runs before the easing because it may pull m_vEyePos in, and the camera must head
  // for the corrected point.
  HitCameraEyeWU(&m_vBasePos, &m_vEyePos);
  *e = Approach(e0, m_vEyePos, m_fCameraEyeMoveRate);
  *l = Approach(l0, m_vLookPos, m_fCameraLookAtMoveRate);
  return true;
}

void GameCameraProc::LogicEngine() {
  POINT3D e, l;
  if (EngineStep(&e, &l)) WriteCamera(e, l, m_fFovy);
}

void GameCameraProc::LogicLanding() { LogicEngine(); }

// m_bEndMove tells that the view has nearly arrived: look-at point within 20 units and eye within
// 4, measured on this frame's new positions against the target as the probe left it. On steps
// other than 0 and 2 the flag keeps its last value.
void GameCameraProc::LogicCasting() {
  POINT3D e, l;
  if (!EngineStep(&e, &l)) return;
  m_bEndMove = 0;
  if (Get2PointVector(l, m_vLookPos) < 20.0f && Get2PointVector(e, m_vEyePos) < 4.0f) m_bEndMove = 1;
  m_fFovy = FovyByHeight(e.y);
  WriteCamera(e, l, m_fFovy);
}

// A one-frame cut: the eye jumps to its target while the look-at point still eases, and the step
// returns to 2. The near limit, the probes and the field of view are left out for this frame.
void GameCameraProc::SnapEye() {
  const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
  const POINT3D l = Approach(l0, m_vLookPos, m_fCameraLookAtMoveRate);
  if (Finite(m_vEyePos) && Finite(l)) {
    WriteEye(m_vEyePos);
    WriteLook(l);
  }
  m_nMainLogicStep = 2;
}

// The surface band is applied before the field of view is chosen, so the two agree: an eye
// computed at y 0.3 is put at −2 and gets the under-water value kFovy30.
void GameCameraProc::MoveWithDeadBand(const POINT3D& e0, const POINT3D& l0, bool bSurfaceBand) {
  POINT3D e = ApproachDeadBand(e0, m_vEyePos, m_fCameraEyeMoveRate);
  const POINT3D l = ApproachDeadBand(l0, m_vLookPos, m_fCameraLookAtMoveRate);
  // The eye never hangs in the band at the surface, where the picture
  // would be cut by the water line.
  if (bSurfaceBand && e.y < 0.5f && e.y > -2.0f) e.y = -2.0f;
  m_fFovy = FovyByHeight(e.y);
  WriteCamera(e, l, m_fFovy);
}

void GameCameraProc::LogicRetrieve() {
  m_bCameraHitFlag = 0;
  switch (m_nMainLogicStep) {
    // Step 1 is the entry with a cut; it also resets the near limit. Step 0 only moves on to step
    // 2, so the camera glides over from wherever it was.
    case 1:
      PushTargets();
      m_fFovy = kFovy28;
      m_fEyeNearLimit = 2.0f;
      [[fallthrough]];
    case 0:
      m_nMainLogicStep = 2;
      [[fallthrough]];
    case 2: {
      const POINT3D e0 = m_pCameraOperatorProc->GetPosition();
      const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
      // The near limit comes before the probe so that terrain has the last word: the probe may
      // bring the eye closer than the limit.
      NearLimit(&m_vEyePos, m_vLookPos, m_fEyeNearLimit);
      if (m_vEyePos.y <= 0.0f) {
        float radius = 10000.0f;
        m_bCameraHitFlag = HitCameraEyeWD(&m_vLurePos, &m_vEyePos, &radius) ? 1 : 0;
        // The flag reports only close terrain: a hit at 1.5 keeps it, a hit at 6 clears it, though
        // the eye target has been pulled in either way.
        if (radius > 2.0f) m_bCameraHitFlag = 0;
      } else {
        HitCameraEyeWU(&m_vLurePos, &m_vEyePos);
      }
      MoveWithDeadBand(e0, l0, false);
      break;
    }
    case 3:
      SnapEye();
      break;
    default:
      break;
  }
}

void GameCameraProc::LogicFighting() {
  m_bCameraHitFlag = 0;
  switch (m_nMainLogicStep) {
    // Here step 0 is the entry with the cut, unlike the retrieve logic, where step 1 makes it.
    case 0:
      PushTargets();
      m_fFovy = kFovy30;
      m_fEyeNearLimit = 2.0f;
      m_nMainLogicStep = 2;
      [[fallthrough]];
    case 2: {
      POINT3D e0 = m_pCameraOperatorProc->GetPosition();
      const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
      NearLimit(&m_vEyePos, m_vLookPos, m_fEyeNearLimit);
      if (m_vEyePos.y < 0.0f) {
        // The probe starts from a copy raised by 0.5, so m_vFishPos itself is unchanged.
        POINT3D pre(m_vFishPos.x, m_vFishPos.y + 0.5f, m_vFishPos.z, 1.0f);
        float radius = 10000.0f;
        // Any hit sets the flag, whatever its distance; the retrieve logic's limit of 2 does not
        // apply here.
        m_bCameraHitFlag = HitCameraEyeWD(&pre, &m_vEyePos, &radius) ? 1 : 0;
      } else if (m_bEnableCameraHit) {
        // Starting the easing at the pulled-in target leaves no distance to cover, so the eye cuts
        // there in one frame instead of gliding through the obstacle.
        if (HitCameraEyeWU(&m_vBasePos, &m_vEyePos)) e0 = POINT3D(m_vEyePos.x, m_vEyePos.y, m_vEyePos.z, 1.0f);
      }
      MoveWithDeadBand(e0, l0, true);
      break;
    }
    case 3:
      SnapEye();
      break;
    default:
      break;
  }
}

// Follows m_SMPos from 2 units away across the water and 1 above. It runs no probe or near limit
// and ignores the scene's move rates. It needs m_nMainLogicStep at 0 to enter; any value but 0 and
// 2 leaves the camera still.
void GameCameraProc::SmallFish() {
  const float r = m_fRot * (3.14159265f / 180.0f);
  const float sr = std::sin(r), cr = std::cos(r);
  switch (m_nMainLogicStep) {
    case 0: {
      const POINT3D eye(m_SMPos.x + 2.0f * sr, m_SMPos.y + 1.0f, m_SMPos.z - 2.0f * cr, 1.0f);
      // Only stored here; the WriteCamera of step 2, reached in the same frame, hands it to the
      // operator.
      m_fFovy = kFovy30;
      if (Finite(eye) && Finite(m_SMPos)) {
        WriteEye(eye);
        WriteLook(m_SMPos);
      }
      m_nMainLogicStep = 2;
      [[fallthrough]];
    }
    case 2: {
      const POINT3D e0 = m_pCameraOperatorProc->GetPosition();
      const POINT3D l0 = m_pCameraOperatorProc->GetLookPos();
      const POINT3D target(m_SMPos.x - 2.0f * sr, m_SMPos.y + 1.0f, m_SMPos.z - 2.0f * cr, 1.0f);
      // The look-at point closes half its gap each frame and the eye a twentieth, so the gaze
      // stays on the subject while the eye trails behind.
      WriteCamera(Approach(e0, target, 0.05f), Approach(l0, m_SMPos, 0.5f), m_fFovy);
      break;
    }
    default:
      break;
  }
}
