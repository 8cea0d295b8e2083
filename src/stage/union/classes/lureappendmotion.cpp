/*
 * Looks up an appended part's skeleton and motions by label in fixed tables, attaches them to a
 * mesh frame and plays them one step per call. Attaching comes first: until it succeeds there is
 * no player, and the playing and changing calls do nothing to a pose. The per-frame drive compares
 * the kind asked for with the kind being played and, where they differ, keeps the current pose,
 * switches the motion data and mixes the two over the next steps. While that mix runs no other
 * change is accepted, so a new kind waits until it is over.
 */
#include "stage/union/classes/lureappendmotion.h"

#include <new>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/motionex.h"
#include "system_davi/gamekind.h"

namespace {

// Two neighbouring lure kinds share a row, so 19 rows cover kinds 0 to 37. Rows 15, 16 and 18 hold
// only label 0, which Attach refuses.
constexpr unsigned int kHookRows = 19;
constexpr unsigned int kKinds = LHMK_MAX_NUM;
using Row = LURE_APPEND_MOTION_TBL[kKinds];

// Every hook and popper-tail entry plays at rate 1 over 10 frames.
#define HOOK_ROW(a, b, c, d, e, f, g, h, i, j) \
  {{a, 1.0f, 10}, {b, 1.0f, 10}, {c, 1.0f, 10}, {d, 1.0f, 10}, {e, 1.0f, 10}, \
   {f, 1.0f, 10}, {g, 1.0f, 10}, {h, 1.0f, 10}, {i, 1.0f, 10}, {j, 1.0f, 10}}

// By lure kind >> 1 (the hard baits), by motion kind.
const Row s_LureHookMotionTbl[kHookRows] = {
    HOOK_ROW(15, 16, 15, 15, 15, 15, 15, 15, 15, 15), HOOK_ROW(17, 18, 17, 17, 17, 17, 17, 17, 17, 17),
    HOOK_ROW(16, 16, 16, 16, 16, 16, 16, 16, 18, 16), HOOK_ROW(18, 18, 18, 18, 18, 18, 18, 18, 20, 18),
    HOOK_ROW(16, 16, 16, 16, 16, 16, 16, 16, 16, 16), HOOK_ROW(16, 17, 18, 16, 16, 16, 19, 20, 21, 16),
    HOOK_ROW(23, 24, 25, 23, 23, 23, 26, 27, 28, 23), HOOK_ROW(19, 20, 21, 19, 19, 19, 22, 23, 24, 19),
    HOOK_ROW(21, 22, 23, 21, 21, 21, 24, 25, 26, 21), HOOK_ROW(19, 20, 21, 19, 19, 19, 22, 23, 24, 19),
    HOOK_ROW(21, 22, 23, 21, 21, 21, 24, 25, 26, 21), HOOK_ROW(18, 19, 20, 18, 18, 18, 21, 22, 18, 18),
    HOOK_ROW(15, 16, 17, 15, 15, 15, 18, 19, 15, 15), HOOK_ROW(18, 19, 20, 18, 18, 18, 21, 22, 18, 18),
    HOOK_ROW(20, 21, 22, 20, 20, 20, 23, 24, 20, 20), HOOK_ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    HOOK_ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0),           HOOK_ROW(15, 16, 17, 18, 15, 15, 15, 15, 15, 19),
    HOOK_ROW(0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
};

// The popper and the large popper.
const Row s_LurePopperTailMotionTbl[2] = {
    HOOK_ROW(15, 16, 15, 15, 15, 15, 15, 15, 15, 15),
    HOOK_ROW(17, 18, 17, 17, 17, 17, 17, 17, 17, 17),
};
#undef HOOK_ROW

// Rates are multiplied by the part's motion speed before the player gets them: kSixth at speed 3
// gives 0.5.
constexpr float kHalf = 1.0f / 2.0f;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;

// Spins of 61 frames; the contact and action kinds have no motion (label 0,
// one frame).
const Row s_LureBuzzBaitPropellerMotionTbl[1] = {
    {{16, 1.0f, 61}, {17, 1.0f, 61}, {18, kHalf, 61}, {19, kSixth, 61}, {20, 1.0f, 61}, {21, 1.0f, 61},
     {0, 1.0f, 1}, {22, 1.0f, 61}, {0, 1.0f, 1}, {23, kHalf, 61}},
};

// Apart from the 0 entries, the second blade's labels lie 9 above the first's, from 28 for 19 up
// to 35 for 26, at the same rates.
const Row s_LureSpinnerBaitBladeMotionTbl[2] = {
    {{19, 1.0f, 61}, {20, 1.0f, 61}, {21, kThird, 61}, {22, kSixth, 61}, {23, 1.0f, 61}, {24, 1.0f, 61},
     {0, 1.0f, 1}, {25, 1.0f, 61}, {0, 1.0f, 1}, {26, kHalf, 61}},
    {{28, 1.0f, 61}, {29, 1.0f, 61}, {30, kThird, 61}, {31, kSixth, 61}, {32, 1.0f, 61}, {33, 1.0f, 61},
     {0, 1.0f, 1}, {34, 1.0f, 61}, {0, 1.0f, 1}, {35, kHalf, 61}},
};

// Indexed like s_LureHookMotionTbl, so the two must keep the same row order. Where a row has
// motions, the skeleton's label is one below the row's first motion: 14 before 15 in row 0, 22
// before 23 in row 6.
const uint32_t s_nLureHookJointInfo_LABEL[kHookRows] = {14, 16, 15, 17, 15, 15, 22, 18, 20, 18,
                                                        20, 17, 14, 17, 19, 0,  0,  14, 0};
const uint32_t s_nLurePopperTailJointInfo_LABEL[2] = {14, 16};
const uint32_t s_nLureSpinnerBaitBladeJointInfo_LABEL[2] = {18, 27};
const uint32_t s_nLureBuzzBaitPropellerJointInfo_LABEL = 15;

// The row of a part of a lure; null when the lure has none.
const Row* RowOf(LURE_APPEND_KIND part, LURE_KIND LureKind) {
  const unsigned int lure = static_cast<unsigned int>(LureKind) >> 1;
  switch (part) {
    case LURE_APPEND_KIND_FRONT_HOOK:
    case LURE_APPEND_KIND_BACK_HOOK:
      return lure < kHookRows ? &s_LureHookMotionTbl[lure] : nullptr;
    case LURE_APPEND_KIND_POPPER_TAIL:
      return lure < 2 ? &s_LurePopperTailMotionTbl[lure] : nullptr;
    // The propeller and the blades get a row whatever the lure is; HasMovingPart is the test that
    // ties them to their lures.
    case LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER:
      return &s_LureBuzzBaitPropellerMotionTbl[0];
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1:
      return &s_LureSpinnerBaitBladeMotionTbl[0];
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2:
      return &s_LureSpinnerBaitBladeMotionTbl[1];
    default:
      return nullptr;
  }
}

// The kinds a part repeats; the others play once.
bool Repeats(LURE_APPEND_MOTION_KIND kind) {
  switch (kind) {
    case LHMK_NORMAL_STAY:
    case LHMK_NORMAL:
    case LHMK_FALLING:
    case LHMK_LANDING:
    case LHMK_TO_LANDING:
    case LHMK_ZURUBIKI:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A non-null answer may still be an entry with label 0, so callers test the label too before they
// fetch a block.
const LURE_APPEND_MOTION_TBL* LureAppendMotion::GetMotionEntry(LURE_APPEND_KIND part, LURE_KIND LureKind,
                                                               LURE_APPEND_MOTION_KIND kind) {
  const Row* row = RowOf(part, LureKind);
  if (row == nullptr || kind >= LHMK_MAX_NUM) return nullptr;
  return &(*row)[kind];
}

uint32_t LureAppendMotion::GetJointInfoLabel(LURE_APPEND_KIND part, LURE_KIND LureKind) {
  const unsigned int lure = static_cast<unsigned int>(LureKind) >> 1;
  switch (part) {
    case LURE_APPEND_KIND_FRONT_HOOK:
    case LURE_APPEND_KIND_BACK_HOOK:
      return lure < kHookRows ? s_nLureHookJointInfo_LABEL[lure] : 0;
    case LURE_APPEND_KIND_POPPER_TAIL:
      return lure < 2 ? s_nLurePopperTailJointInfo_LABEL[lure] : 0;
    case LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER:
      return s_nLureBuzzBaitPropellerJointInfo_LABEL;
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1:
      return s_nLureSpinnerBaitBladeJointInfo_LABEL[0];
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2:
      return s_nLureSpinnerBaitBladeJointInfo_LABEL[1];
    default:
      return 0;
  }
}

// Compares the whole kind, not the halved one: 29 >> 1 is 14, so the first range covers hook rows
// 0 to 14.
bool LureAppendMotion::HasMovingPart(LURE_APPEND_KIND part, LURE_KIND LureKind) {
  const unsigned int k = LureKind;
  switch (part) {
    case LURE_APPEND_KIND_FRONT_HOOK:
    case LURE_APPEND_KIND_BACK_HOOK:
      return k <= 29 || k == LK_JIGGING_BAIT_N || k == LK_JIGGING_BAIT_A;
    case LURE_APPEND_KIND_POPPER_TAIL:
      return k <= LK_POPPER_LARGE_A;
    case LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER:
      return k == LK_BUZZ_BAIT_N || k == LK_BUZZ_BAIT_A;
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1:
    case LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2:
      return k == LK_SPINNER_BAIT_N || k == LK_SPINNER_BAIT_A;
    default:
      return false;
  }
}

LureAppendMotion::LureAppendMotion(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                                   LURE_APPEND_KIND LureAppendObjKind)
    : m_LureKind(LureKind), m_RigKind(RigKind), m_LureAppendObjKind(LureAppendObjKind), m_lpChunkLoad(lpChunkLoad) {}

// Frees only the kept pose. The attached motion belongs to the frame and is neither detached nor
// deleted here.
LureAppendMotion::~LureAppendMotion() { delete m_lpBlendMotion; }

LureAppendMotion* LureAppendMotion::Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                                           LURE_APPEND_KIND LureAppendObjKind) {
  return new (std::nothrow) LureAppendMotion(lpChunkLoad, LureKind, RigKind, LureAppendObjKind);
}

void LureAppendMotion::Destroy(LureAppendMotion* lpMotion) { delete lpMotion; }

// Size and block must come from the same loader and label, because the player checks the block
// against that size.
JOINTINFO* LureAppendMotion::FetchJointInfo(uint32_t label, uint32_t* size) const {
  if (m_lpChunkLoad != nullptr) {
    *size = m_lpChunkLoad->GetChunkDataSize(label);
    return m_lpChunkLoad->GetJointInfo(label);
  }
  UnionChunkLoad* u = UnionChunkLoad::Instance();
  *size = u->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, label);
  return u->GetJointInfo(UnionChunkLoad::UCK_COMMON, label);
}

MOTION_DATA* LureAppendMotion::FetchMotionData(uint32_t label, uint32_t* size) const {
  if (m_lpChunkLoad != nullptr) {
    *size = m_lpChunkLoad->GetChunkDataSize(label);
    return m_lpChunkLoad->GetMotionData(label);
  }
  UnionChunkLoad* u = UnionChunkLoad::Instance();
  *size = u->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, label);
  return u->GetMotionData(UnionChunkLoad::UCK_COMMON, label);
}

