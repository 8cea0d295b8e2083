/*
 * Plays a lure's motions by keeping two values apart: the state asked for and the motion kind now
 * playing. SetLureMotionKindState checks a request against the model and the current state and
 * stores it; ControlLureMotion then brings the playing motion into line with it and moves the
 * state on when a motion ends. A change of motion runs through SetMotionBlend, which copies the
 * current pose, then ChangeMotion, which switches the data, then PlayMotion, which mixes the two
 * until the blend count runs out. AttachLureMotion has to bind a mesh frame first; until then
 * ChangeMotion records the kind without playing anything.
 */
#include "stage/union/classes/luremotion.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/motionex.h"

namespace {

// Which kinds a model has, by model index ranges.
bool InRange(uint32_t m, uint32_t lo, uint32_t hi) { return m >= lo && m <= hi; }

// These ranges are model indices, not lure kinds. A soft bait has one model per rig, so a range
// that reaches 48 takes in its rigs as well.
bool EnableFalling(uint32_t m) { return InRange(m, 5, 48); }
bool EnableAction(uint32_t m) { return InRange(m, 2, 3) || InRange(m, 5, 10) || InRange(m, 18, 48); }
bool EnableLanding(uint32_t m) { return m == 11 || InRange(m, 15, 48); }
bool EnableToLanding(uint32_t m) { return InRange(m, 15, 18) || InRange(m, 24, 33) || InRange(m, 44, 48); }
// Models 15 and 16 are lure kinds 30 to 33 halved, the same lures that IsBladeBait names by kind.
bool EnablePickUp(uint32_t m) { return m == 15 || m == 16; }
bool EnableBottomContact(uint32_t m) { return InRange(m, 5, 14); }
bool EnableStructureContact(uint32_t m) { return InRange(m, 5, 16); }
bool EnableZurubiki(uint32_t m) { return InRange(m, 15, 48); }

constexpr float kMinSpeed = 0.2f;         // slowest swimming speed factor
constexpr float kToFallingMove = 0.1f;    // movement a frame at the slowest speed
constexpr float kFullSpeedMove = 0.4f;    // movement a frame at the fastest
constexpr float kBlend = 10.0f;           // frames of an ordinary change
constexpr float kLongBlend = 60.0f;       // the buzz and spinner baits' soft start
// Compared with the deceleration that ControlNormal works out, which stays 0 when the swim is
// already at its slowest or has no usable length.
constexpr float kMinDecelerate = 0.0001f; // below it a stopped swim just finishes its loop

// Lure kinds with motions of their own handling.
bool IsStickBait(unsigned int lure) { return lure >= 4 && lure <= 7; }
// The lure tests here take the raw LURE_KIND, where two colours share one lure, so 30 to 33 are
// two lures. Don't pass them a model index.
bool IsBladeBait(unsigned int lure) { return lure >= 30 && lure <= 33; }
bool IsSoftBait(unsigned int lure) { return lure >= LK_SOFTBAIT_START && lure < LK_MAXNUM; }
bool IsJigOrSoft(unsigned int lure) { return lure >= 36 && lure < LK_MAXNUM; }

// The lift of the motion pass, frame by frame: up to 9.62 at frame 14, back
// to 0 by frame 43, a dip to −0.156 at frame 49 and back to 0 at frame 60,
// each stretch a quarter wave so the path has no kinks at its turns.
struct MotionPass {
  // Fills the table once so that GetLureMotionPass only has to look a frame up.
  MotionPass() {
    const float kQuarter = 1.5707963f;
    for (int f = 0; f < LureMotion::kMotionPassFrames; ++f) {
      float y = 0.0f;
      if (f <= 14) {
        // Frame 7 is halfway up the quarter wave: 9.62 × sin(45°) is about 6.80. The climb is
        // steep at first and flat at frame 14, where the cosine below takes over at the same
        // height.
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
    // A float quarter turn gives a cosine that is close to 0 but not exactly 0, so the ends of the
    // two cosine stretches are set by hand. Index 60 needs kMotionPassFrames to be at least 61.
    lift[0] = 0.0f;
    lift[43] = 0.0f;
    lift[60] = 0.0f;
  }
  float lift[LureMotion::kMotionPassFrames];
};

}  // namespace

// Both pointers are borrowed: the destructor deletes neither, so they must outlive this object.
// The operator may be null; the code that uses it checks.
LureMotion::LureMotion(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc)
    : m_lpChunkLoad(lpChunkLoad), m_lpLureOperatorProc(lpLureOperatorProc) {}

// The blend copy is the one object owned here. The MotionEx comes from the mesh frame's
// AttachMotionEx and is let go through the frame, not deleted.
LureMotion::~LureMotion() { delete m_lpBlendMotion; }

LureMotion* LureMotion::Create(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc) {
  return new (std::nothrow) LureMotion(lpChunkLoad, lpLureOperatorProc);
}

void LureMotion::Destroy(LureMotion* lpMotion) { delete lpMotion; }

// Changes the kinds and the model index but loads no motion; AttachLureMotion does that. A refused
// pair leaves the old values in place. For example, kind 40 on rig 2 is lure 20 and model 20 + 5 ×
// 2 = 30.
void LureMotion::SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = LureModelCreator::GetLureModelIndex(LureKind, RigKind);
  if (model < 0) return;
  m_nLureKind = LureKind;
  m_nRigKind = RigKind;
  m_nMotionLureKind = static_cast<uint32_t>(model);
}

// Answers for the model last set, whatever is playing. A value outside the listed kinds gives
// false, which lets SetLureMotionKindState use this as its range check.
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

// Stores a request and leaves the playing motion alone; ControlLureMotion acts on it at its next
// call. On false nothing has changed. bConstrainChange matters for LMK_NORMAL alone, where it
// lifts the limits on the state being left.
bool LureMotion::SetLureMotionKindState(LURE_MOTION_KIND kind, bool bConstrainChange) {
  if (!IsEnableKind(kind)) return false;
  const LURE_MOTION_KIND s = m_nLureMotionState;
  // True when the current state is among the listed ones, so each list below reads as the states
  // from which that request is accepted.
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
      // A soft bait's action has lifted it by frame 12: it may swim on.
      if (IsSoftBait(lure) && s == LMK_ACTION && GetMotionFrameCtr() > 12.0f) {
        accept = true;
      } else if (lure >= 4 && lure <= 7 &&
          (m_nLureMotionKind == LMK_ACTION || m_nLureMotionKind == LMK_ZURUBIKI) && !bConstrainChange) {
        // This looks at the motion playing, not the state: kinds 4 to 7 finish their action or
        // drag before they swim, even if the state has already moved on.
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
    // An action may interrupt any state; the model check at the top is its one condition.
    case LMK_ACTION: accept = true; break;
    case LMK_ZURUBIKI: accept = from({LMK_ZURUBIKI, LMK_LANDING, LMK_TO_LANDING}); break;
    default: break;
  }
  if (!accept) return false;
  // Any accepted request made while swimming, even one to swim on, puts the speed factor back to 1
  // so that the next motion doesn't inherit the swim's speed. ControlNormal sets it again while
  // the lure moves.
  if (s == LMK_NORMAL) m_fMotionSpeed = 1.0f;
  // Makes ControlLureMotion start the action afresh even when an action is already playing, so
  // repeated requests restart it.
  if (kind == LMK_ACTION) m_bConstrainActionSet = 1;
  m_nLureMotionState = kind;
  return true;
}

// Binds the model's swimming motion to the frame. The checks and the spare copy come before the
// old binding is touched, so a refusal up to that point leaves the lure playing as before.
bool LureMotion::AttachLureMotion(MeshFrame* lpMeshFrame, LURE_KIND LureKind, RIG_KIND RigKind) {
  const int model = LureModelCreator::GetLureModelIndex(LureKind, RigKind);
  if (lpMeshFrame == nullptr || model < 0) return false;
  // The frame is asked for its motion as well, because a motion replaced on the frame from
  // elsewhere would make our pointer stale. When everything matches, the motion runs on without a
  // restart.
  if (m_lpMotionEx != nullptr && m_nBoundModel == model && m_lpFrame == lpMeshFrame &&
      lpMeshFrame->GetMotion() == m_lpMotionEx) {
    return true;
  }
  const auto m = static_cast<unsigned int>(model);
  const unsigned int num = lurechunk::LureChunkLabelNum(m);
  const uint32_t jiLabel = lurechunk::s_nLureJointInfo_LABEL[m];
  const auto mdLabel = static_cast<uint32_t>(lurechunk::s_LureMotionTbl[m][LMK_NORMAL].m_nLabel);
  uint32_t jiSize = 0, mdSize = 0;
  // Labels past the model's list would read another model's blocks.
  auto* ji = static_cast<JOINTINFO*>(jiLabel < num ? FishLureModelCreator::ChunkBlock(m_lpChunkLoad, jiLabel, &jiSize)
                                                   : nullptr);
  auto* md = static_cast<MOTION_DATA*>(mdLabel < num ? FishLureModelCreator::ChunkBlock(m_lpChunkLoad, mdLabel, &mdSize)
                                                     : nullptr);
  if (ji == nullptr || md == nullptr) {
    std::fprintf(stderr, "lure motion: model %u: %s label %u is missing: refused\n", m,
                 ji == nullptr ? "joint info" : "motion", ji == nullptr ? jiLabel : mdLabel);
    return false;
  }
  // Create checks both blocks (and logs a bad one once).
  Motion* copy = Motion::Create(ji, jiSize, md, mdSize);
  if (copy == nullptr) {
    std::fprintf(stderr, "lure motion: model %u: labels %u, %u do not make a motion: refused\n", m, jiLabel, mdLabel);
    return false;
  }
  // Detach only if the old frame still carries our motion; otherwise another motion would be
  // removed.
  if (m_lpFrame != nullptr && m_lpMotionEx != nullptr && m_lpFrame->GetMotion() == m_lpMotionEx) {
    m_lpFrame->DetachMotion();
  }
  m_lpMotionEx = nullptr;
  delete m_lpBlendMotion;
  m_lpBlendMotion = nullptr;
  MotionEx* ex = lpMeshFrame->AttachMotionEx(ji, jiSize, md, mdSize);
  // The old binding is gone by now, so the frame and model are cleared too, and a later call
  // starts from nothing instead of taking the early return.
  if (ex == nullptr) {
    delete copy;
    m_lpFrame = nullptr;
    m_nBoundModel = -1;
    return false;
  }
  m_lpMotionEx = ex;
  m_lpBlendMotion = copy;
  m_lpFrame = lpMeshFrame;
  m_nBoundModel = model;
  m_nLureKind = LureKind;
  m_nRigKind = RigKind;
  m_nMotionLureKind = m;
  // A blend in progress would mix in a pose of the previous model, so it is dropped.
  m_bMotionBlend = 0;
  m_fBlendCnt = 0.0f;
  // The requested state is left as it was. If it isn't LMK_NORMAL, the next ControlLureMotion sees
  // the difference and changes over.
  m_nLureMotionKind = LMK_NORMAL;
  ex->SetFrameCtr(0.0f);
  ex->SetFrameRate(EntrySpeed(LMK_NORMAL) * m_fMotionSpeed);
  return true;
}

// The table's frame rate for this model and kind. Callers multiply it by m_fMotionSpeed, so the
// fallback of 1 leaves that factor as the rate.
float LureMotion::EntrySpeed(LURE_MOTION_KIND kind) const {
  if (m_nMotionLureKind >= lurechunk::kModelNum || kind >= LMK_NUM) return 1.0f;
  return lurechunk::s_LureMotionTbl[m_nMotionLureKind][kind].m_fSpeed;
}

// Refused while a blend runs unless bConstrainChange is set, which ends the blend first. For a
// blended change SetMotionBlend must have been called before this, since the old pose is lost once
// the data is switched.
bool LureMotion::ChangeMotion(LURE_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                              bool bLRChanged, bool bConstrainChange) {
  if (kind >= LMK_NUM) return false;
  if (m_bMotionBlend) {
    if (!bConstrainChange) return false;
    m_bMotionBlend = 0;
    m_fBlendCnt = 0.0f;
  }
  if (m_lpMotionEx == nullptr) {
    m_nLureMotionKind = kind;
    return true;
  }
  // Asking for the kind already playing skips the load and just moves it to fFrameCtr.
  if (kind != m_nLureMotionKind || bConstrainChange) {
    const int32_t label = m_nMotionLureKind < lurechunk::kModelNum
                              ? lurechunk::s_LureMotionTbl[m_nMotionLureKind][kind].m_nLabel
                              : 0;
    const unsigned int num = lurechunk::LureChunkLabelNum(m_nMotionLureKind);
    // Label 0 is the mesh: the model has no motion of this kind.
    if (label <= 0 || static_cast<unsigned int>(label) >= num) return false;
    uint32_t size = 0;
    auto* md = static_cast<MOTION_DATA*>(
        FishLureModelCreator::ChunkBlock(m_lpChunkLoad, static_cast<unsigned int>(label), &size));
    if (md == nullptr || m_lpMotionEx->SwitchMotionData(md, size) == nullptr) {
      std::fprintf(stderr, "lure motion: model %u: motion label %d is missing or bad: refused\n", m_nMotionLureKind,
                   label);
      return false;
    }
    // Recorded after the switch succeeds, so a failed load leaves the kind matching what is really
    // playing.
    m_nLureMotionKind = kind;
    m_lpMotionEx->SetFrameRate(EntrySpeed(kind) * m_fMotionSpeed);
  }
  ChangeMotionUnion(fFrameCtr, bEnableTrans, bLRChanged);
  if (bMotionBlend) m_bMotionBlend = 1;
  return true;
}

// Poses the joints at once, without waiting for PlayMotion. bEnableTrans is kept because
// PlayMotion passes it on in later calls.
void LureMotion::ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged) {
  m_bEnableTrans = bEnableTrans;
  if (m_lpMotionEx == nullptr) return;
  m_lpMotionEx->SetFrameCtr(fFrameCtr);
  m_lpMotionEx->m_bLeftRightChange = bLRChanged;
  m_lpMotionEx->CalcCurrentMotion(bEnableTrans);
  m_lpMotionEx->UpdateJoint();
}

