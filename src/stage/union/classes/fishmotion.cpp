/*
 * Binds body and fin motions to mesh frames and moves them together from one motion to the next.
 * Labels picked by species, part and kind lead to chunk blocks, which become a MotionEx held by
 * the frame and a snapshot owned here. The body must be attached before the fins, because they
 * take their species, frame counter and rate from it. A blended change needs three calls in order:
 * SetMotionBlend freezes the pose in play, ChangeMotion switches the data and raises the blend
 * flag, and PlayMotion then fades the snapshot out.
 */
#include "stage/union/classes/fishmotion.h"

#include <cstdio>

#include "stage/union/classes/fishluremodelcreator.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/motionex.h"

FishMotion::FishMotion(ChunkLoad* lpChunkLoad, FISH_KIND nFishKind, FishOperatorProc* lpFishOperatorProc)
    : m_nFishKind(nFishKind), m_lpFishOperatorProc(lpFishOperatorProc), m_lpChunkLoad(lpChunkLoad) {}

FishMotion* FishMotion::Create(ChunkLoad* lpChunkLoad, FISH_KIND nFishKind, FishOperatorProc* lpFishOperatorProc) {
  return new FishMotion(lpChunkLoad, nFishKind, lpFishOperatorProc);
}

void FishMotion::Destroy(FishMotion* lpFishMotion) { delete lpFishMotion; }

FishMotion::~FishMotion() {
  // The MotionEx objects belong to their frames; only the snapshots are ours.
  delete m_lpBlendMotion;
  delete m_lpBlendFin1Motion;
  delete m_lpBlendFin2Motion;
}

FishMotion::Block FishMotion::Data(unsigned int label) const {
  // Label 0 is a mesh: a kind without motion data has label 0.
  Block b;
  // Label 0 leaves data null and size 0, which the callers treat as a missing block.
  if (label != 0) b.data = FishLureModelCreator::ChunkBlock(m_lpChunkLoad, label, &b.size);
  return b;
}

namespace {

void Refuse(unsigned int label, const char* what) {
  std::fprintf(stderr, "fish motion: label %s (%u): %s: refused\n", fishdata::LabelName(label), label, what);
}

}  // namespace