bool LureAppendMotion::AttachLureAppendMotion(MeshFrame* lpMeshFrame) {
  if (m_lpMotionEx != nullptr) {
    // The motion belongs to the frame it was attached to; detach it only
    // while that frame still carries it.
    if (m_lpMeshFrame != nullptr && m_lpMeshFrame->GetMotion() == m_lpMotionEx) m_lpMeshFrame->DetachMotion();
    m_lpMotionEx = nullptr;
    m_lpMeshFrame = nullptr;
    // The kept pose was built from the old skeleton and motion, so it goes with them; a fresh one
    // is made below.
    delete m_lpBlendMotion;
    m_lpBlendMotion = nullptr;
  }
  // A blend left running would make ChangeMotion refuse after the new attachment.
  m_bMotionBlend = 0;
  // The old motion is gone by now, so passing null works as a plain detach.
  if (lpMeshFrame == nullptr) return false;
  const LURE_APPEND_MOTION_TBL* e = GetMotionEntry(m_LureAppendObjKind, m_LureKind, LHMK_NORMAL);
  const uint32_t jointLabel = GetJointInfoLabel(m_LureAppendObjKind, m_LureKind);
  if (e == nullptr || e->m_mdata_label == 0 || jointLabel == 0) return false;
  uint32_t jiSize = 0, mdSize = 0;
  JOINTINFO* ji = FetchJointInfo(jointLabel, &jiSize);
  MOTION_DATA* md = FetchMotionData(e->m_mdata_label, &mdSize);
  if (ji == nullptr || md == nullptr) return false;
  // AttachMotionEx checks both blocks and attaches nothing when one fails.
  m_lpMotionEx = lpMeshFrame->AttachMotionEx(ji, jiSize, md, mdSize);
  if (m_lpMotionEx == nullptr) return false;
  m_lpMeshFrame = lpMeshFrame;
  m_lpMotionEx->SetFrameCtr(0.0f);
  // Uses the speed stored so far, which the drive records even while no motion is attached.
  m_lpMotionEx->m_fFrameRate = m_fMotionSpeed * e->m_fRate;
  m_nLureAppendMotionKind = LHMK_NORMAL;
  // Made from the same blocks, so that SetMotionBlend has a motion of the same skeleton to copy
  // into.
  if (m_lpBlendMotion == nullptr) m_lpBlendMotion = Motion::Create(ji, jiSize, md, mdSize);
  return true;
}

