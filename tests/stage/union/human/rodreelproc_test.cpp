// The rod and reel: models and visibility, the rod's scripts by angler
// step, the bend by the stick, the tip and the landing hand-off, the
// creators' loading and swaps, on the sample angler chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "human_fixture.h"
#include "lib/anglerchunks.h"
#include "lib/rodchunks.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/human/humantables.h"
#include "stage/union/human/process/humancreatorproc.h"
#include "stage/union/human/process/rodreelcreatorproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "system/cdvdfile.h"
#include "system/inhmotmeshframe.h"
#include "system/motionex.h"

namespace {

using human_testing::HumanFixture;

class RodReelTest : public HumanFixture {
 protected:
  void LoadRow(int row) {
    HumanChunkLoader* l = GetHumanChunkLoader();
    l->LoadChunkData(row);
    int steps = 0;
    while (!l->CheckLoadChunkData(row) && ++steps < 200000) CdvdFile::Drive();
    ASSERT_TRUE(l->CheckLoadChunkData(row)) << row;
  }
  // The angler's rows, the special rods' row and a rod and reel of the given
  // kinds on the angler's body.
  RodReelProc* MakeRod(int nRod, int nReel, HumanProc** angler = nullptr) {
    HumanProc* h = Make(0, 0, false, false);
    if (angler != nullptr) *angler = h;
    LoadRow(RodReelProc::kSPModelRow);
    HumanChunkLoader* l = GetHumanChunkLoader();
    RodReelProc* r = RodReelProc::Create(nullptr, nRod, nReel, m_cam, h->GetHumanPartsMeshFrame(0), false,
                                         l->GetChunkLoadPtr(15), l->GetChunkLoadPtr(27), false);
    r->m_pHandMF = h->GetHumanPartsMeshFrame(1);
    h->SetRod(r);
    return r;
  }
  static bool Shown(MeshFrame* f) { return f != nullptr && f->IsEnabled(); }
  static unsigned int Joint(RodReelProc* r) { return r->GetMeshFrame()->GetInhMotMeshFrame()->m_nJoint; }
  // Puts the rod in a blend step (the reeling angler's call).
  static void Blend(RodReelProc* r, int step = HUMAN_BLEND_BLOCK1) { r->SetMotion(step, 26, 0); }
  // The world position of rod joint j.
  static POINT3D JointPos(RodReelProc* r, unsigned int j) {
    const float(*m)[4] = r->GetMotionEx()->GetJointMatrix(j)->GetElement();
    float v[4] = {m[3][0], m[3][1], m[3][2], 1.0f};
    r->GetMeshFrame()->m_mtx.MulMatrixVect(v);
    return POINT3D(v[0], v[1], v[2], 1.0f);
  }
  static float Dist(const POINT3D& a, const POINT3D& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
};

TEST_F(RodReelTest, TablesByKind) {
  for (int k = 0; k < kRodKinds; ++k) {
    EXPECT_EQ(g_rodtbl[k], 15 + k);
    EXPECT_EQ(g_rodtbl2[k], 45 + k);
    EXPECT_EQ(g_aRodData[k].m_wStrip, k < 6 ? 1u : 0u) << "spinning rods are \"SROD\"";
    EXPECT_EQ(g_aRodData[k].m_nPosition, 31);
  }
  const unsigned int handles[kReelKinds] = {6, 6, 6, 6, 7, 3, 3, 3, 3, 4};
  for (int k = 0; k < kReelKinds; ++k) {
    EXPECT_EQ(g_reeltbl[k], 27 + k);
    EXPECT_EQ(g_reeltbl2[k], 57 + k);
    EXPECT_EQ(g_aReelData[k].m_wStrip, k < 5 ? 5u : 2u);
    EXPECT_EQ(g_aHandleData[k].m_wStrip, handles[k]);
  }
  // Rod motion rows typed from the table's telling rows.
  const struct {
    int motion;
    uint16_t label;
  } rows[] = {{0, 43}, {8, 43}, {9, 8}, {19, 1}, {25, 7}, {26, 8}, {31, 9}, {36, 11}, {52, 15}, {53, 16},
              {54, 34}, {59, 37}, {60, 18}, {64, 23}, {69, 24}, {80, 33}, {85, 9}, {86, 45}, {91, 35}, {92, 8},
              {93, 65535}};
  for (const auto& r : rows) EXPECT_EQ(g_aRodMotionTbl[r.motion], r.label) << r.motion;
}

// What each kind pair builds and shows; a kind past its table is none.
TEST_F(RodReelTest, WhatEachKindPairShows) {
  const struct {
    int rod, reel;
    int rodKind, reelKind;  // in force after construction
    bool rod_, reel_, sp;   // shown after a frame step
  } cases[] = {
      {-1, 3, -1, 3, false, true, false},  {-1, -1, 0, 0, true, true, false}, {5, 2, 5, 2, true, true, true},
      {5, -1, 5, -1, true, false, false}, {12, 0, -1, 0, false, true, false}, {0, 10, 0, -1, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rod) + "," + std::to_string(c.reel));
    RodReelProc* r = MakeRod(c.rod, c.reel);
    EXPECT_EQ(r->m_nRod, c.rodKind);
    EXPECT_EQ(r->m_nReel, c.reelKind);
    ASSERT_NE(r->GetMeshFrame(), nullptr) << "the rod model is built even when none is shown";
    Frame();
    EXPECT_EQ(Shown(r->GetMeshFrame()), c.rod_);
    EXPECT_EQ(Shown(r->GetReelMeshFrame()), c.reel_);
    EXPECT_EQ(Shown(r->GetHandleMeshFrame()), c.reel_);
    EXPECT_EQ(Shown(r->GetSPMeshFrame()), c.sp);
    if (c.sp) {
      r->EnableRod(false);
      EXPECT_TRUE(Shown(r->GetSPMeshFrame())) << "until the next frame step";
      Frame();
      EXPECT_FALSE(Shown(r->GetSPMeshFrame()));
    }
    if (c.reelKind == -1) {
      r->EnableReel(true);
      EXPECT_FALSE(Shown(r->GetReelMeshFrame())) << "no reel is never shown";
    }
    // A fresh scene for the next pair.
    TearDown();
    SetUp();
  }
}

TEST_F(RodReelTest, ModelChangesMoveTheHandleAndBalanceTheChunkCounts) {
  const unsigned char* count = HumanChunkLoader::s_ucHumanCounter;
  HumanProc* h = nullptr;
  RodReelProc* r = MakeRod(0, 0, &h);
  EXPECT_EQ(count[15], 1);
  EXPECT_EQ(count[27], 1);
  const struct {
    int reel;
    float x, y, z;
  } handles[] = {{7, 0.38f, 0.5f, 2.55f}, {2, -0.89f, 0.0f, 2.29f}, {9, 0.38f, 0.5f, 2.55f}};
  for (const auto& h : handles) {
    r->ChangeReelModel(h.reel);
    const POINT3D t = r->GetHandleMeshFrame()->t;
    EXPECT_EQ(t.x, h.x) << h.reel;
    EXPECT_EQ(t.y, h.y) << h.reel;
    EXPECT_EQ(t.z, h.z) << h.reel;
    EXPECT_EQ(count[27 + h.reel], 1);
  }
  EXPECT_EQ(count[27], 0);
  EXPECT_EQ(count[34], 0) << "reel 7's count went back when reel 2 came";
  r->ChangeRodModel(11);
  EXPECT_EQ(count[15], 0);
  EXPECT_EQ(count[26], 1);
  // Past the tables: refused, nothing moves.
  r->ChangeRodModel(12);
  r->ChangeReelModel(-2);
  EXPECT_EQ(r->m_nRod, 11);
  EXPECT_EQ(r->m_nReel, 9);
  EXPECT_EQ(count[26], 1);
  h->SetRod(nullptr);  // the angler lets go before the rod ends
  r->DestroyProcess();
  delete r;
  for (int row = 15; row <= 36; ++row) EXPECT_EQ(count[row], 0) << row;
}

// The script each step writes: the joint the rod hangs on, the packets.
TEST_F(RodReelTest, TheScriptOfEachStep) {
  constexpr unsigned int kOnce = static_cast<unsigned int>(O3D_PLAY_MOTION);
  constexpr unsigned int kStop = static_cast<unsigned int>(O3D_STOP_MOTION);
  constexpr unsigned int kLoop = static_cast<unsigned int>(O3D_REPEAT_MOTION);
  const auto rate = [](int m) { return g_aMotionSettingTbl[m].m_fRate; };
  const auto blend = [](int m) { return g_aMotionSettingTbl[m].m_fBlendSpeed; };
  const struct {
    int step, motion;
    bool woman, missHook;
    unsigned int joint;
    MotionPacket p0, p1;
    bool play;
  } cases[] = {
      {HUMAN_STANDINIT, 13, false, false, 31, {43, 0, rate(13), 1.0f}, {kStop, 0, 1, 0.2f}, false},
      {HUMAN_BOA001, 2, false, false, 31, {43, 0, rate(2), blend(2)}, {kStop, 0, 1, 0.2f}, false},
      {HUMAN_CASTING, 19, false, false, 0, {1, 0, 0.0f, blend(19)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_CHARASEL, 69, false, false, 0, {24, 0, rate(69), blend(69)}, {kLoop, 0, 1, 0.2f}, false},
      {HUMAN_CHARASEL_OK, 70, false, false, 0, {25, 0, rate(70), 1.0f}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_LANDING3, 62, false, false, 0, {20, 0, 1.0f / 3.0f, blend(62)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_LANDING3, 62, true, false, 0, {22, 0, rate(62), blend(62)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_MISSFIGHT2, 53, false, false, 23, {16, 0, rate(53), blend(53)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_MISSFIGHT2, 53, false, true, 23, {17, 0, rate(53), blend(53)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_ROL001, 35, false, false, 0, {8, 0, rate(35), 1.0f}, {kStop, 0, 1, 0.2f}, false},
      {HUMAN_DEMO_B, 86, false, false, 23, {45, 0, rate(86), blend(86)}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_LABEL, 31, false, false, 23, {9, 0, rate(31), 1.0f}, {kOnce, 0, 1, 0.2f}, true},
      {HUMAN_LABEL, 28, false, false, 23, {38, 25, rate(28), 1.0f}, {kOnce, 0, 1, 0.2f}, false},
      {HUMAN_LABEL, 20, false, false, 0, {2, 0, rate(20), 1.0f}, {kOnce, 0, 1, 0.2f}, true},
      {HUMAN_LABEL, 5, false, false, 31, {43, 0, rate(5), 1.0f}, {kOnce, 0, 1, 0.2f}, false},
  };
  RodReelProc* r = MakeRod(0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + "/" + std::to_string(c.motion));
    r->m_nMotionStep = HUMAN_RESET;
    r->m_MotionW.m_wStep = kStop;
    r->m_bWoman = c.woman;
    r->m_bMissHook = c.missHook ? 1 : 0;
    r->SetMotion(c.step, c.motion, 0);
    EXPECT_EQ(r->m_nMotionStep, c.step);
    EXPECT_EQ(Joint(r), c.joint);
    EXPECT_EQ(static_cast<int>(r->m_MotionW.m_wStep), O3D_CHANGE_MOTION);
    for (int i = 0; i < 2; ++i) {
      const MotionPacket& want = i == 0 ? c.p0 : c.p1;
      EXPECT_EQ(r->m_Packet[i].m_wMotionLabel, want.m_wMotionLabel) << i;
      EXPECT_FLOAT_EQ(r->m_Packet[i].m_fFrameCtr, want.m_fFrameCtr) << i;
      EXPECT_FLOAT_EQ(r->m_Packet[i].m_fRate, want.m_fRate) << i;
      EXPECT_FLOAT_EQ(r->m_Packet[i].m_fBlendSpeed, want.m_fBlendSpeed) << i;
    }
    if (c.step == HUMAN_LABEL) {
      EXPECT_EQ(r->m_bPlay, c.play);
    }
    EXPECT_EQ(r->m_bMissHook, 0);
  }
  // The hook-set: forward, backwards from 33 at the rate of the side's
  // motion, then the straight bend pose.
  r->m_nMotionStep = HUMAN_RESET;
  r->SetMotion(HUMAN_HOOKING, 32, 0);
  EXPECT_EQ(Joint(r), 23u);
  const MotionPacket hook[4] = {{10, 0, rate(32), 1.0f}, {10, 33.0f, -rate(35), 1.0f}, {38, 25.0f, rate(32), 1.0f},
                                {kStop, 0, 1, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r->m_Packet[i].m_wMotionLabel, hook[i].m_wMotionLabel) << i;
    EXPECT_FLOAT_EQ(r->m_Packet[i].m_fFrameCtr, hook[i].m_fFrameCtr) << i;
    EXPECT_FLOAT_EQ(r->m_Packet[i].m_fRate, hook[i].m_fRate) << i;
  }
}

TEST_F(RodReelTest, WhatSetMotionLeavesAlone) {
  RodReelProc* r = MakeRod(0, 0);
  r->SetMotion(HUMAN_CASTING, 19, 0);
  r->m_Packet[0].m_wMotionLabel = 99;
  r->SetMotion(HUMAN_CASTING, 20, 0);
  EXPECT_EQ(r->m_Packet[0].m_wMotionLabel, 99u) << "the step in force is not set again";
  r->SetMotion(HUMAN_LABEL, 20, 0);
  r->m_Packet[0].m_wMotionLabel = 99;
  r->SetMotion(HUMAN_LABEL, 20, 0);
  EXPECT_EQ(r->m_Packet[0].m_wMotionLabel, 2u) << "the label step repeats";
  // Stand and crouch only change the step.
  r->SetMotion(HUMAN_CROUCH, 42, 0);
  EXPECT_EQ(r->m_nMotionStep, HUMAN_CROUCH);
  EXPECT_EQ(r->m_Packet[0].m_wMotionLabel, 2u);
  // Refused: while a blend runs; motion 93 (rod label 65535) and numbers
  // past the tables; a step past the steps.
  const struct {
    int step, motion;
    bool blending;
  } refused[] = {{HUMAN_CASTING, 19, true}, {HUMAN_CASTING, 93, false}, {HUMAN_CASTING, 94, false},
                 {HUMAN_CASTING, -1, false}, {HUMAN_STEP_MAX, 19, false}};
  for (const auto& c : refused) {
    r->m_MotionW.m_wStep = static_cast<unsigned int>(c.blending ? O3D_BLEND_MOTION : O3D_STOP_MOTION);
    r->m_nMotionStep = HUMAN_CROUCH;
    r->SetMotion(c.step, c.motion, 0);
    EXPECT_EQ(r->m_nMotionStep, HUMAN_CROUCH) << c.step << "/" << c.motion;
    EXPECT_EQ(r->m_Packet[0].m_wMotionLabel, 2u);
  }
}

// A command waits in the queue while a blend runs, and is taken after it.
TEST_F(RodReelTest, ACommandWaitsForTheBlend) {
  RodReelProc* r = MakeRod(0, 0);
  r->m_q.Clear();
  r->SetRodMotion(HUMAN_BOA002, 9);
  Frame();
  ASSERT_EQ(r->m_nMotionStep, HUMAN_BOA002);
  ASSERT_EQ(static_cast<int>(r->m_MotionW.m_wStep), O3D_BLEND_MOTION) << "blend speed below 1: more calls";
  r->SetRodMotion(HUMAN_ROL001, 35);
  int frames = 0;
  while (static_cast<int>(r->m_MotionW.m_wStep) == O3D_BLEND_MOTION && frames < 50) {
    EXPECT_EQ(r->m_q.Count(), 1);
    EXPECT_EQ(r->m_nMotionStep, HUMAN_BOA002);
    Frame();
    ++frames;
  }
  Frame();
  EXPECT_EQ(r->m_nMotionStep, HUMAN_ROL001);
  EXPECT_EQ(r->m_q.Count(), 0);
}

// The bend: the two poses' frames and the blend rate from the stick.
TEST_F(RodReelTest, TheStickSetsTheBendFramesAndRate) {
  RodReelProc* r = MakeRod(0, 0);
  Blend(r);
  ChunkLoad* cl = GetHumanChunkLoader()->GetChunkLoadPtr(RodReelProc::kMotionRow);
  EXPECT_EQ(r->GetMotionEx()->m_lpMD, cl->GetMotionData(38)) << "the main pose bends up and down";
  EXPECT_EQ(r->GetBlendMotionEx()->m_lpMD, cl->GetMotionData(39)) << "the blend pose bends sideways";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float x, y;
    float main, blend, rate;
  } cases[] = {{0, 0, 25, 25, 0.5f},       {2, 0, 25, 0, 1.0f},     {0.5f, -0.5f, 12.5f, 12.5f, 0.5f},
               {0.8f, 0.6f, 40, 5, 0.8f / 1.4f}, {0, -1, 0, 25, 0.0f}, {nan, 0.4f, 35, 25, 0.0f},
               {-0.5f, inf, 25, 37.5f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    r->RodAction(c.x, c.y);
    EXPECT_FLOAT_EQ(r->GetMotionEx()->GetFrameCtr(), c.main);
    EXPECT_FLOAT_EQ(r->GetBlendMotionEx()->GetFrameCtr(), c.blend);
    EXPECT_FLOAT_EQ(r->m_fBlendRate, c.rate);
  }
  // Outside the blend steps the stick does nothing.
  r->m_nMotionStep = HUMAN_REELING;
  r->RodAction(0.9f, 0.9f);
  EXPECT_FLOAT_EQ(r->GetMotionEx()->GetFrameCtr(), 25.0f);
  EXPECT_FLOAT_EQ(r->m_fX, -0.5f);
}

// Straight, the tip lies the blank's length (164 cm, in the angler's units)
// plus the tip offset from the grip; bent, closer; and the line process
// gets the tip.
TEST_F(RodReelTest, TheTipOfAStraightAndABentRod) {
  RodReelProc* r = MakeRod(0, 0);
  LineUpdateProc line;
  r->m_pLineUpdateProc = &line;
  constexpr float kU = tools::kAnglerUnitsPerCm;
  const float length = (24.0f + 7 * 20.0f) * kU + tools::kRodTipOffset;
  const struct {
    int step;
    float x, y;
    float lo, hi;
  } cases[] = {{HUMAN_BLEND_BLOCK1, 0, 0, length - 0.01f, length + 0.01f},
               {HUMAN_BLEND_BLOCK1, 0.8f, 0.6f, length - 40.0f * kU, length - 3.0f * kU},
               {HUMAN_BLEND_BLOCK2, 0, -1, length - 60.0f * kU, length - 5.0f * kU}};
  POINT3D tips[3];
  int i = 0;
  for (const auto& c : cases) {
    r->m_nMotionStep = HUMAN_RESET;
    r->m_MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
    Blend(r, c.step);
    r->RodAction(c.x, c.y);
    r->CalcRodPointPos(0);
    const POINT3D tip = r->GetRodPointPos();
    const float d = Dist(tip, JointPos(r, 0));
    EXPECT_GE(d, c.lo) << i;
    EXPECT_LE(d, c.hi) << i;
    EXPECT_EQ(line.m_vRodPos.x, tip.x);
    EXPECT_EQ(line.m_vRodPos.z, tip.z);
    EXPECT_EQ(line.m_vRodPos.w, 1.0f);
    tips[i++] = tip;
  }
  EXPECT_GT(Dist(tips[0], tips[1]), 5.0f * kU);
}

// During the first landing the rod point is the tip to frame 104, the hand
// from 105 to 119 with the lines hidden, the tip again from 120 with the
// lines still hidden.
TEST_F(RodReelTest, TheLandingHandsTheLineFromTipToHand) {
  RodReelProc* r = MakeRod(0, 0);
  LineUpdateProc line;
  line.m_smpLine = Line::Create(m_cam, 8, 0x4000000);
  line.m_smpLine2 = Line::Create(m_cam, 8, 0x4000000);
  r->m_pLineUpdateProc = &line;
  r->SetMotion(HUMAN_LANDING1, 60, 0);
  Frame();  // the landing motion is in place
  const struct {
    float frame;
    bool hand, hidden;
  } cases[] = {{0, false, false}, {104, false, false}, {105, true, true}, {119, true, true}, {120, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    line.m_smpLine->Enable(true);
    line.m_smpLine2->Enable(true);
    r->m_MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);  // the frame stays where it is put
    r->m_bMotionEndFlg = false;
    r->m_nMotionStep = HUMAN_LANDING1;
    r->GetMotionEx()->SetFrameCtr(c.frame);
    r->Action();
    const POINT3D p = r->GetRodPointPos();
    const float(*hand)[4] = r->m_pHandMF->m_mtx.GetElement();
    const float toHand = std::hypot(p.x - hand[3][0], p.y - hand[3][1], p.z - hand[3][2]);
    // The hand's point is a unit off its joint; the tip a rod's length.
    constexpr float kU = tools::kAnglerUnitsPerCm;
    if (c.hand) {
      EXPECT_LT(toHand, 1.0f + 20.0f * kU);
    } else {
      EXPECT_GT(toHand, 100.0f * kU);
    }
    EXPECT_EQ(line.m_smpLine->IsEnabled(), !c.hidden);
    EXPECT_EQ(line.m_smpLine2->IsEnabled(), !c.hidden);
    // The line still gets the tip, before the point moves to the hand.
    EXPECT_GT(std::hypot(line.m_vRodPos.x - hand[3][0], line.m_vRodPos.y - hand[3][1], line.m_vRodPos.z - hand[3][2]),
              100.0f * kU);
  }
  EXPECT_EQ(r->GetTakeOffFrame(HUMAN_LANDING3), 160.0f);
  r->m_bWoman = true;
  EXPECT_EQ(r->GetTakeOffFrame(HUMAN_LANDING3), 150.0f);
  EXPECT_EQ(r->GetHandTakeOffFrame(HUMAN_LANDING3), 168.0f);
  EXPECT_EQ(r->GetHandTakeOffFrame(HUMAN_LANDING4), 195.0f);
  // A landing ended: the step loops.
  r->m_bMotionEndFlg = true;
  r->Action();
  EXPECT_EQ(r->m_nMotionStep, HUMAN_ACTION_LOOP);
}

// The angler's reeling tells the rod its blend step (26 standing, 27
// fighting) and the sector; the rod then follows the stick.
TEST_F(RodReelTest, TheReelingAnglerBendsHisRod) {
  HumanProc* h = nullptr;
  RodReelProc* r = MakeRod(0, 0, &h);
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  for (int i = 0; i < 10; ++i) {
    h->Reeling(0.5f, 0.5f, true);
    Frame();
  }
  EXPECT_EQ(r->m_nMotionStep, HUMAN_BLEND_BLOCK1);
  r->RodAction(0.5f, -0.5f);
  EXPECT_FLOAT_EQ(r->GetMotionEx()->GetFrameCtr(), 12.5f);
  EXPECT_FLOAT_EQ(r->GetBlendMotionEx()->GetFrameCtr(), 12.5f);
  EXPECT_FLOAT_EQ(r->m_fBlendRate, 0.5f);
  EXPECT_EQ(Joint(r), 23u);
}

// ---- the creators

class RodReelCreatorTest : public RodReelTest {
 protected:
  // Frames until `done`, at most `max`; -1 when never.
  template <typename F>
  int FramesUntil(F done, int max = 3000) {
    for (int i = 0; i < max; ++i) {
      if (done()) return i;
      Frame();
      CdvdFile::Drive();
    }
    return done() ? max : -1;
  }
};

TEST_F(RodReelCreatorTest, LoadsThenMakesTheRodAndSwapsInOnePass) {
  HumanProc* h = Make(0, 0, false, false);
  RodReelCreatorProc* c = RodReelCreatorProc::Create(nullptr, 0, 0, m_cam, h->GetHumanPartsMeshFrame(0));
  ASSERT_GE(FramesUntil([&] { return c->GetRodReelProcPtr() != nullptr; }), 0);
  RodReelProc* r = c->GetRodReelProcPtr();
  h->SetRod(r);  // the angler lets go of the rod's frames at his end
  EXPECT_TRUE(c->m_bLoadEnd);
  EXPECT_NE(GetHumanChunkLoader()->GetChunkLoadPtr(RodReelProc::kSPModelRow), nullptr);
  EXPECT_EQ(r->m_pRodCL, c->m_pRodCL);
  Frame();
  Frame();
  ASSERT_EQ(c->m_nStep, 6);
  // The kind in force: nothing happens.
  c->ChangeRod(0);
  Frame();
  EXPECT_EQ(c->m_nStep, 6);
  EXPECT_TRUE(Shown(r->GetMeshFrame()));
  // Rod and reel asked for in one frame: hidden at once, 6 frames' wait,
  // both reloaded in one pass, shown again.
  c->ChangeRod(3);
  c->ChangeReel(7);
  Frame();
  EXPECT_EQ(c->m_nStep, 7);
  EXPECT_EQ(r->m_nStep, 1);
  int hidden = 1;
  while (c->m_nStep != 6 && hidden < 200) {
    if (hidden <= 6) {
      EXPECT_FALSE(Shown(r->GetMeshFrame())) << hidden;
      EXPECT_FALSE(Shown(r->GetReelMeshFrame())) << hidden;
      EXPECT_EQ(r->m_nRod, 0) << "nothing reloaded while waiting";
    }
    Frame();
    CdvdFile::Drive();
    ++hidden;
  }
  EXPECT_TRUE(Shown(r->GetMeshFrame()));
  EXPECT_GE(hidden, 6 + 6);
  EXPECT_EQ(r->m_nRod, 3);
  EXPECT_EQ(r->m_nReel, 7);
  EXPECT_EQ(r->m_nStep, 0);
  EXPECT_TRUE(Shown(r->GetReelMeshFrame()));
  EXPECT_FLOAT_EQ(r->GetHandleMeshFrame()->t.x, 0.38f);
  EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[15], 0);
  EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[18], 1);
  EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[34], 1);
  EXPECT_EQ(c->m_nRodClBackup, 15);
  EXPECT_EQ(c->m_nStep, 6);
}

TEST_F(RodReelCreatorTest, TheVersusModeLoadsNoSpecialRod) {
  GameWork::Instance()->m_nGameMode = VARIETY_MODE;
  RodReelCreatorProc* c = RodReelCreatorProc::Create(nullptr, 0, 0, m_cam, nullptr);
  c->m_bCreateStopFlg = true;
  ASSERT_GE(FramesUntil([&] { return c->m_bLoadEnd; }), 0);
  EXPECT_EQ(GetHumanChunkLoader()->GetChunkLoadPtr(RodReelProc::kSPModelRow), nullptr);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(c->GetRodReelProcPtr(), nullptr) << "held back";
  EXPECT_EQ(c->m_nStep, 4);
}

TEST_F(RodReelCreatorTest, TheAnglerCreatorsCharactersAndNoRod) {
  const struct {
    unsigned int kind, parts;
    unsigned int model, wParts;
  } cases[] = {{2, HumanCreatorProc::kDefaultParts, 1, 1}, {0, HumanCreatorProc::kDefaultParts, 0, 3},
               {4, 5, 5, 5}, {5, HumanCreatorProc::kDefaultParts, 3, 3}};
  for (const auto& k : cases) {
    HumanCreatorProc* c = HumanCreatorProc::Create(nullptr, k.kind, k.parts, m_cam, m_cam, m_cam, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_wKind, k.model) << k.kind;
    EXPECT_EQ(c->m_wParts, k.wParts) << k.kind;
    c->DestroyProcess();
  }
  EXPECT_EQ(HumanCreatorProc::Create(nullptr, 6, 0, m_cam, m_cam, m_cam, nullptr), nullptr);
  Frame();
  // Without CreateRod: no rod loader, the angler published after step 9.
  HumanCreatorProc* c = HumanCreatorProc::Create(nullptr, 0, 1, m_cam, m_cam, m_cam, nullptr);
  ASSERT_GE(FramesUntil([&] { return c->GetHumanProcPtr() != nullptr; }), 0);
  EXPECT_EQ(c->GetRodReelCreatorPtr(), nullptr);
  EXPECT_EQ(c->GetHumanProcPtr()->m_pRod, nullptr);
  EXPECT_EQ(c->m_nStep, 10);
}

// A texture file larger than its buffer, a missing one and a short one
// stop the program naming the file: no step waits for ever.
using RodReelDeathTest = RodReelCreatorTest;

TEST_F(RodReelDeathTest, ABadTextureFileStopsNamingIt) {
  const auto run = [&](const std::vector<tools::BinderFile>& files) {
    m_scene.reset();
    m_scene = std::make_unique<tools::AnglerScene>(files, m_eye, m_target);
    m_cam = m_scene->camera();
    RodReelCreatorProc* c = RodReelCreatorProc::Create(nullptr, 0, 0, m_cam, nullptr);
    c->m_bCreateStopFlg = true;
    FramesUntil([&] { return c->m_bLoadEnd; }, 20000);
  };
  std::vector<tools::BinderFile> all;
  tools::AddAnglerChunkFiles(all);
  {
    auto files = all;
    tools::Bytes big = files[15].data;
    big.resize(RodReelCreatorProc::kBufferSize + 0x800, 0);
    files[15].data = big;
    EXPECT_DEATH(run(files), "ROD00.CHK");
  }
  {
    auto files = all;
    files.erase(files.begin() + 27);
    EXPECT_DEATH(run(files), "REEL00.CHK");
  }
  {
    auto files = all;
    files[27].data.resize(files[27].data.size() / 2);
    EXPECT_DEATH(run(files), "REEL00.CHK");
  }
}

}  // namespace