// Fin playback is switched off first, even when the call then fails or finds the body bound
// already, so the fins must be attached again after each call. The blocks are checked and the
// snapshot is built before the old binding is touched.
bool FishMotion::AttachFishMotion(MeshFrame* lpMeshFrame, FISH_KIND nFishKind) {
  m_bEnableFin1Motion = 0;
  m_bEnableFin2Motion = 0;
  if (lpMeshFrame == nullptr || nFishKind >= FK_MAXNUM) return false;
  // The frame is asked for its motion as well, because it may have been given another one since
  // the binding was recorded.
  if (m_bBodyBound && m_nBoundKind == nFishKind && m_lpBodyFrame == lpMeshFrame && m_lpMotionEx != nullptr &&
      lpMeshFrame->GetMotion() == m_lpMotionEx) {
    return true;
  }
  const unsigned int group = fishdata::SpeciesGroup(nFishKind);
  const unsigned int jiLabel = fishdata::kSkeletonLabel[0][group];
  const unsigned int mdLabel = fishdata::MotionLabel(nFishKind, 0, FMK_SWIM_NORMAL, false);
  const Block ji = Data(jiLabel), md = Data(mdLabel);
  if (ji.data == nullptr) {
    Refuse(jiLabel, "no skeleton");
    return false;
  }
  if (md.data == nullptr) {
    Refuse(mdLabel, "no motion");
    return false;
  }
  auto* joint = static_cast<JOINTINFO*>(ji.data);
  if (Motion::CheckJointInfo(joint, ji.size) != MotionCheck::kOk) {
    Refuse(jiLabel, "bad skeleton");
    return false;
  }
  // The body reads the head joint and hangs the fins on two joints.
  const bool catfish = nFishKind == FK_CHANNEL_CATFISH;
  // Joint numbers count from zero, so reading joint n takes n + 1 bones.
  const int need = 1 + static_cast<int>(catfish ? fishdata::kCatfishHeadJoint : fishdata::kHeadJoint);
  // The higher of the two fin joints decides, since a skeleton that reaches it also holds the
  // lower one.
  const int finNeed = 1 + static_cast<int>(fishdata::kFinBone[catfish][0] > fishdata::kFinBone[catfish][1]
                                               ? fishdata::kFinBone[catfish][0]
                                               : fishdata::kFinBone[catfish][1]);
  if (joint->numBone < need || joint->numBone < finNeed) {
    Refuse(jiLabel, "skeleton without head or fin joints");
    return false;
  }
  auto* data = static_cast<MOTION_DATA*>(md.data);
  // The bone count is read from the skeleton, so that block has to pass its own check before the
  // motion can be checked against it.
  if (Motion::CheckMotionData(data, md.size, static_cast<uint32_t>(joint->numBone)) != MotionCheck::kOk) {
    Refuse(mdLabel, "bad motion");
    return false;
  }
  Motion* snapshot = Motion::Create(joint, ji.size, data, md.size);
  if (snapshot == nullptr) {
    Refuse(mdLabel, "bad motion");
    return false;
  }
  // The old frame is detached only while it still holds our motion, so a motion attached by
  // someone else stays in place. The remembered frame is dereferenced here and must still exist.
  if (m_lpBodyFrame != nullptr && m_lpBodyFrame->GetMotion() == m_lpMotionEx) m_lpBodyFrame->DetachMotion();
  delete m_lpBlendMotion;
  m_lpBlendMotion = snapshot;
  m_lpMotionEx = lpMeshFrame->AttachMotionEx(joint, ji.size, data, md.size);
  if (m_lpMotionEx == nullptr) {
    Refuse(mdLabel, "bad motion");
    m_bBodyBound = 0;
    return false;
  }
  m_lpBodyFrame = lpMeshFrame;
  // AttachFin and ChangeMotion build their labels from m_nFishKind, so it has to follow the
  // species just bound.
  m_nFishKind = nFishKind;
  m_nBoundKind = nFishKind;
  m_bBodyBound = 1;
  m_nFishMotionKind = FMK_SWIM_NORMAL;
  m_lpMotionEx->SetFrameCtr(0.0f);
  m_lpMotionEx->SetFrameRate(fishdata::MotionRate(nFishKind, FMK_SWIM_NORMAL) * m_fMotionSpeed);
  return true;
}

// fin is 0 or 1, while the label tables count the body as part 0, hence the 1 + fin below. The
// references let one body of code serve both fins.
bool FishMotion::AttachFin(int fin, MeshFrame* lpMeshFrame) {
  MotionEx*& ex = fin == 0 ? m_lpFin1MotionEx : m_lpFin2MotionEx;
  Motion*& snap = fin == 0 ? m_lpBlendFin1Motion : m_lpBlendFin2Motion;
  uint8_t& enable = fin == 0 ? m_bEnableFin1Motion : m_bEnableFin2Motion;
  enable = 0;
  if (lpMeshFrame == nullptr) return false;
  const unsigned int jiLabel = fishdata::kSkeletonLabel[1 + fin][fishdata::SpeciesGroup(m_nFishKind)];
  const unsigned int mdLabel = fishdata::MotionLabel(m_nFishKind, 1 + static_cast<unsigned int>(fin), FMK_SWIM_NORMAL, false);
  const Block ji = Data(jiLabel), md = Data(mdLabel);
  if (ji.data == nullptr || md.data == nullptr) {
    Refuse(ji.data == nullptr ? jiLabel : mdLabel, "missing");
    return false;
  }
  auto* joint = static_cast<JOINTINFO*>(ji.data);
  auto* data = static_cast<MOTION_DATA*>(md.data);
  // Built before anything is detached, so a bad block leaves the fin's old motion on its frame,
  // though disabled.
  Motion* fresh = Motion::Create(joint, ji.size, data, md.size);
  if (fresh == nullptr) {
    Refuse(mdLabel, "bad fin motion");
    return false;
  }
  if (m_lpFinFrame[fin] != nullptr && m_lpFinFrame[fin]->GetMotion() == ex) m_lpFinFrame[fin]->DetachMotion();
  lpMeshFrame->DetachMotion();
  ex = lpMeshFrame->AttachMotionEx(joint, ji.size, data, md.size);
  m_lpFinFrame[fin] = lpMeshFrame;
  if (ex == nullptr) {
    delete fresh;
    return false;
  }
  if (snap == nullptr) {
    snap = fresh;
  } else {
    delete fresh;
  }
  // The fin joins at the body's present frame and rate, which keeps the two in step when it is
  // attached in mid-motion.
  const float frame = m_lpMotionEx != nullptr ? m_lpMotionEx->GetFrameCtr() : 0.0f;
  ex->SetFrameCtr(frame);
  ex->SetFrameRate(m_lpMotionEx != nullptr ? m_lpMotionEx->GetFrameRate() : 0.5f);
  enable = 1;
  return true;
}