// Asking for the kind already playing fetches nothing but still restarts it at fFrameCtr. The new
// kind is recorded only after the switch succeeds, so a refusal leaves kind, rate and pose as they
// were.
bool LureAppendMotion::ChangeMotion(LURE_APPEND_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans,
                                    float fFrameCtr, bool bLRChanged) {
  if (m_bMotionBlend != 0 || m_lpMotionEx == nullptr) return false;
  if (kind != m_nLureAppendMotionKind) {
    const LURE_APPEND_MOTION_TBL* e = GetMotionEntry(m_LureAppendObjKind, m_LureKind, kind);
    if (e == nullptr || e->m_mdata_label == 0) return false;
    uint32_t mdSize = 0;
    MOTION_DATA* md = FetchMotionData(e->m_mdata_label, &mdSize);
    if (md == nullptr || m_lpMotionEx->SwitchMotionData(md, mdSize) == nullptr) return false;
    m_nLureAppendMotionKind = kind;
    m_lpMotionEx->m_fFrameRate = e->m_fRate * m_fMotionSpeed;
  }
  ChangeMotionUnion(fFrameCtr, bEnableTrans, bLRChanged);
  if (bMotionBlend) m_bMotionBlend = 1;
  return true;
}

// The counter and the left-right flag are set before the pose is calculated from them. The
// translation choice is stored because PlayMotion uses it on later steps.
void LureAppendMotion::ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged) {
  if (m_lpMotionEx == nullptr) return;
  m_lpMotionEx->SetFrameCtr(fFrameCtr);
  m_lpMotionEx->m_bLeftRightChange = bLRChanged ? 1 : 0;
  m_lpMotionEx->CalcCurrentMotion(bEnableTrans);
  m_lpMotionEx->UpdateJoint();
  m_bEnableTrans = bEnableTrans ? 1 : 0;
}

