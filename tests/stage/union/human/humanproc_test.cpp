// The angler on the sample chunks: the command queue (an eighth command
// kept, a ninth refused), each command's entry and face, the steps' rules
// (casting and hooking hold the queue, every other step takes the next
// command the following frame, the crouch gesture, a whole fishing round),
// reeling from the stick (smoothing, sectors, blend weights), the hook side,
// the body row by mode, event and month, the model's parts, winks, voices,
// placement, the rod following the steps, and the teardown.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "human_fixture.h"
#include "lib/anglerchunks.h"
#include "lib/sounddata.h"
#include "platform/sound/sounddriver.h"
#include "platform/sound/soundstorage.h"
#include "sound/src/sdinterface.h"
#include "stage/union/human/process/humancreatorproc.h"
#include "stage/union/human/process/rodreelcreatorproc.h"
#include "system/cdvdfile.h"
#include "stage/union/human/humantables.h"
#include "system/inhmotmeshframe.h"
#include "system/motionex.h"

namespace {

using human_testing::HumanFixture;

// Pins the rules the angler's commands rest on: first in, first out, room for eight, and a repeat
// of the newest entry counted as accepted without being stored.
TEST(CommandQueue, KeepsEightRefusesANinthAndDropsARepeat) {
  CommandQueue q;
  // The two halves of each entry differ, 0 and 10, 1 and 11 and so on, so swapped fields would
  // show when they are read back.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(q.Push({i, 10 + i}));
  EXPECT_EQ(q.Count(), 8);
  EXPECT_FALSE(q.Push({8, 18})) << "a ninth is refused";
  // The queue is full here and the answer is still true, so the repeat is recognised before the
  // lack of room matters.
  EXPECT_TRUE(q.Push({7, 17})) << "a repeat of the last is dropped quietly";
  EXPECT_EQ(q.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    const CommandBuffer c = q.Pop();
    EXPECT_EQ(c.m_nMain, i);
    EXPECT_EQ(c.m_nSub, 10 + i);
  }
  // Popping an empty queue is allowed and gives -1 in both halves, which is no valid step or row.
  EXPECT_EQ(q.Pop(), (CommandBuffer{-1, -1}));
  EXPECT_EQ(q.Count(), 0);
  // Pushed after the queue was filled and emptied once, so it also shows that all the room came
  // back.
  EXPECT_TRUE(q.Push({3, 3}));
  EXPECT_TRUE(q.Push({4, 4}));
  EXPECT_TRUE(q.Push({3, 3})) << "equal to an earlier one, not the last: queued";
  EXPECT_EQ(q.Count(), 3);
}

// 0xFFFF stands for a label that was not found, so a misspelt name in the motion or face tables
// fails here instead of leaving a step without its motion.
TEST(HumanTables, EveryMotionAndFaceLabelIsInItsChunk) {
  // A man's row has three channels and a woman's four, the fourth being the one with the "T_"
  // labels, which only the women's chunks have.
  for (int row = 0; row < kHumanMotionRows; ++row) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NE(g_aManMotionTbl[row][c], 0xFFFF) << "man row " << row << " channel " << c;
    }
    for (int c = 0; c < 4; ++c) {
      EXPECT_NE(g_aWomanMotionTbl[row][c], 0xFFFF) << "woman row " << row << " channel " << c;
    }
  }
  // One row past the last motion is a closing row, so the table holds kHumanMotionRows + 1 rows.
  EXPECT_EQ(g_aManMotionTbl[kHumanMotionRows][0], 0xFFFF);
  // Spot checks typed from the label lists.
  EXPECT_EQ(g_aManMotionTbl[0][0], 0);     // "MOT_WALK"
  EXPECT_EQ(g_aManMotionTbl[19][0], 19);   // "CAS001"
  EXPECT_EQ(g_aManMotionTbl[19][2], 79);   // "R_CAS001"
  EXPECT_EQ(g_aWomanMotionTbl[2][3], 154); // "T_BOA01W"
  // A number counts within the chunk that holds the motion. 9 is "DEMO6" in RAN_MOT.CHK, while
  // label 9 of MAN_MOT.CHK is "ELE001", so a number means nothing without knowing which chunk it
  // belongs to.
  EXPECT_EQ(g_aManMotionTbl[90][0], 9);    // "DEMO6" in the ranking row
  for (int n = 0; n < kHumanFaces; ++n) {
    EXPECT_NE(HumanFaceLabel(n, false), 0xFFFFu) << n;
    EXPECT_NE(HumanFaceLabel(n, true), 0xFFFFu) << n;
  }
  EXPECT_EQ(HumanFaceLabel(0, false), 6u);  // "F_BASE" of the man
  // The same face has another number for a woman because her joint chunk lists the labels in
  // another order: "F_BASE" is label 3 there and label 6 in the man's.
  EXPECT_EQ(HumanFaceLabel(0, true), 3u);
  // Faces run from 0 to 36; the first number beyond them gives the not-found value instead of
  // reading on.
  EXPECT_EQ(HumanFaceLabel(37, false), 0xFFFFu);
}

// Adds two helpers to the fixture: one sees what a command queues before a frame can take it, the
// other counts frames up to a step.
class HumanProcTest : public HumanFixture {
 protected:
  // The queue's first entry and the face queue's first entry after fn.
  static void ExpectQueued(HumanProc* h, const std::function<void()>& fn, int step, int row, int face) {
    // Both queues are emptied so that the first slot can only hold what fn puts there. When fn
    // queues nothing the slot reads -1, which is how the refused commands are tested.
    h->m_q.Clear();
    h->m_qFace.Clear();
    fn();
    // The slots are read in place, with no Pop and no frame, so the angler's step does not change
    // between one case and the next.
    EXPECT_EQ(h->m_q.m_buf[0].m_nMain, step);
    EXPECT_EQ(h->m_q.m_buf[0].m_nSub, row);
    EXPECT_EQ(h->m_qFace.m_buf[0].m_nMain, face);
  }
  // Frames until the step is `step` (the present frame counts as 0), or -1.
  int FramesUntil(HumanProc* h, int step, int max = 400) {
    // The step is looked at before a frame is run. A command queued just now therefore gives 1,
    // and a step already reached gives 0, which the exact counts in the fishing round depend on.
    for (int i = 0; i <= max; ++i) {
      if (h->m_nHumanStep == step) return i;
      Frame();
    }
    // Fails the equality and the "greater than" checks of the callers alike, so a step that never
    // comes needs no check of its own.
    return -1;
  }
};