// Copies the current pose and sets the length, but doesn't start the blend: ChangeMotion does that
// with its bMotionBlend flag. A length of 0 succeeds and copies nothing, meaning a plain cut.
bool LureMotion::SetMotionBlend(float fBlendFrame) {
  if (m_bMotionBlend) return false;
  if (fBlendFrame == 0.0f) return true;
  // Written as a negated comparison so that NaN is refused along with negative lengths.
  if (!(fBlendFrame > 0.0f) || m_lpMotionEx == nullptr || m_lpBlendMotion == nullptr) return false;
  m_fBlendFrameCtr = m_lpMotionEx->GetFrameCtr();
  *m_lpBlendMotion = *m_lpMotionEx;
  m_fBlendCnt = m_fBlendFrame = fBlendFrame;
  return true;
}

// Advances the motion by one call and returns true when the engine reports its end. During a blend
// it returns false, so callers never take a blend for a finished motion. If both flags are set,
// repeat wins over reverse.
bool LureMotion::PlayMotion(bool bEnableRepeat, bool bReverse) {
  if (m_lpMotionEx == nullptr) return false;
  const bool trans = m_bEnableTrans != 0;
  if (m_bMotionBlend) {
    if (m_fBlendCnt < 0.0f) {
      m_bMotionBlend = 0;
      return false;
    }
    // The count falls by 2 a call. A blend of 10 is played at 8, 6, 4, 2, 0 and −2, with weights
    // from 0.8 down to −0.2; the seventh call finds it below 0 and clears the flag without
    // advancing the motion.
    m_fBlendCnt -= 2.0f;
    // The new motion moves on while it is blended in, and is then held within its range, so it
    // doesn't begin from a standstill when the blend is over.
    m_lpMotionEx->AddFrameCtr(m_lpMotionEx->GetFrameRate());
    m_lpMotionEx->SaturateFrameCtr(m_lpMotionEx->GetFrameCtrAddr());
    // The last call of a blend would weigh the copy below 0: the engine's
    // blend takes a weight at or under 0 as the motion alone.
    m_lpMotionEx->QuatBlendPlay(trans, m_lpBlendMotion, trans, m_fBlendCnt / m_fBlendFrame);
    return false;
  }
  if (bEnableRepeat) return m_lpMotionEx->Repeat(trans, true);
  if (bReverse) return m_lpMotionEx->Reverse(trans, true);
  return m_lpMotionEx->Play(trans, true);
}