// Must come before ChangeMotion, which overwrites the pose copied here. Refusing during a blend
// protects the copy in use.
bool LureAppendMotion::SetMotionBlend(float fBlendFrame) {
  if (m_bMotionBlend != 0) return false;
  if (fBlendFrame == 0.0f) return true;
  if (m_lpMotionEx == nullptr || m_lpBlendMotion == nullptr) return false;
  m_fBlendFrameCtr = m_lpMotionEx->GetFrameCtr();
  *m_lpBlendMotion = *m_lpMotionEx;
  m_fBlendCnt = fBlendFrame;
  m_fBlendFrame = fBlendFrame;
  return true;
}

// Repeat wins over reverse, and its result is dropped; only the last two calls can answer true.
bool LureAppendMotion::PlayMotion(bool bEnableRepeat, bool bReverse) {
  if (m_lpMotionEx == nullptr) return false;
  if (m_bMotionBlend != 0) {
    // The count falls by 2 per call, so from 10 it goes 8, 6, 4, 2, 0, -2, and the seventh call
    // ends the blend without moving the part.
    if (m_fBlendCnt < 0.0f) {
      m_bMotionBlend = 0;
      return false;
    }
    m_fBlendCnt -= 2.0f;
    // Only the new motion is advanced here; the kept pose is not.
    m_lpMotionEx->AddFrameCtr(m_lpMotionEx->m_fFrameRate);
    m_lpMotionEx->SaturateFrameCtr(m_lpMotionEx->GetFrameCtrAddr());
    // The weight is the share of the length still left: 8 / 10 = 0.8 on the first step. The test
    // avoids dividing by zero when no length was ever set.
    m_fLastBlendWeight = m_fBlendFrame != 0.0f ? m_fBlendCnt / m_fBlendFrame : 0.0f;
    m_lpMotionEx->QuatBlendPlay(m_bEnableTrans != 0, m_lpBlendMotion, m_bEnableTrans != 0, m_fLastBlendWeight);
    return false;
  }
  if (bEnableRepeat) {
    m_lpMotionEx->Repeat(m_bEnableTrans != 0, true);
    return false;
  }
  if (bReverse) return m_lpMotionEx->Reverse(m_bEnableTrans != 0, true);
  return m_lpMotionEx->Play(m_bEnableTrans != 0, true);
}

