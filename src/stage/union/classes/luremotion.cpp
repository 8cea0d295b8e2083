#include "stage/union/classes/luremotion.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "stage/union/classes/luremodelcreator.h"

namespace {

// Which kinds a model has, by model index ranges.
bool InRange(uint32_t m, uint32_t lo, uint32_t hi) { return m >= lo && m <= hi; }

bool EnableFalling(uint32_t m) { return InRange(m, 5, 48); }
bool EnableAction(uint32_t m) { return InRange(m, 2, 3) || InRange(m, 5, 10) || InRange(m, 18, 48); }
bool EnableLanding(uint32_t m) { return m == 11 || InRange(m, 15, 48); }
bool EnableToLanding(uint32_t m) { return InRange(m, 15, 18) || InRange(m, 24, 33) || InRange(m, 44, 48); }
bool EnablePickUp(uint32_t m) { return m == 15 || m == 16; }
bool EnableBottomContact(uint32_t m) { return InRange(m, 5, 14); }
bool EnableStructureContact(uint32_t m) { return InRange(m, 5, 16); }
bool EnableZurubiki(uint32_t m) { return InRange(m, 15, 48); }

constexpr float kMinSpeed = 0.2f;         // slowest swimming speed factor
constexpr float kToFallingMove = 0.1f;    // movement a frame at the slowest speed
constexpr float kFullSpeedMove = 0.4f;    // movement a frame at the fastest

// The lift of the motion pass, frame by frame: up to 9.62 at frame 14, back
// to 0 by frame 43, a dip to −0.156 at frame 49 and back to 0 at frame 60,
// each stretch a quarter wave so the path has no kinks at its turns.
struct MotionPass {
  MotionPass() {
    const float kQuarter = 1.5707963f;
    for (int f = 0; f < LureMotion::kMotionPassFrames; ++f) {
      float y = 0.0f;
      if (f <= 14) {
        y = 9.62f * std::sin(kQuarter * static_cast<float>(f) / 14.0f);
      } else if (f <= 43) {
        y = 9.62f * std::cos(kQuarter * static_cast<float>(f - 14) / 29.0f);
      } else if (f <= 49) {
        y = -0.156f * std::sin(kQuarter * static_cast<float>(f - 43) / 6.0f);
      } else {
        y = -0.156f * std::cos(kQuarter * static_cast<float>(f - 49) / 11.0f);
      }
      lift[f] = y;
    }
    lift[0] = 0.0f;
    lift[43] = 0.0f;
    lift[60] = 0.0f;
  }
  float lift[LureMotion::kMotionPassFrames];
};

}  // namespace

LureMotion::LureMotion(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc)
    : m_lpChunkLoad(lpChunkLoad), m_lpLureOperatorProc(lpLureOperatorProc) {}

LureMotion* LureMotion::Create(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc) {
  return new (std::nothrow) LureMotion(lpChunkLoad, lpLureOperatorProc);
}

void LureMotion::Destroy(LureMotion* lpMotion) { delete lpMotion; }

void LureMotion::SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = LureModelCreator::GetLureModelIndex(LureKind, RigKind);
  if (model < 0) return;
  m_nLureKind = LureKind;
  m_nRigKind = RigKind;
  m_nMotionLureKind = static_cast<uint32_t>(model);
}

bool LureMotion::IsEnableKind(LURE_MOTION_KIND kind) const {
  const uint32_t m = m_nMotionLureKind;
  switch (kind) {
    case LMK_NORMAL_STAY:
    case LMK_NORMAL: return true;
    case LMK_FALLING: return EnableFalling(m);
    case LMK_LANDING: return EnableLanding(m);
    case LMK_TO_LANDING: return EnableToLanding(m);
    case LMK_PICK_UP: return EnablePickUp(m);
    case LMK_BOTTOM_CONTACT: return EnableBottomContact(m);
    case LMK_STRUCTURE_CONTACT: return EnableStructureContact(m);
    case LMK_ACTION: return EnableAction(m);
    case LMK_ZURUBIKI: return EnableZurubiki(m);
    default: return false;
  }
}

bool LureMotion::IsEnableFallingMotion() const { return EnableFalling(m_nMotionLureKind); }