bool LureMotion::IsLandingStateMotionKind() const {
  return m_nLureMotionKind == LMK_LANDING || m_nLureMotionKind == LMK_TO_LANDING || m_nLureMotionKind == LMK_ZURUBIKI;
}

bool LureMotion::IsCalcMotionPass() const {
  return m_nLureMotionKind == LMK_ACTION && IsJigOrSoft(static_cast<unsigned int>(m_nLureKind));
}

unsigned int LureMotion::GetMotionMaxNumFrame() const {
  return m_lpMotionEx != nullptr ? m_lpMotionEx->GetMaxNumFrame() : 0u;
}

float LureMotion::GetMotionFrameCtr() const { return m_lpMotionEx != nullptr ? m_lpMotionEx->GetFrameCtr() : 0.0f; }

// With an operator the flag lives there, so it can be read and changed outside this class; without
// one the object's own byte stands in. At 1 it turns the next action of kinds 4 to 7 into
// LMK_ZURUBIKI.
uint8_t* LureMotion::GetPencilBaitCorrection() {
  return m_lpLureOperatorProc != nullptr ? m_lpLureOperatorProc->GetPencilBaitAfterActionCorrectionState()
                                         : &m_bOwnCorrection;
}

void LureMotion::StartMotionPass() {
  // Counted before the operator check, so starts without an operator count too.
  ++m_nMotionPassStartCnt;
  if (m_lpLureOperatorProc == nullptr) return;
  // A test may watch the start through its own hook instead.
  if (m_pfnMotionPassStart != nullptr) {
    m_pfnMotionPassStart(m_lpLureOperatorProc);
  } else {
    m_lpLureOperatorProc->CalcMotionPassParmInit();
  }
}