bool FishMotion::AttachFin1Motion(MeshFrame* lpMeshFrame) { return AttachFin(0, lpMeshFrame); }
bool FishMotion::AttachFin2Motion(MeshFrame* lpMeshFrame) { return AttachFin(1, lpMeshFrame); }

bool FishMotion::ChangeMotion(FISH_MOTION_KIND nFishMotionKind, bool bMotionBlend, bool bEnableTrans,
                              float fFrameCtr, bool bLRChanged, bool bConstrainChange) {
  // A running blend blocks ordinary changes. A constrained change drops it, and it stays dropped
  // even if a later check refuses the new motion.
  if (m_bMotionBlend) {
    if (!bConstrainChange) return false;
    m_bMotionBlend = 0;
    m_fBlendCnt = 0.0f;
  }
  if (nFishMotionKind >= FMK_JUST_AFTER_TURN) {
    std::fprintf(stderr, "fish motion: kind %u has no motion: refused\n", static_cast<unsigned int>(nFishMotionKind));
    return false;
  }
  if (m_lpMotionEx == nullptr) return false;
  // Asking for the kind already in play skips the reload: data, rate and m_bLRChanged stay, and
  // only the counter and pose are set anew below.
  if (nFishMotionKind != m_nFishMotionKind || bConstrainChange) {
    const bool mirrorable = IsTurnKind(nFishMotionKind) || nFishMotionKind == FMK_STOP_2 ||
                            nFishMotionKind == FMK_BAIT_LURE || nFishMotionKind == FMK_VOMIT_LURE;
    const bool lr = mirrorable && bLRChanged;
    const unsigned int bodyLabel = fishdata::MotionLabel(m_nFishKind, 0, nFishMotionKind, lr);
    const Block body = Data(bodyLabel);
    // The body is switched before any state is recorded, so a refusal leaves the kind, rate and
    // fins as they were.
    if (body.data == nullptr ||
        m_lpMotionEx->SwitchMotionData(static_cast<MOTION_DATA*>(body.data), body.size) == nullptr) {
      Refuse(bodyLabel, body.data == nullptr ? "no motion" : "bad motion");
      return false;
    }
    m_nFishMotionKind = nFishMotionKind;
    m_bLRChanged = lr;
    // The turn speed scales turns only. For example, a table rate of 0.5 with turn speed 1.5 and
    // motion speed 1.0 plays at 0.75.
    float rate = fishdata::MotionRate(m_nFishKind, nFishMotionKind);
    if (IsTurnKind(nFishMotionKind)) rate *= m_fTurnMotionSpeed;
    rate *= m_fMotionSpeed;
    m_lpMotionEx->SetFrameRate(rate);
    MotionEx* fins[2] = {m_bEnableFin1Motion ? m_lpFin1MotionEx : nullptr,
                         m_bEnableFin2Motion ? m_lpFin2MotionEx : nullptr};
    for (unsigned int f = 0; f < 2; ++f) {
      if (fins[f] == nullptr) continue;
      const Block fin = Data(fishdata::MotionLabel(m_nFishKind, 1 + f, nFishMotionKind, lr));
      // A fin without a block for this kind keeps its present data but still takes the body's
      // rate.
      if (fin.data != nullptr) fins[f]->SwitchMotionData(static_cast<MOTION_DATA*>(fin.data), fin.size);
      fins[f]->SetFrameRate(rate);
    }
  }
  if (m_bVirtualMotionMode) {
    m_lpMotionEx->SetFrameCtr(fFrameCtr);
    m_lpMotionEx->m_bLeftRightChange = bLRChanged;
    m_bEnableTrans = bEnableTrans;
  } else {
    ChangeMotionUnion(fFrameCtr, bEnableTrans, false);
    m_lpMotionEx->UpdateJoint();
    // Raised only after the new pose is set. SetMotionBlend must have left a positive count by
    // now, because PlayMotion computes no pose while the flag is up and the count is zero.
    if (bMotionBlend) m_bMotionBlend = 1;
  }
  return true;
}