bool LureMotion::SetLureMotionKindState(LURE_MOTION_KIND kind, bool bConstrainChange) {
  if (!IsEnableKind(kind)) return false;
  const LURE_MOTION_KIND s = m_nLureMotionState;
  const auto from = [s](std::initializer_list<LURE_MOTION_KIND> kinds) {
    for (LURE_MOTION_KIND k : kinds) {
      if (k == s) return true;
    }
    return false;
  };
  const unsigned int lure = static_cast<unsigned int>(m_nLureKind);
  bool accept = false;
  switch (kind) {
    case LMK_NORMAL_STAY: accept = from({LMK_NORMAL_STAY, LMK_NORMAL, LMK_FALLING}); break;
    case LMK_NORMAL:
      // A stick bait finishes its action (or its dragging half) first.
      if (lure >= 4 && lure <= 7 &&
          (m_nLureMotionKind == LMK_ACTION || m_nLureMotionKind == LMK_ZURUBIKI) && !bConstrainChange) {
        accept = false;
      } else {
        accept = bConstrainChange ||
                 from({LMK_NORMAL_STAY, LMK_NORMAL, LMK_FALLING, LMK_LANDING, LMK_TO_LANDING, LMK_ZURUBIKI});
      }
      break;
    case LMK_FALLING: accept = from({LMK_NORMAL_STAY, LMK_NORMAL, LMK_FALLING}); break;
    case LMK_LANDING: accept = from({LMK_LANDING, LMK_FALLING, LMK_ZURUBIKI}); break;
    case LMK_TO_LANDING: accept = from({LMK_TO_LANDING, LMK_NORMAL, LMK_FALLING, LMK_PICK_UP}); break;
    case LMK_PICK_UP: accept = from({LMK_PICK_UP, LMK_LANDING, LMK_ZURUBIKI}); break;
    case LMK_BOTTOM_CONTACT: accept = from({LMK_BOTTOM_CONTACT, LMK_NORMAL, LMK_STRUCTURE_CONTACT}); break;
    case LMK_STRUCTURE_CONTACT: accept = from({LMK_STRUCTURE_CONTACT, LMK_NORMAL, LMK_BOTTOM_CONTACT}); break;
    case LMK_ACTION: accept = true; break;
    case LMK_ZURUBIKI: accept = from({LMK_ZURUBIKI, LMK_LANDING, LMK_TO_LANDING}); break;
    default: break;
  }
  if (!accept) return false;
  if (s == LMK_NORMAL) m_fMotionSpeed = 1.0f;
  if (kind == LMK_ACTION) m_bConstrainActionSet = 1;
  m_nLureMotionState = kind;
  return true;
}

bool LureMotion::ChangeMotion(LURE_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                              bool bLRChanged, bool bConstrainChange) {
  (void)bMotionBlend;
  (void)bEnableTrans;
  (void)fFrameCtr;
  (void)bLRChanged;
  (void)bConstrainChange;
  m_nLureMotionKind = kind;
  return true;
}

float LureMotion::GetLureNormalMotionMaxSpeed() const {
  const uint32_t m = m_nMotionLureKind;
  if (m == 11) return 8.0f;
  if (InRange(m, 5, 10)) return 3.0f;
  if (InRange(m, 2, 4) || InRange(m, 15, 18)) return 1.0f;
  return 2.0f;
}

float LureMotion::GetLureNormalMotionSpeedRate() const {
  if (m_nLureMotionKind != LMK_NORMAL) return 0.0f;
  return m_fMotionSpeed / GetLureNormalMotionMaxSpeed();
}

bool LureMotion::ControlLureMotion(POINT3D LureMoveVect, bool bLureMoved, bool, bool, bool, bool bLureActionLeft) {
  if (m_nLureMotionKind != m_nLureMotionState) {
    ChangeMotion(m_nLureMotionState, false, true, 0.0f, !bLureActionLeft, false);
  }
  if (m_nLureMotionKind == LMK_NORMAL) {
    if (bLureMoved) {
      const float m = std::sqrt(LureMoveVect.x * LureMoveVect.x + LureMoveVect.y * LureMoveVect.y +
                                LureMoveVect.z * LureMoveVect.z);
      const float r = std::fmin(1.0f, (m - kToFallingMove) / (kFullSpeedMove - kToFallingMove));
      m_fMotionSpeed = kMinSpeed + r * (GetLureNormalMotionMaxSpeed() - kMinSpeed);
      m_bLureMoved = 1;
    } else {
      m_bLureMoved = 0;
    }
  } else if (m_nLureMotionKind == LMK_FALLING && bLureMoved) {
    m_nLureMotionState = LMK_NORMAL;
  }
  return true;
}

POINT3D LureMotion::GetLureMotionPass(bool bTtrunsFrot, int nCnt) {
  static const MotionPass s_pass;
  if (!bTtrunsFrot) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  const int f = nCnt < 0 ? 0 : (nCnt >= kMotionPassFrames ? kMotionPassFrames - 1 : nCnt);
  return POINT3D(0.0f, s_pass.lift[f], 0.0f, 1.0f);
}