// Starts a kind at frame 0 in the order a blend needs: pose copied first, motion switched second.
// A length of 0 cuts straight over.
bool LureMotion::Start(LURE_MOTION_KIND kind, float fBlend, bool bEnableTrans, bool bLRChanged) {
  const bool blend = fBlend > 0.0f && SetMotionBlend(fBlend) && m_lpMotionEx != nullptr;
  return ChangeMotion(kind, blend, bEnableTrans, 0.0f, bLRChanged, false);
}

float LureMotion::GetLureNormalMotionMaxSpeed() const {
  const uint32_t m = m_nMotionLureKind;
  if (m == 11) return 8.0f;
  if (InRange(m, 5, 10)) return 3.0f;
  if (InRange(m, 2, 4) || InRange(m, 15, 18)) return 1.0f;
  return 2.0f;
}

// The swim's speed as a share of the model's top factor: a factor of 1 on a model with a top of 2
// gives 0.5. Other motions give 0.
float LureMotion::GetLureNormalMotionSpeedRate() const {
  if (m_nLureMotionKind != LMK_NORMAL) return 0.0f;
  return m_fMotionSpeed / GetLureNormalMotionMaxSpeed();
}

void LureMotion::ControlNormal(float fMove, bool bLureMoved) {
  const float T = EntrySpeed(LMK_NORMAL);
  if (bLureMoved) {
    // Maps movement to the speed factor and caps it at the top. With a top of 2, a move of 0.25
    // gives r = 0.5 and a factor of 0.2 + 0.5 × 1.8 = 1.1; 0.4 or more gives 2.
    const float r = std::fmin(1.0f, (fMove - kToFallingMove) / (kFullSpeedMove - kToFallingMove));
    m_fMotionSpeed = kMinSpeed + r * (GetLureNormalMotionMaxSpeed() - kMinSpeed);
    if (m_lpMotionEx != nullptr) m_lpMotionEx->SetFrameRate(T * m_fMotionSpeed);
    PlayMotion(true, false);
    m_bLureMoved = 1;
    return;
  }
  // True on the first call after the lure stops, so the deceleration is worked out once and then
  // kept for the whole run-out.
  if (m_bLureMoved) {
    // Slow evenly so that the counter travels exactly to the end of a loop:
    // the whole loops the natural run-out would cover, plus the rest of
    // this one.
    const float S = m_fMotionSpeed;
    m_fNormalMotionSpeedDecelerate = 0.0f;
    const unsigned int N = GetMotionMaxNumFrame();
    // N and T are divisors below, so both must be above 0. If a test fails, the deceleration stays
    // 0 and the loop plays to its end at the current rate.
    if (S > kMinSpeed && N > 0 && T > 0.0f) {
      const float k = S / kToFallingMove;
      // Frames covered while slowing evenly to 0 over k calls. With S = 2, T = 1, N = 60 and the
      // counter at 20: k = 20 and d = 20, which holds no whole loop, so F = 60 − 20 = 40 and the
      // deceleration is 4 / 80 = 0.05. The factor then drops by 0.1 a call.
      const float d = k * T * S / 2.0f;
      const auto n = static_cast<unsigned int>(d) / N;
      const float F = static_cast<float>(n * N) + (static_cast<float>(N) - GetMotionFrameCtr());
      if (F > 0.0f) m_fNormalMotionSpeedDecelerate = (S * T) * (S * T) / (2.0f * F) / T;
    }
    m_bLureMoved = 0;
  }
  bool ended;
  if (m_fNormalMotionSpeedDecelerate >= kMinDecelerate) {
    m_fMotionSpeed -= 2.0f * m_fNormalMotionSpeedDecelerate;
    if (m_lpMotionEx != nullptr) m_lpMotionEx->SetFrameRate(T * m_fMotionSpeed);
    PlayMotion(true, false);
    ended = m_fMotionSpeed < 0.0f;
  } else {
    ended = PlayMotion(true, false);
  }
  if (ended) {
    // The swim is over: the factor returns to 1 for the next motion. Only the state changes here;
    // the motion follows at the next ControlLureMotion call.
    m_fMotionSpeed = 1.0f;
    m_fNormalMotionSpeedDecelerate = 0.0f;
    m_nLureMotionState = RestKind();
  }
}

