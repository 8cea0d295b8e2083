#pragma once
// Fish bodies with a lure and the scene's line process: the lure is placed
// by the test (its frame's translation), as a scene's retrieve would leave
// it, and a fish can be put at the moment of its bite.
#include <gtest/gtest.h>

#include <cmath>

#include "fish_fixture.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/calc.h"
#include "system/motionex.h"

namespace fish_test {

inline float Dist(const POINT3D& a, const POINT3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
inline bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class FishBiteFixture : public FishFixture {
 protected:
  using FOP = FishOperatorProc;
  void SetUp() override {
    FishFixture::SetUp();
    if (HasFatalFailure()) return;
    m_line = new LineUpdateProc();
    NewLure();
  }
  // A fresh lure (no kind yet) on the scene's line.
  void NewLure() {
    delete m_lure;
    m_lure = new LureOperatorProc();
    m_lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    m_lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
    m_lure->m_smpMeshFrame->Enable(true);
    m_lure->SetLineUpdateProc(m_line);
    m_lure->EnableLineUpdate(true);
  }
  void TearDown() override {
    delete m_line;
    delete m_lure;
    FishFixture::TearDown();
  }

  void MakeLure(LURE_KIND kind, RIG_KIND rig, const POINT3D& pos) {
    m_lure->m_smpMeshFrame->t = pos;
    ASSERT_TRUE(m_lure->SetLureKind(kind, rig));
    m_lure->m_LureTargetPos = pos;
  }
  // A sinker frame for the rigs that have one.
  MeshFrame* AddSinker(const POINT3D& pos) {
    MeshFrame* f = MeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->t = pos;
    f->Enable(true);
    m_lure->m_smpRigMeshFrame = f;
    return f;
  }
  POINT3D LurePos() const { return m_lure->m_smpMeshFrame->t; }
  void PlaceLure(const POINT3D& p) {
    m_lure->m_smpMeshFrame->t = p;
    m_lure->m_LureTargetPos = p;
  }

  // An active fish facing +z with the lure linked.
  FOP* MakeBiter(FISH_KIND kind, const POINT3D& pos, float length = 600.0f) {
    FOP* f = MakeFish(kind, pos, length);
    f->ActiveFish();
    f->SetLureOperatorProc(m_lure);
    f->m_FishDirection = POINT3D(0, 0, 1, 1);
    f->RotateMatrixLookState();
    return f;
  }
  // The fish at frame `frame` of its bite motion, the bite just begun.
  void AtBite(FOP* f, float frame) {
    f->SetFishState(FOP::FISH_STATE_TOLURE);
    f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT;
    f->GetFishMotion()->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_BAIT_LURE));
    f->GetFishMotion()->ChangeMotion(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_BAIT_LURE), false, true, frame,
                                     false, true);
    f->m_nFishMotionKind = FMK_BAIT_LURE;
    f->m_nFishMotionKindState = FMK_BAIT_LURE;
    f->m_FishBaitLure = FOP::FISH_BAIT_LURE_WAIT;
    f->m_nBiteStartTimer = 1000;
    f->m_PrevFishBiteLureJudgeCenter = f->CalcFishBiteJudgeSphereCenterPos();
    f->m_PrevLureFrontPos = f->m_PrevLureCenterPos = f->m_PrevLureBackPos = LurePos();
  }
  void SetBiteFrame(FOP* f, float frame) { f->GetFishMotion()->GetMotionEx()->SetFrameCtr(frame); }

  // The mouth sphere's centre and radius in the world.
  POINT3D Mouth(FOP* f) const { return f->CalcFishBiteJudgeSphereCenterPos(); }
  float MouthRadius(FOP* f) const {
    return f->GetFishModelCreator()->GetFishBiteLureJudgeSphereRadius() * f->GetScale();
  }

  LureOperatorProc* m_lure = nullptr;
  LineUpdateProc* m_line = nullptr;
};

}  // namespace fish_test