bool LureAppendMotion::ControlLureAppendMotion(LURE_APPEND_MOTION_KIND kindState, LURE_APPEND_KIND,
                                               float fMotionSpeed) {
  if (kindState >= LHMK_MAX_NUM) return true;
  m_nLureAppendMotionState = kindState;
  m_fMotionSpeed = fMotionSpeed;
  if (m_lpMotionEx == nullptr) return true;
  // A refused change leaves the two kinds different, so the next call tries again.
  if (m_bMotionBlend == 0 && m_nLureAppendMotionKind != kindState) {
    // Going from pick up back to normal cuts straight over, without a blend.
    if (m_nLureAppendMotionKind == LHMK_PICK_UP && kindState == LHMK_NORMAL) {
      ChangeMotion(LHMK_NORMAL, false, false, 0.0f, false);
    } else {
      SetMotionBlend(kBlendFrames);
      ChangeMotion(kindState, true, false, 0.0f, false);
    }
  }
  if (kindState == LHMK_NORMAL) {
    // In the normal motion the part follows the lure's speed every frame.
    const LURE_APPEND_MOTION_TBL* e = GetMotionEntry(m_LureAppendObjKind, m_LureKind, m_nLureAppendMotionKind);
    // Takes the rate of the kind being played, which can differ from the one asked for during a
    // blend. In other kinds a new speed waits for the next change of motion.
    if (e != nullptr) m_lpMotionEx->m_fFrameRate = e->m_fRate * fMotionSpeed;
  }
  // Repeating depends on the kind asked for: a propeller asked for bottom contact keeps its old
  // motion but plays it without repeat.
  PlayMotion(Repeats(kindState), false);
  return true;
}