// Meant to be called once a frame. Each case starts the wanted motion if another is playing,
// advances it, and picks the next state when it ends. A change that can't be made yet is tried
// again at the next call, because the state stays.
bool LureMotion::ControlLureMotion(POINT3D LureMoveVect, bool bLureMoved, bool, bool, bool, bool bLureActionLeft) {
  const float move = std::sqrt(LureMoveVect.x * LureMoveVect.x + LureMoveVect.y * LureMoveVect.y +
                               LureMoveVect.z * LureMoveVect.z);
  const unsigned int lure = static_cast<unsigned int>(m_nLureKind);
  // A snapshot from before any change. Tests made after a Start read m_nLureMotionKind instead,
  // since the start may have succeeded or been refused.
  const LURE_MOTION_KIND now = m_nLureMotionKind;
  const bool mayChange = !m_bMotionBlend;
  switch (m_nLureMotionState) {
    case LMK_NORMAL_STAY:
      if (now != LMK_NORMAL_STAY && mayChange) {
        // Out of an action (or a stick bait's drag) the lure is already
        // still: a blend would swing it back through the action.
        const bool cut = (now == LMK_ACTION && IsJigOrSoft(lure)) ||
                         (IsStickBait(lure) && (now == LMK_ACTION || now == LMK_ZURUBIKI));
        Start(LMK_NORMAL_STAY, cut ? 0.0f : kBlend, true, false);
      }
      PlayMotion(true, false);
      break;
    case LMK_NORMAL:
      if (now != LMK_NORMAL && mayChange) {
        float blend = kBlend;
        // After a pick-up the swim fades in over 60 frames, which at 2 a call is 31 blended calls;
        // from other motions these lures cut straight to it.
        if (IsBladeBait(lure)) blend = now == LMK_PICK_UP ? kLongBlend : 0.0f;
        Start(LMK_NORMAL, blend, true, false);
      }
      // The start may have been refused or put off by a blend. The swim's speed control must not
      // drive another motion, so that one just keeps looping.
      if (m_nLureMotionKind == LMK_NORMAL) {
        ControlNormal(move, bLureMoved);
      } else {
        PlayMotion(true, false);
      }
      break;
    case LMK_FALLING:
      if (now != LMK_FALLING && mayChange) {
        float blend = kBlend;
        if (now == LMK_ACTION && IsJigOrSoft(lure)) {
          blend = 0.0f;
        } else if (IsBladeBait(lure)) {
          blend = kLongBlend;
        }
        Start(LMK_FALLING, blend, true, false);
      }
      // Movement ends the fall: the state goes back to swimming now and the motion changes at the
      // next call.
      if (bLureMoved) m_nLureMotionState = LMK_NORMAL;
      PlayMotion(true, false);
      break;
    case LMK_LANDING:
      if (now != LMK_LANDING && mayChange) Start(LMK_LANDING, kBlend, true, false);
      PlayMotion(true, false);
      break;
    case LMK_TO_LANDING: {
      if (now != LMK_TO_LANDING && mayChange) Start(LMK_TO_LANDING, kBlend, true, false);
      const bool ended = PlayMotion(false, false);
      // The kind is checked because the motion that ended may still be the previous one, in which
      // case the touchdown hasn't played yet.
      if (ended && m_nLureMotionKind == LMK_TO_LANDING) m_nLureMotionState = LMK_LANDING;
      break;
    }
    case LMK_BOTTOM_CONTACT:
    case LMK_STRUCTURE_CONTACT:
    case LMK_PICK_UP: {
      const LURE_MOTION_KIND want = m_nLureMotionState;
      // The pass starts only for a pick-up, and only once its motion has really started, so a
      // refused start is simply tried again.
      if (now != want && mayChange && Start(want, kBlend, true, false) && want == LMK_PICK_UP) StartMotionPass();
      const bool ended = PlayMotion(false, false);
      if (ended && m_nLureMotionKind == want) m_nLureMotionState = LMK_NORMAL;
      break;
    }
    case LMK_ACTION: {
      uint8_t* corr = GetPencilBaitCorrection();
      // The flag restarts an action that is already playing. During a blend the request waits,
      // with the flag still set.
      if ((m_bConstrainActionSet || now != LMK_ACTION) && mayChange) {
        SetMotionBlend(kBlend);
        if (!IsStickBait(lure)) {
          ChangeMotion(LMK_ACTION, m_lpMotionEx != nullptr, true, 0.0f, false, false);
        } else if (*corr == 0) {
          // Kinds 4 to 7 are mirrored by the side of the twitch and play without translation,
          // unlike the other lures' action above.
          ChangeMotion(LMK_ACTION, m_lpMotionEx != nullptr, false, 0.0f, !bLureActionLeft, false);
        } else {
          // The second twitch after an action drags the other way.
          m_nLureMotionState = LMK_ZURUBIKI;
          *corr = 0;
        }
        StartMotionPass();
        m_bConstrainActionSet = 0;
      }
      const bool ended = PlayMotion(false, false);
      if (!ended) break;
      if (m_nLureMotionKind == LMK_ACTION) {
        if (IsStickBait(lure)) {
          // The lure rests and the flag is raised, so the next action takes the LMK_ZURUBIKI
          // branch if the flag is still set by then.
          m_nLureMotionState = LMK_NORMAL_STAY;
          *corr = 1;
        } else {
          m_nLureMotionState = RestKind();
        }
      } else if (IsStickBait(lure) && m_nLureMotionState == LMK_ACTION) {
        // Another motion ran out while the action was still wanted, so the action starts now
        // without a blend. The state test leaves out the call that has just handed over to
        // LMK_ZURUBIKI.
        ChangeMotion(LMK_ACTION, false, false, 0.0f, !bLureActionLeft, false);
      }
      break;
    }
    case LMK_ZURUBIKI: {
      const bool stick = IsStickBait(lure);
      if (now != LMK_ZURUBIKI && mayChange) {
        if (stick && now != LMK_ACTION) {
          // Cuts in without a blend, mirrored the opposite way from the action for the same
          // bLureActionLeft.
          ChangeMotion(LMK_ZURUBIKI, false, false, 0.0f, bLureActionLeft, false);
        } else {
          Start(LMK_ZURUBIKI, kBlend, true, false);
        }
      }
      // Other lures loop this motion until a new state is requested; kinds 4 to 7 play it once and
      // then rest.
      if (!stick) {
        PlayMotion(true, false);
        break;
      }
      const bool ended = PlayMotion(false, false);
      if (!ended) break;
      if (m_nLureMotionKind == LMK_ZURUBIKI) {
        m_nLureMotionState = LMK_NORMAL_STAY;
        *GetPencilBaitCorrection() = 1;
      } else {
        Start(LMK_ZURUBIKI, kBlend, true, !bLureActionLeft);
      }
      break;
    }
    default: break;
  }
  return true;
}

// The lift for frame nCnt as a point with w = 1, or no lift when bTtrunsFrot is false. Counts
// outside the table are held at its ends: −3 reads frame 0 and a count past the end reads the last
// frame.
POINT3D LureMotion::GetLureMotionPass(bool bTtrunsFrot, int nCnt) {
  static const MotionPass s_pass;
  if (!bTtrunsFrot) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  const int f = nCnt < 0 ? 0 : (nCnt >= kMotionPassFrames ? kMotionPassFrames - 1 : nCnt);
  return POINT3D(0.0f, s_pass.lift[f], 0.0f, 1.0f);
}