// Puts the body and the enabled fins on the same frame and computes their poses at once, without
// waiting for the next PlayMotion.
void FishMotion::ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged) {
  MotionEx* all[3] = {m_lpMotionEx, m_bEnableFin1Motion ? m_lpFin1MotionEx : nullptr,
                      m_bEnableFin2Motion ? m_lpFin2MotionEx : nullptr};
  for (MotionEx* m : all) {
    if (m == nullptr) continue;
    m->SetFrameCtr(fFrameCtr);
    m->m_bLeftRightChange = bLRChanged;
    m->CalcCurrentMotion(bEnableTrans);
    m->UpdateJoint();
  }
  m_bEnableTrans = bEnableTrans;
}

bool FishMotion::SetMotionBlend(float fBlendFrame) {
  // The snapshot is in use while a blend runs, so it must not be overwritten then.
  if (m_bMotionBlend || m_bVirtualMotionMode) return false;
  if (fBlendFrame == 0.0f) return true;
  // Written as a negated comparison so that NaN is refused along with negative lengths.
  if (!(fBlendFrame > 0.0f) || m_lpMotionEx == nullptr || m_lpBlendMotion == nullptr) return false;
  // The copies freeze the pose in play, so this must run before ChangeMotion replaces it.
  m_fBlendFrameCtr = m_lpMotionEx->GetFrameCtr();
  *m_lpBlendMotion = *m_lpMotionEx;
  if (m_bEnableFin1Motion && m_lpFin1MotionEx != nullptr && m_lpBlendFin1Motion != nullptr) {
    *m_lpBlendFin1Motion = *m_lpFin1MotionEx;
  }
  if (m_bEnableFin2Motion && m_lpFin2MotionEx != nullptr && m_lpBlendFin2Motion != nullptr) {
    *m_lpBlendFin2Motion = *m_lpFin2MotionEx;
  }
  m_fBlendCnt = m_fBlendFrame = fBlendFrame;
  return true;
}

// The result comes from the body alone; the fins' results are dropped, and a frame spent blending
// returns false.
bool FishMotion::PlayMotion(bool bEnableRepeat, bool bReverse) {
  if (m_lpMotionEx == nullptr) return false;
  if (m_bVirtualMotionMode) {
    // Only the body's counter moves here, by twice the rate: at rate 0.5 it goes forward or back
    // by 1.0 a call.
    float* ctr = m_lpMotionEx->GetFrameCtrAddr();
    *ctr += (bReverse ? -2.0f : 2.0f) * m_lpMotionEx->GetFrameRate();
    return bEnableRepeat ? m_lpMotionEx->RapAroundFrameCtr(ctr) : m_lpMotionEx->SaturateFrameCtr(ctr);
  }
  const bool trans = m_bEnableTrans != 0;
  if (m_bMotionBlend) {
    if (m_fBlendCnt <= 0.0f) return false;
    m_fBlendCnt -= 2.0f;
    // The snapshot's weight. A length of 8 gives 0.75, 0.5, 0.25 and 0; a length of 5 gives 0.6,
    // 0.2 and then 0, where the test keeps the count of -1 from producing a negative weight.
    const float w = m_fBlendCnt > 0.0f ? m_fBlendCnt / m_fBlendFrame : 0.0f;
    struct Pair {
      MotionEx* m;
      Motion* snap;
    } pairs[3] = {{m_lpMotionEx, m_lpBlendMotion},
                  {m_bEnableFin1Motion ? m_lpFin1MotionEx : nullptr, m_lpBlendFin1Motion},
                  {m_bEnableFin2Motion ? m_lpFin2MotionEx : nullptr, m_lpBlendFin2Motion}};
    for (const Pair& p : pairs) {
      if (p.m == nullptr) continue;
      p.m->AddFrameCtr(p.m->GetFrameRate());
      // While blending, the new motion runs forward and stops at its end, whatever bEnableRepeat
      // and bReverse say.
      p.m->SaturateFrameCtr(p.m->GetFrameCtrAddr());
      p.m->QuatBlendPlay(trans, p.snap, trans, w);
    }
    // Cleared after the frame drawn at weight 0, so the next call plays normally.
    if (m_fBlendCnt <= 0.0f) m_bMotionBlend = 0;
    return false;
  }
  MotionEx* fins[2] = {m_bEnableFin1Motion ? m_lpFin1MotionEx : nullptr,
                       m_bEnableFin2Motion ? m_lpFin2MotionEx : nullptr};
  auto play = [&](MotionEx* m) {
    // Repeat wins when both flags are set; bReverse counts only without it.
    if (bEnableRepeat) return m->Repeat(trans, true);
    if (bReverse) return m->Reverse(trans, true);
    return m->Play(trans, true);
  };
  for (MotionEx* f : fins) {
    if (f != nullptr) play(f);
  }
  return play(m_lpMotionEx);
}