// Calls the commands one by one and reads the queues. No frame is run, so this covers what a
// command asks for and not what the steps do with it.
TEST_F(HumanProcTest, EachCommandQueuesItsStepRowAndFace) {
  HumanProc* h = Make(0);
  ASSERT_NE(h, nullptr);
  // A face of -1 means that the command leaves the face alone. The argument is mostly an offset:
  // Cast(0) gives row 19 and Cast(5) row 24, Landing(0) row 60 and Landing(4) row 64. MissFight
  // takes no argument and goes by the waist instead, 1 standing and 0 crouched.
  const struct {
    const char* name;
    std::function<void()> fn;
    int step, row, face;
  } cases[] = {
      {"Cast(0)", [&] { h->Cast(0); }, HUMAN_CASTING, 19, -1},
      {"Cast(5)", [&] { h->Cast(5); }, HUMAN_CASTING, 24, -1},
      {"Crouch(true)", [&] { h->Crouch(true); }, HUMAN_CROUCH, 42, -1},
      {"Crouch(false)", [&] { h->Crouch(false); }, HUMAN_STAND, 43, -1},
      {"MissHook", [&] { h->MissHook(); }, HUMAN_MISSFIGHT2, 53, 16},
      {"MissFight standing", [&] { h->m_fWaist = 1.0f; h->MissFight(); }, HUMAN_MISSFIGHT2, 53, 16},
      {"MissFight crouched", [&] { h->m_fWaist = 0.0f; h->MissFight(); }, HUMAN_MISSFIGHT1, 52, 15},
      {"PreLanding(1)", [&] { h->PreLanding(1); }, HUMAN_VERSION2, 55, 18},
      {"Landing(0)", [&] { h->Landing(0); }, HUMAN_LANDING1, 60, 19},
      {"Landing(4)", [&] { h->Landing(4); }, HUMAN_LANDING5, 64, 23},
      {"Landing(6)", [&] { h->Landing(6); }, HUMAN_MISSLANDING2, 59, 25},
      {"AfterLanding(1)", [&] { h->AfterLanding(1); }, HUMAN_AFTERLANDING2, 57, 29},
      {"AfterLanding(3)", [&] { h->AfterLanding(3); }, HUMAN_AFTERLANDING1, 56, 28},
      {"Livewell(2)", [&] { h->Livewell(2); }, HUMAN_LIVEWELL, 67, 32},
      {"BoatInit", [&] { h->BoatInit(); }, HUMAN_BOATINIT, 2, 0},
      {"StandByBoat", [&] { h->StandByBoat(); }, HUMAN_BOA001, 2, 0},
      {"StandReady", [&] { h->StandReady(); }, HUMAN_STR001, 13, 0},
      {"StandInit", [&] { h->StandInit(); }, HUMAN_STANDINIT, 13, 0},
      {"ElecInit", [&] { h->ElecInit(); }, HUMAN_ELEINIT, 9, -1},
      {"Elec(2)", [&] { h->Elec(2); }, HUMAN_ELE003, 11, -1},
      {"Elec(7) as 0", [&] { h->Elec(7); }, HUMAN_ELE001, 9, -1},
      {"RankUp(1)", [&] { h->RankUp(1); }, HUMAN_SEMI, 83, 7},
      {"RankUp(-1)", [&] { h->RankUp(-1); }, HUMAN_RANKDOWN, 81, 9},
      {"Demo(0)", [&] { h->Demo(0); }, HUMAN_DEMO_A, 85, 1},
      {"Demo(6)", [&] { h->Demo(6); }, HUMAN_DEMO_G, 90, -1},
      {"Demo(8)", [&] { h->Demo(8); }, HUMAN_DEMO_ZERO, 92, -1},
      {"Demo(12)", [&] { h->Demo(12); }, HUMAN_DEMO_A, 85, -1},
      {"CharaSel(0)", [&] { h->CharaSel(0); }, HUMAN_CHARASEL, 69, 3},
      {"CharaSel(1)", [&] { h->CharaSel(1); }, HUMAN_CHARASEL_OK, 70, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectQueued(h, c.fn, c.step, c.row, c.face);
  }
  // Refused arguments queue nothing.
  const std::function<void()> refused[] = {[&] { h->Cast(6); },        [&] { h->Cast(-1); },
                                           [&] { h->Landing(7); },     [&] { h->PreLanding(2); },
                                           [&] { h->AfterLanding(4); }, [&] { h->Livewell(-1); },
                                           [&] { h->Face(37); },        [&] { h->Demo(-1); }};
  // Out-of-range arguments are not treated alike: these are refused, while Elec(7) above falls
  // back to the first motion and Demo(12) plays the first demo without its face.
  for (const auto& fn : refused) ExpectQueued(h, fn, -1, -1, -1);
  // Motion rows run from 0 to 92, so 93 and -1 are the nearest ones outside. SetMotion reports the
  // refusal to its caller, where the commands above just queue nothing.
  EXPECT_FALSE(h->SetMotion(HUMAN_WALK, 93));
  EXPECT_FALSE(h->SetMotion(HUMAN_WALK, -1));
  EXPECT_FALSE(h->SetFaceMotion(37));
  // Models are numbered 0 to 5; for a sixth no object is made at all.
  EXPECT_EQ(HumanProc::Create(nullptr, 6, 0, m_cam, m_cam, m_cam, nullptr, false), nullptr);
}

// Follows one cast from queue to end, with a repeat, a hook and a standing command arriving at bad
// moments.
TEST_F(HumanProcTest, CastTwiceQueuesOneAndHookingWaitsOutTheCast) {
  HumanProc* h = Make(0);
  h->StandReady();
  // Gives the standing command time to be taken, so that the cast is the only thing in the queue
  // when it is counted.
  for (int i = 0; i < 3; ++i) Frame();
  h->Cast(1);
  h->Cast(1);
  // The second, equal cast is dropped by the queue's rule about repeats.
  EXPECT_EQ(h->m_q.Count(), 1);
  Frame();
  ASSERT_EQ(h->m_nHumanStep, HUMAN_CASTING);
  h->Hooking(true);
  EXPECT_EQ(h->m_q.Count(), 0) << "hooking is ignored while casting";
  // The flag is checked as well as the queue, since a flag left set could start the hook once the
  // cast is over.
  EXPECT_EQ(h->m_bHookingFlg, 0);
  // The cast holds the queue until its motion ends.
  h->StandReady();
  // The standing command is kept, not lost: the step stays at casting and the queue still holds
  // the one entry.
  Frame();
  EXPECT_EQ(h->m_nHumanStep, HUMAN_CASTING);
  EXPECT_EQ(h->m_q.Count(), 1);
  const int frames = FramesUntil(h, HUMAN_CASTING_END);
  EXPECT_GT(frames, 20) << "CAS002: 50 frames at half rate";
  EXPECT_EQ(h->m_bActionEndFlg, 1);
  // The present step is refused, HUMAN_LABEL always restarts.
  EXPECT_FALSE(h->SetMotion(HUMAN_CASTING_END, 20));
  EXPECT_FALSE(h->SetMotion(HUMAN_STR001, 13)) << "no standing straight from the cast's end";
  // Asked for twice because only the second call shows the restart: by then the step is already
  // HUMAN_LABEL, and any other step would be refused.
  EXPECT_TRUE(h->SetMotion(HUMAN_LABEL, 85));
  EXPECT_TRUE(h->SetMotion(HUMAN_LABEL, 85));
}

// Shows which steps may be cut short. Each case starts a step, offers HUMAN_STA001 while it plays
// and looks one frame later at whether it was taken.
TEST_F(HumanProcTest, TheNextCommandIsTakenTheFollowingFrameExceptInCastingAndHooking) {
  HumanProc* h = Make(0);
  const struct {
    HUMAN_STEP step;
    int row;
    bool waits;
  } cases[] = {{HUMAN_STR001, 13, false},  {HUMAN_BOA005, 6, false},  {HUMAN_LANDING1, 60, false},
               {HUMAN_WALK, 0, false},     {HUMAN_CASTING, 19, true}, {HUMAN_HOOKING, 31, true},
               {HUMAN_ELE002, 10, false},  {HUMAN_DEMO_C, 87, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // Without this the casting and hooking cases would still hold the queue when the next case
    // begins.
    h->m_nHumanStep = HUMAN_RESET;
    h->m_q.Clear();
    // Pushed straight into the queue, past the command methods, so that steps without a command of
    // their own can be tried as well.
    h->m_q.Push({c.step, c.row});
    Frame();
    ASSERT_EQ(h->m_nHumanStep, c.step);
    h->m_q.Push({HUMAN_STA001, 15});
    Frame();
    // Compares two truths: for a step that waits, the angler must not be in HUMAN_STA001, and for
    // the others he must be.
    EXPECT_EQ(h->m_nHumanStep == HUMAN_STA001, !c.waits);
  }
}

// Covers the way from the raw stick to a blend: smoothing first, then the sector the smoothed
// point lies in, then the weight between the two motions of that sector.
TEST_F(HumanProcTest, StickAtRestCornerJumpsAndSectors) {
  HumanProc* h = Make(0);
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  // A stick at rest has no direction, so it is given sector 0 with equal weights; hence the first
  // blend step and a rate of 0.5.
  h->Reeling(0.0f, 0.0f, true);
  EXPECT_EQ(h->m_fBlendRate, 0.5f);
  EXPECT_EQ(h->m_fAFrame, 24.5f);
  EXPECT_EQ(h->m_fBFrame, 24.5f);
  EXPECT_EQ(h->m_nHumanStep, HUMAN_BLEND_BLOCK1);
  // Corner to corner: 0.15 a call along the way, then there.
  h->m_fX = h->m_fY = h->m_fPrevX = h->m_fPrevY = 0.0f;
  // Starts from the centre, where (1, 1) is about 1.41 away, so the limit of 0.15 applies and the
  // point stops at about 0.106 on each axis.
  h->Reeling(1.0f, 1.0f, true);
  float px = h->m_fX, py = h->m_fY;
  EXPECT_NEAR(std::hypot(px, py), 0.15f, 2e-3f);
  h->Reeling(-1.0f, -1.0f, true);
  EXPECT_NEAR(std::hypot(h->m_fX - px, h->m_fY - py), 0.15f, 2e-3f);
  int calls = 0;
  // The comparison is exact, so the smoothing has to land on the target itself instead of only
  // coming close. In a straight line about 1.41 is left here, which takes ten calls of 0.15; the
  // cap of 40 ends the loop should the point never arrive.
  while ((h->m_fX != -1.0f || h->m_fY != -1.0f) && calls < 40) {
    h->Reeling(-1.0f, -1.0f, true);
    ++calls;
  }
  EXPECT_GT(calls, 6);
  EXPECT_LT(calls, 40);
  EXPECT_EQ(h->m_fPrevX, -1.0f);
  // Sectors of 128 table units; the weight falls across each.
  const struct {
    float x, y;
    int sector;
    float rate;
  } zones[] = {{1, 0, 0, 1.0f},     {1, 1, 1, 1.0f},       {0, 1, 2, 1.0f},      {-1, 1, 3, 1.0f},
               {-1, 0, 4, 1.0f},    {-1, -1, 5, 1.0f},     {0, -1, 6, 1.0f},     {1, -1, 7, 1.0f},
               {0, 0, 0, 0.5f},     {1, 0.4142f, 0, 0.5f}, {0.4142f, 1, 1, 0.5f}};
  // Each sector spans 45 degrees, starting on an axis or a diagonal with a weight of 1. 0.4142 is
  // the tangent of 22.5 degrees, so (1, 0.4142) lies in the middle of sector 0 and gets 0.5.
  for (const auto& z : zones) {
    EXPECT_EQ(h->CalcBlendZone(z.x, z.y), z.sector) << z.x << "," << z.y;
    EXPECT_NEAR(h->m_fBlendRate, z.rate, 0.02f) << z.x << "," << z.y;
  }
  // From outside, reeling is ignored during the hook, crouch and miss steps.
  for (HUMAN_STEP s : {HUMAN_HOOKING, HUMAN_STAND, HUMAN_CROUCH, HUMAN_MISSFIGHT1}) {
    h->m_nHumanStep = s;
    // A marker away from the target: had Reeling run, the point would have moved from 0.3 towards
    // 1.
    h->m_fX = 0.3f;
    h->Reeling(1.0f, 1.0f, true);
    EXPECT_EQ(h->m_fX, 0.3f) << static_cast<int>(s);
  }
}

// Checks which hook is chosen and how it starts. From a blend step the hook begins with a way back
// to the centre, from other steps it goes through the queue.
TEST_F(HumanProcTest, HookSideFromTheSmoothedStick) {
  HumanProc* h = Make(0);
  const struct {
    float x;
    signed char lcr;
    int row;
  } cases[] = {{0.9f, -1, 33}, {0.21f, -1, 33}, {0.2f, 0, 31}, {0.0f, 0, 31}, {-0.2f, 0, 31}, {-0.5f, 1, 32}};
  // The limit itself counts as the middle: 0.2 gives the straight hook in row 31 and 0.21 the one
  // in row 33. The flag's sign is opposite to the stick's, so a positive x gives -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    h->m_nHumanStep = HUMAN_BLEND_BLOCK3;
    // Set directly, without going through Reeling, so the value under test is exactly the one in
    // the table and not one step of smoothing towards it.
    h->m_fPrevX = c.x;
    h->m_fPrevY = 0.0f;
    h->Hooking(false);
    // Changed at once, with no frame in between, because from a blend step the hook does not wait
    // in the queue.
    EXPECT_EQ(h->m_nHumanStep, HUMAN_REEL2HOOK);
    EXPECT_EQ(h->m_cLCRFlg, c.lcr);
    // The stick returns to the centre, then the hook of that side plays.
    int frames = 0;
    // The limit of 20 frames keeps a stick that never reaches the centre from hanging the test;
    // the check after the loop then fails.
    while (h->m_nHumanStep == HUMAN_REEL2HOOK && frames < 20) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(h->m_nHumanStep, HUMAN_HOOKING);
    // Compares the body motion really being played with the table's entry for the chosen row, so a
    // right flag with a wrong motion is noticed.
    EXPECT_EQ(h->m_Packet[0].m_wMotionLabel, g_aManMotionTbl[c.row][0]);
  }
  // Outside the blend steps: straight, queued.
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  // Emptied so that the first slot can only hold what the next call adds.
  h->m_q.Clear();
  h->Hooking(true);
  EXPECT_EQ(h->m_q.m_buf[0], (CommandBuffer{HUMAN_HOOKING, 31}));
  EXPECT_EQ(m_rod->m_bHookingFlg, 1);
}

// The count is kept per call of Reeling: no frame is run in this test, and the gesture still comes
// on the 45th call.
TEST_F(HumanProcTest, HoldingTheStickUpCrouchesAfter45Frames) {
  HumanProc* h = Make(0);
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  // The same gesture depends on the posture: up crouches an angler who is fighting upright, and
  // down raises one who is crouched.
  h->m_nPosture = HUMAN_FIGHTING;
  for (int i = 1; i < 45; ++i) {
    // The small sideways push shows that the stick need not point exactly up.
    h->Reeling(0.1f, 1.0f, true);
    ASSERT_EQ(h->m_q.Count(), 0) << i;
  }
  h->Reeling(0.1f, 1.0f, true);
  EXPECT_EQ(h->m_q.m_buf[0], (CommandBuffer{HUMAN_CROUCH, 42}));
  // Letting go restarts the count.
  h->m_q.Clear();
  h->m_nPosture = HUMAN_CROUCHFIGHTING;
  for (int i = 0; i < 30; ++i) h->Reeling(0.0f, -1.0f, true);
  // 30 calls before and 30 after make 60, more than the 45 needed, so an empty queue below proves
  // that the release set the count back to zero.
  h->Reeling(0.0f, 0.0f, true);
  for (int i = 0; i < 30; ++i) h->Reeling(0.0f, -1.0f, true);
  EXPECT_EQ(h->m_q.Count(), 0);
  // These bring the calls since the release to 45, and the angler stands up.
  for (int i = 0; i < 15; ++i) h->Reeling(0.0f, -1.0f, true);
  EXPECT_EQ(h->m_q.m_buf[0], (CommandBuffer{HUMAN_STAND, 43}));
}

// Plays a whole round in order, each stage starting from the state the one before left behind, so
// the stages cannot be rearranged. Exact counts are used where the timing is fixed, and limits
// elsewhere.
TEST_F(HumanProcTest, AFishingRoundReachesEachStep) {
  HumanProc* h = Make(0);
  h->StandInit();
  // Queued now and taken by the first frame, hence 1.
  EXPECT_EQ(FramesUntil(h, HUMAN_STANDINIT), 1);
  h->Cast(0);
  EXPECT_EQ(FramesUntil(h, HUMAN_CASTING), 1);
  // CAS001: 50 frames at 0.5 a call (a frame a call) after a one-call blend.
  EXPECT_EQ(FramesUntil(h, HUMAN_CASTING_END), 51);
  // The stick has about 0.71 to go at 0.15 a call, so it has arrived by the fifth frame and the
  // rest hold the blend steady.
  for (int i = 0; i < 10; ++i) {
    h->Reeling(0.5f, 0.5f, true);
    Frame();
  }
  EXPECT_TRUE(h->m_nHumanStep >= HUMAN_BLEND_BLOCK1 && h->m_nHumanStep <= HUMAN_BLEND_BLOCK8);
  EXPECT_EQ(m_rod->m_nMotionStep, HUMAN_BLEND_BLOCK1) << "the standing rod blend";
  // The angler is in a blend step, so this changes the step directly and the count to the hook
  // starts from there.
  h->Hooking(true);
  EXPECT_EQ(h->m_nHumanStep, HUMAN_REEL2HOOK);
  const int toHook = FramesUntil(h, HUMAN_HOOKING);
  EXPECT_GT(toHook, 0);
  EXPECT_LE(toHook, 8);
  const int hookFrames = FramesUntil(h, HUMAN_ACTION_LOOP);
  EXPECT_GT(hookFrames, 10);
  // The hook changes the posture, and the posture decides from here on which rod blend is used and
  // whether the crouch gesture works.
  EXPECT_EQ(h->m_nPosture, HUMAN_FIGHTING);
  for (int i = 0; i < 5; ++i) {
    h->Reeling(-0.3f, 0.2f, true);
    Frame();
  }
  EXPECT_EQ(m_rod->m_nMotionStep, HUMAN_BLEND_BLOCK2) << "the fighting rod blend";
  // The 45th call queues the crouch and the frame in the same turn takes it, which is why the
  // count below is 0 and not 1.
  for (int i = 0; i < 45; ++i) {
    h->Reeling(0.0f, 1.0f, true);
    Frame();
  }
  EXPECT_EQ(FramesUntil(h, HUMAN_CROUCH), 0);
  // Still 1 as the crouch begins, and 0 once it has ended; MissFight chooses its motion by this
  // value.
  EXPECT_EQ(h->m_fWaist, 1.0f);
  const int crouch = FramesUntil(h, HUMAN_ACTION_LOOP);
  EXPECT_EQ(crouch, 51) << "a blend call, then DOW002's 50 frames at half rate";
  EXPECT_EQ(h->m_nPosture, HUMAN_CROUCHFIGHTING);
  EXPECT_EQ(h->m_fWaist, 0.0f);
  h->Landing(0);
  EXPECT_EQ(FramesUntil(h, HUMAN_LANDING1), 1);
  EXPECT_EQ(h->m_nHumanStep, HUMAN_LANDING1);
  // The step goes back to the action loop by itself when the motion ends, with no command from
  // outside.
  EXPECT_GT(FramesUntil(h, HUMAN_ACTION_LOOP), 100);
  h->Livewell(0);
  EXPECT_EQ(FramesUntil(h, HUMAN_LIVEWELL), 1);
  EXPECT_GT(FramesUntil(h, HUMAN_ACTION_LOOP), 50);
  EXPECT_EQ(h->m_bActionEndFlg, 1);
}

// Needs no model, as the choice is a static function of the game state. In tournament and free
// fishing, model 1 changes to row 39 in October and April but not in September or May. The versus
// event counts only in variety mode, and leaves model 3 on its own row.
TEST_F(HumanProcTest, BodyRowByModeEventAndMonth) {
  GameWork* gw = GameWork::Instance();
  const struct {
    GAMEMODE mode;
    EVENT event;
    MONTH_KIND month;
    int rows[6];
  } cases[] = {
      {TOURNAMENT_MODE, EVENT_MAINMENU, MONTH_SEPTEMBER, {0, 1, 2, 3, 4, 5}},
      {TOURNAMENT_MODE, EVENT_MAINMENU, MONTH_OCTOBER, {0, 39, 2, 3, 4, 5}},
      {FREEFISHING_MODE, EVENT_MAINMENU, MONTH_APRIL, {0, 39, 2, 3, 4, 5}},
      {FREEFISHING_MODE, EVENT_MAINMENU, MONTH_MAY, {0, 1, 2, 3, 4, 5}},
      {VARIETY_MODE, EVENT_MAINMENU, MONTH_MARCH, {0, 1, 2, 3, 4, 5}},
      {VARIETY_MODE, EVENT_VERIETY_VERSUS, MONTH_MARCH, {40, 41, 42, 3, 43, 44}},
      {OPENINGDEMO_MODE, EVENT_VERIETY_VERSUS, MONTH_NOVEMBER, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    // All three values are set for every case, because they stay in GameWork from one case to the
    // next until TearDown resets it.
    gw->SetGameMode(c.mode);
    gw->SetEvent(c.event);
    gw->m_nMonth = c.month;
    for (unsigned int k = 0; k < 6; ++k) {
      EXPECT_EQ(HumanProc::ChooseHumanChunkKind(k), c.rows[k]) << c.mode << " " << c.month << " model " << k;
    }
  }
}

// Builds four models with different parts and checks which slots are filled, then that taking the
// angler down returns every byte.
TEST_F(HumanProcTest, ModelsPartsAndTeardown) {
  const struct {
    unsigned int kind, parts;
    bool hair, tail, second, acc[2];
  } cases[] = {
      {0, 3, true, false, true, {true, true}},
      {1, 3, false, false, false, {true, false}},  // no hair, no cap
      {4, 3, false, true, true, {true, true}},     // the plait moves; two hair accessories
      {5, 1, true, false, true, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    LoadRows(c.kind);
    // Measured after the rows are loaded, so they are part of the starting level. Make asks for
    // them again, which adds nothing. No rod is made, so the comparison at the end is about the
    // angler alone.
    const std::size_t before = Heap::InUse();
    HumanProc* h = Make(c.kind, c.parts, true, false);
    ASSERT_NE(h, nullptr);
    // Parts 0, 1, 2 and 4 are there for every model here, each with its motion and the second one
    // used for blending. Slots 3 and 5 depend on the model.
    for (int i : {0, 1, 2, 4}) {
      EXPECT_NE(h->m_apBodyMF[i], nullptr) << i;
      EXPECT_NE(h->m_apBodyMEx[i], nullptr) << i;
      EXPECT_NE(h->m_apBodyBlendMEx[i], nullptr) << i;
    }
    // One slot serves two purposes: it holds the hair or the tail, but only the tail has a motion
    // of its own.
    EXPECT_EQ(h->m_apBodyMF[3] != nullptr, c.hair || c.tail);
    EXPECT_EQ(h->m_apBodyMEx[3] != nullptr, c.tail);
    EXPECT_EQ(h->m_apBodyMF[5] != nullptr, c.second);
    // The argument asks for accessories and the model decides what it has: model 1 is asked with
    // 3, the same as model 0, and still gets only the first.
    EXPECT_EQ(h->m_apPartsMF[0] != nullptr, c.acc[0]);
    EXPECT_EQ(h->m_apPartsMF[1] != nullptr, c.acc[1]);
    // Model 4's chunk has no "ENVTEX" or "ENVPAL" label, and it is the one model here without this
    // material.
    EXPECT_EQ(h->m_pCascadeMaterial != nullptr, c.kind != 4);
    EXPECT_NE(h->m_pShadowMF, nullptr);
    EXPECT_EQ(h->m_apBodyMF[4]->m_priority, MeshFrame::PRI_ABOVENORMAL);
    EXPECT_EQ(h->m_apBodyMF[1]->GetInhMotMeshFrame()->m_nJoint, 23u);
    EXPECT_EQ(h->m_apBodyMF[2]->GetInhMotMeshFrame()->m_nJoint, 31u);
    // Counts the anglers using a body row. It is looked up by the row actually chosen, since month
    // and mode can give model 1 another row than its own number.
    EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[h->m_nHumanChunkKind], 1);
    // A few frames are run so that anything taken while the angler moves is covered by the
    // comparison too.
    for (int i = 0; i < 5; ++i) Frame();
    // Copied now because it is needed after the object has been deleted.
    const int row = h->m_nHumanChunkKind;
    // Destroyed from outside the walk, as a scene's teardown does, then
    // deleted.
    h->DestroyProcess();
    delete h;
    EXPECT_EQ(HumanChunkLoader::s_ucHumanCounter[row], 0);
    EXPECT_EQ(Heap::InUse(), before) << "the model and the process gave everything back";
  }
}

// A wink comes when the timer has no bits in common with the mask: a mask of 31 gives 32, 64, 96
// and so on, a mask of 63 every second one of those.
TEST_F(HumanProcTest, WinksComeEvery32Or64Frames) {
  HumanProc* h = Make(0);
  h->EnableWink(true, false);
  int winks = 0, last = -1;
  for (int f = 0; f < 600; ++f) {
    // Read before the frame, because the frame may choose a new mask and the wink was decided with
    // the old one.
    const unsigned int mask = h->m_unWinkRandTime;
    Frame();
    if ((h->m_unTimer & mask) == 0) {
      ++winks;
      if (last >= 0) {
        const int gap = static_cast<int>(h->m_unTimer) - last;
        // The mask may change after a wink, so gaps of 32 and 64 are mixed, but each is a multiple
        // of 32.
        EXPECT_TRUE(gap % 32 == 0 && gap > 0) << gap;
      }
      last = static_cast<int>(h->m_unTimer);
      EXPECT_EQ(h->m_nFaceMotionNo, 36);
    }
  }
  // 600 frames hold nine full gaps of 64 and at most 19 points 32 apart, so the limits cover any
  // mixture of the two masks.
  EXPECT_GE(winks, 9);
  EXPECT_LE(winks, 19);
}

// Treats m_bVoice as a request still waiting: a command sets it, and the step clears it once the
// motion has passed the voice's frame.
TEST_F(HumanProcTest, AVoicePlaysOncePastItsFrameOnlyWhenCommanded) {
  HumanProc* h = Make(0);
  h->Landing(3);  // LANDING4: the man's voice after frame 170
  h->m_bVoice = 0;
  h->Landing(3);
  // Cleared by hand after the command, so the landing plays with no voice waiting.
  h->m_bVoice = 0;
  // Enough frames to pass frame 170, where the voice would have come.
  for (int i = 0; i < 200; ++i) Frame();
  EXPECT_EQ(h->m_bVoice, 0) << "not commanded: nothing to clear";
  // Lets the next landing begin from a neutral step instead of from the one still playing.
  h->m_nHumanStep = HUMAN_RESET;
  h->Landing(1);  // LANDING2: after frame 150
  int cleared = -1;
  for (int i = 0; i < 400 && cleared < 0; ++i) {
    Frame();
    if (h->m_bVoice == 0) cleared = i;
  }
  // More than zero: the request must last beyond the first frame, otherwise it was dropped instead
  // of waiting for its moment.
  ASSERT_GT(cleared, 0);
  EXPECT_EQ(h->m_nHumanStep == HUMAN_LANDING2 || h->m_nHumanStep == HUMAN_ACTION_LOOP, true);
  // The body's own frame counter is what matters, not the number of frames run by the test, as the
  // two may advance at different rates.
  EXPECT_GT(h->m_apBodyMEx[0]->GetFrameCtr(), 150.0f);
}

TEST_F(HumanProcTest, PlacementByStepAndSide) {
  HumanProc* h = Make(4);  // a woman: LANDING3 has her own row
  // Radians for one degree: the table gives the yaw in degrees and the mesh frame holds it in
  // radians. The camera's turn stays in degrees and is compared without this factor.
  const float d = 3.14159265f / 180.0f;
  const struct {
    HUMAN_STEP step;
    bool left;
    float yaw, x, y, z, camRot;
  } cases[] = {
      {HUMAN_VERSION1, true, 90, 4, 3.41f, 8.5f, 90},
      {HUMAN_VERSION1, false, -90, -4, 3.41f, 8.5f, -90},
      {HUMAN_AFTERLANDING2, false, 180, 0, 3.41f, 6, -180},
      {HUMAN_LANDING1, false, -90, -4, 3.41f, 10, 10},
      {HUMAN_LANDING3, true, 55, 2.5f, 3.41f, 10, 5},
      {HUMAN_LANDING5, false, -90, -2, 3.41f, 10, -20},
      {HUMAN_MISSLANDING2, true, 60, 2.5f, 3.41f, 7, -25},
      {HUMAN_LIVEWELL, false, 90, 0, -1.0f, 9.3f, 90},
      {HUMAN_WINLOSEDEMO, true, 0, 0, 3.75f, 10, 0},
  };
  MeshFrame* body = h->GetHumanMeshFrame();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // The side is read from this flag when the step is placed, so it has to be set first. For the
    // first landing it turns both the yaw and the x offset round.
    h->m_bLeft = c.left ? 1 : 0;
    // Called directly, without starting the motion, so that only the placement is tested.
    h->SetMotionRotPos(c.step);
    EXPECT_NEAR(body->r.y, c.yaw * d, 1e-5f);
    EXPECT_FLOAT_EQ(body->t.x, c.x);
    EXPECT_FLOAT_EQ(body->t.y, c.y);
    EXPECT_FLOAT_EQ(body->t.z, c.z);
    EXPECT_NEAR(h->m_fLandingCamRot, c.camRot, 1e-3f);
  }
  EXPECT_NEAR(body->r.y, 0.0f, 1e-6f);
  // A missed fight keeps the yaw; other steps leave the body and give 0.
  body->r.y = 30 * d;
  h->SetMotionRotPos(HUMAN_MISSFIGHT1);
  EXPECT_NEAR(h->m_fLandingCamRot, -10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(body->t.z, 13.8f);
  // Three distinct values, none of them one that a placement in the table would leave as a whole,
  // so an untouched body can be recognised.
  body->t = POINT3D(1, 2, 3);
  h->SetMotionRotPos(HUMAN_REELING);
  EXPECT_EQ(h->m_fLandingCamRot, 0.0f);
  EXPECT_FLOAT_EQ(body->t.x, 1.0f);
  // The flag switches placement off altogether: HUMAN_VERSION1 would move x to 4 or -4, and it
  // stays at 1.
  h->m_bNotSetMotionRotPos = 1;
  h->SetMotionRotPos(HUMAN_VERSION1);
  EXPECT_FLOAT_EQ(body->t.x, 1.0f);
}

// For each step, checks two separate things: whether the rod is visible and whether it is given
// the command. Character selection is the case that needs both, as the rod is told there but stays
// hidden.
TEST_F(HumanProcTest, TheRodFollowsTheSteps) {
  HumanProc* h = Make(0);
  ASSERT_NE(m_rod, nullptr);
  const struct {
    HUMAN_STEP step;
    int row;
    bool shown;
    bool told;
  } cases[] = {{HUMAN_STR001, 13, true, true},    {HUMAN_WALK, 0, false, false},
               {HUMAN_CASTING, 19, true, true},   {HUMAN_BOA002, 3, false, false},
               {HUMAN_CHARASEL, 69, false, true}, {HUMAN_LIVEWELL, 65, false, false},
               {HUMAN_LANDING1, 60, true, true},  {HUMAN_RANKDOWN, 81, false, false},
               {HUMAN_WINLOSEDEMO, 50, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // Hidden beforehand, so a visible rod can only come from the step itself.
    m_rod->Enable(false);
    // No frame is run inside the loop, so the rod never takes its commands and they pile up; only
    // the increase is compared.
    const int queued = m_rod->m_q.Count();
    h->m_nHumanStep = HUMAN_RESET;
    ASSERT_TRUE(h->SetMotion(c.step, c.row));
    EXPECT_EQ(m_rod->GetMeshFrame()->IsEnabled(), c.shown);
    EXPECT_EQ(m_rod->m_q.Count(), queued + (c.told ? 1 : 0));
    if (c.told) {
      // The rod is given the angler's own step and row and finds its motion from them by itself.
      EXPECT_EQ(m_rod->m_Command, (CommandBuffer{c.step, c.row}));
    }
  }
  h->MissHook();
  h->m_nHumanStep = HUMAN_RESET;
  Frame();
  // The miss is handed over when the step begins: the rod's flag is set and the angler's cleared,
  // so it is passed on once and not again with each later step.
  EXPECT_EQ(m_rod->m_bMissHook, 1);
  EXPECT_EQ(h->m_bMissHook, 0);
  // The tip is beyond the rod skeleton's tip joint, away from the hand.
  for (int i = 0; i < 3; ++i) Frame();
  const POINT3D tip = h->GetRodPointPos();
  // The matrix keeps its translation in row 3, which is the hand's place in the world after the
  // matrix walk of the frames above.
  const float(*hand)[4] = h->GetHumanPartsMeshFrame(2)->m_mtx.GetElement();
  // At least 100 cm in the angler's units, so a tip left at the grip or at the origin of the rod
  // would fail.
  EXPECT_GT(std::hypot(tip.x - hand[3][0], tip.y - hand[3][1], tip.z - hand[3][2]), 100.0f * tools::kAnglerUnitsPerCm);
}

}  // namespace

namespace {

// The creator loads the rod loader's rows first, then its own one after
// another, each once it has the last, then makes the angler with his rod
// on his body and hand, placed, scaled and enabled, and only then
// publishes him.
TEST_F(HumanProcTest, TheCreatorLoadsRowByRowThenMakesAnglerAndRod) {
  // Chosen before the creator exists. It is what brings in row 9, the select motions, as the last
  // of the rows.
  HumanCreatorProc::LoadMotion(HumanCreatorProc::kSelectMotion);
  HumanCreatorProc* c = HumanCreatorProc::Create(nullptr, 1, 1, m_cam, m_cam, m_cam, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_wKind, 4u) << "character 1 is the woman model 4";
  // These are set before the first frame, while the creator has not begun its work.
  c->m_bCharaSel = true;
  c->m_InitPos = POINT3D(5, 3.41f, 7);
  c->CreateRod(0, 0);
  HumanChunkLoader* l = nullptr;
  // The rod loader's shared rows (motions, then the models, together),
  // then body, joints, motions, select motions, each requested only once
  // the one before it is loaded.
  const int after[][2] = {{14, 37}, {37, 4}, {38, 4}, {4, 13}, {13, 7}, {7, 9}};
  // Bounds the loop: if a row never loads, the angler stays null and the check after the loop
  // fails.
  int frames = 0;
  while (c->GetHumanProcPtr() == nullptr && frames < 5000) {
    Frame();
    // Frame alone runs the processes; the disc reads they wait for are moved on here.
    CdvdFile::Drive();
    ++frames;
    l = GetHumanChunkLoader();
    // The loader is made by the creators as they run, so it may not be there during the first
    // frames.
    if (l == nullptr) continue;
    // Each pair is an earlier row and one that must wait for it. For {4, 13}, once the joints in
    // row 13 have been asked for, the body in row 4 must be complete. This is tested in every
    // frame, because at the end all rows are loaded and the order can no longer be seen.
    for (const auto& p : after) {
      if (l->GetChunkLoadPtr(p[1]) != nullptr) {
        ASSERT_NE(l->GetChunkLoadPtr(p[0]), nullptr) << p[1];
        EXPECT_EQ(l->GetChunkLoadPtr(p[0])->GetStep(), CL_STEP_END) << p[1];
      }
    }
    // Never published without the rod.
    if (c->GetHumanProcPtr() != nullptr) {
      EXPECT_NE(c->GetHumanProcPtr()->m_pRod, nullptr);
    }
  }
  HumanProc* h = c->GetHumanProcPtr();
  ASSERT_NE(h, nullptr);
  RodReelCreatorProc* rc = c->GetRodReelCreatorPtr();
  ASSERT_NE(rc, nullptr);
  RodReelProc* rod = rc->GetRodReelProcPtr();
  ASSERT_NE(rod, nullptr);
  EXPECT_EQ(h->m_pRod, rod);
  EXPECT_EQ(rod->m_bWoman, true);
  EXPECT_EQ(rod->m_pHandMF, h->GetHumanPartsMeshFrame(1));
  EXPECT_EQ(rod->m_nMotionStep, HUMAN_STANDINIT) << "told to stand";
  EXPECT_TRUE(rc->m_bMinTex);
  // CreateRod(0, 0) leads to LROD00.CHK and LREEL00.CHK here, each 30 rows after ROD00.CHK in row
  // 15 and REEL00.CHK in row 27.
  EXPECT_EQ(rc->m_nRodCl, 45);
  EXPECT_EQ(rc->m_nReelCl, 57);
  EXPECT_EQ(h->GetPos().x, 5.0f);
  EXPECT_EQ(h->GetHumanMeshFrame()->s.y, 0.9f);
  EXPECT_TRUE(h->GetHumanMeshFrame()->IsEnabled());
  EXPECT_NE(h->m_apPartsMF[0], nullptr);
  // The rod hangs from the body's frame, so the body's place and scale carry over to it; the hand
  // is kept separately, as checked above.
  EXPECT_EQ(rod->GetMeshFrame()->GetParent(), h->GetHumanPartsMeshFrame(0));
  EXPECT_EQ(h->GetPriority(), static_cast<PRIORITY>(PRI_NORMAL + 1));
}

}  // namespace

namespace {

// With two players a voice is sided by player (position 1 for the first,
// 255 for the second, which the interface sends as side 1 or 2) and sent
// once, as the sound driver's record shows. (The stand-in driver does not
// play the 0x4000 class yet and refuses it; the request is what counts.)
TEST_F(HumanProcTest, TwoPlayersSideTheVoice) {
  platform::SoundDriver& driver = platform::SoundDriver::Instance();
  // Closes whatever an earlier test left open, before the driver under it is reset.
  SdInterfaceExit();
  driver.Reset();
  // A local object handed to the driver by address, so the driver is reset at the end of the test
  // while this still exists.
  platform::MemorySoundStorage storage;
  storage.Add(tools::kSampleSoundDataPath, tools::SampleSoundData());
  driver.SetStorage(&storage);
  driver.Start();
  ASSERT_EQ(SdInterfaceInit(), 1);
  // With more than one player a voice is given a side; the player's number set below then decides
  // which.
  GameWork::Instance()->SetPlayerInfoTableNum(2);
  HumanProc* h = Make(1);
  h->m_nPlayerNo = 1;
  h->Landing(6);  // missed landing 2: model 1's voice 0x4077 past frame 75
  // The limit of 300 frames ends the loop if the voice never comes, and the next check then
  // reports it.
  for (int i = 0; i < 300 && h->m_bVoice; ++i) Frame();
  EXPECT_EQ(h->m_bVoice, 0);
  // Further frames after the request was cleared, so a voice sent again by mistake would be in the
  // record too.
  for (int i = 0; i < 30; ++i) Frame();
  const std::string record = driver.Record().Text();
  std::size_t n = 0;
  // Counts the occurrences, because finding the number once would not rule out a second request.
  for (std::size_t at = record.find("0x4077"); at != std::string::npos; at = record.find("0x4077", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << record;
  // The 2 is the side of the second player, who is number 1 here because players are counted from
  // 0.
  EXPECT_NE(record.find("set 0x4077 0 2 "), std::string::npos) << record;
  // The interface is closed before the driver it uses, in the same order as at the start.
  SdInterfaceExit();
  driver.Reset();
}

}  // namespace