// The requested state is left at the normal swim while the motion put in play is the first rest.
// Without a bound body the final change is refused and the kind stays at the normal swim too.
void FishMotion::FishMotionInitialize() {
  m_nFishMotionKind = FMK_SWIM_NORMAL;
  m_nFishMotionState = FMK_SWIM_NORMAL;
  m_fTurnMotionSpeed = 1.0f;
  m_bEnableTrans = 0;
  m_bMotionBlend = 0;
  m_fBlendFrameCtr = m_fBlendCnt = m_fBlendFrame = 0.0f;
  m_nSwimFastCnt = 0;
  m_nSerialTurnNum = 0;
  m_bFishMotionEnd = 1;
  // Constrained, so a blend still running cannot refuse the rest pose.
  ChangeMotion(FMK_STOP_1, false, false, 0.0f, false, true);
}

POINT3D FishMotion::GetFishMotionPass(bool bTtrunsFrot, bool bStopTurn, int nCnt) const {
  const fishdata::RootTable* table = fishdata::RootTableFor(m_nFishMotionKind, m_nFishKind, bStopTurn);
  // An empty table has to leave here, since the clamp below would turn its frame into index -1.
  if (table == nullptr || table->frames == 0) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  // A frame outside the table reads its nearest end, never past it.
  if (nCnt < 0) nCnt = 0;
  // With 30 frames, a count of 30 or 45 reads record 29.
  if (nCnt >= table->frames) nCnt = table->frames - 1;
  // Each record holds separate indices for translation and rotation into one shared array of
  // values; bTtrunsFrot true picks the translation.
  const fishdata::I_RTS& rec = table->index[nCnt];
  const FLOAT3& v = table->values[bTtrunsFrot ? rec.idx_tra : rec.idx_rot];
  return POINT3D(v.x, v.y, v.z, 1.0f);
}

void FishMotion::SetFishMotionKindState(FISH_MOTION_KIND k) {
  // A repeated request is ignored unless a turn is in play, so one turn can be asked for straight
  // after another of the same kind. This only marks the request and starts no motion.
  if (k != m_nFishMotionState || IsTurnMotion()) {
    m_nFishMotionState = k;
    m_bMotionSetFlag = 1;
  }
}

unsigned int FishMotion::GetMotionMaxNumFrame() const {
  return m_lpMotionEx != nullptr ? m_lpMotionEx->GetMaxNumFrame() : 0;
}

float FishMotion::GetMotionFrameCtr() const { return m_lpMotionEx != nullptr ? m_lpMotionEx->GetFrameCtr() : 0.0f; }

// Tests the motion in play, not the requested state.
bool FishMotion::IsCalcMotionPass() const {
  const unsigned int k = m_nFishMotionKind;
  return IsTurnKind(k) || k == FMK_STOP_1 || k == FMK_STOP_2 || k == FMK_BAIT_LURE || k == FMK_VOMIT_LURE ||
         IsGillsWashKind(k) || k == FMK_SWIM_SIDE_VIM || k == FMK_SWIM_SIDE_WEAKNESS;
}
