// The lure's skeletal motion on the disc's lure files: binding, the blends
// of a change, the swimming speed and its run-out to a loop's end, the
// once-only kinds handing on, the stick bait's two mirrored halves and the
// soft baits' action with its motion pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/lurechunks.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/disc_fixture.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/motionex.h"
#include "system/viewport.h"

namespace {

using K = LureMotion;

// A model's lure and rig kinds (the natural colour of the pair).
LURE_KIND MotionLureOf(unsigned int m) { return static_cast<LURE_KIND>(m < 19 ? m * 2 : 38 + (m - 19) % 5 * 2); }
RIG_KIND MotionRigOf(unsigned int m) { return static_cast<RIG_KIND>(m < 19 ? 0 : (m - 19) / 5); }

class LureMotionTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
    Motion::ClearFrameDataCache();
    Mesh::Init();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(256));
    m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    std::vector<tools::BinderFile> files;
    for (unsigned int m : {2u, 5u, 15u, 19u}) {
      files.push_back({LureModelCreator::GetLureChunkFileName(MotionLureOf(m), MotionRigOf(m)), tools::LureChunkFile(static_cast<int>(m))});
    }
    // Model 5's file with its joint info cut short.
    files.push_back({"BROKEN.CHK", tools::LureChunkFileWithBlock(5, 5, tools::Bytes(20, 0))});
    InsertDiscWithArchive(files);
  }
  void TearDown() override {
    // Motions count their users in the loaded blocks: they go first.
    if (m_motion != nullptr) LureMotion::Destroy(m_motion);
    MeshFrame::Release();
    for (ChunkLoad* l : m_loads) ChunkLoad::Destroy(l);
    ViewPort::Destroy(m_view);
    Camera::Exit();
    Mesh::Exit();
    Motion::ClearFrameDataCache();
    Heap::Clear();
    DiscFixture::TearDown();
  }
  ChunkLoad* Load(unsigned int m, const char* name = nullptr) {
    auto* load = new ChunkLoad();
    m_loads.push_back(load);
    load->SetChunkLoadInfo(name != nullptr ? name : LureModelCreator::GetLureChunkFileName(MotionLureOf(m), MotionRigOf(m)),
                           static_cast<int>(LureModelCreator::GetLureChunkLabelNum(MotionLureOf(m), MotionRigOf(m))),
                           LureModelCreator::GetLureChunkLabel(MotionLureOf(m), MotionRigOf(m)));
    EXPECT_GE(DriveUntil([&] { return load->LoadChunkData(); }), 0);
    return load;
  }
  MeshFrame* Frame() { return MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL); }
  // A fresh lure motion of model m bound to a new frame.
  LureMotion* Bind(unsigned int m, LureOperatorProc* op = nullptr) {
    if (m_motion != nullptr) LureMotion::Destroy(m_motion);
    m_motion = LureMotion::Create(Load(m), op);
    EXPECT_TRUE(m_motion->AttachLureMotion(Frame(), MotionLureOf(m), MotionRigOf(m)));
    return m_motion;
  }
  // One frame of the lure moving by `move` (still for 0).
  void Step(float move, bool left = false) {
    m_motion->ControlLureMotion(POINT3D(0, 0, move), move > 0.0f, false, false, false, left);
  }
  // Steps still until the requested kind leaves `kind`; the steps taken.
  int StepWhile(K::LURE_MOTION_KIND kind, bool left = false, int most = 400) {
    int n = 0;
    while (m_motion->GetLureMotionKindState() == kind && n < most) {
      Step(0.0f, left);
      ++n;
    }
    return n;
  }

  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  LureMotion* m_motion = nullptr;
  std::vector<ChunkLoad*> m_loads;
};

TEST_F(LureMotionTest, BindingStartsTheSwimAndRefusesWhatCannotBind) {
  LureMotion* m = Bind(5);
  MotionEx* ex = m->GetMotionEx();
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(m->GetLureMotionKind(), K::LMK_NORMAL);
  EXPECT_EQ(m->GetMotionMaxNumFrame(), tools::kLureLoopFrames);
  EXPECT_EQ(m->GetMotionFrameCtr(), 0.0f);
  EXPECT_FLOAT_EQ(ex->GetFrameRate(), 2.0f);  // the floating minnow's swim at speed factor 1
  // Bound already: nothing changes.
  MeshFrame* frame = Frame();
  ASSERT_TRUE(m->AttachLureMotion(frame, LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  ex = m->GetMotionEx();
  EXPECT_EQ(frame->GetMotion(), ex);
  EXPECT_TRUE(m->AttachLureMotion(frame, LK_FLOATING_MINNOW_A, RK_UNWEIGHTED_RIG));
  EXPECT_EQ(m->GetMotionEx(), ex);

  EXPECT_FALSE(m->AttachLureMotion(nullptr, LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  EXPECT_FALSE(m->AttachLureMotion(Frame(), LK_FLOATING_MINNOW_N, RK_TEXAS_RIG));  // a hard bait on a rig
  EXPECT_EQ(m->GetMotionEx(), ex);

  // A broken skeleton binds nothing.
  LureMotion* broken = LureMotion::Create(Load(5, "BROKEN.CHK"), nullptr);
  MeshFrame* f = Frame();
  EXPECT_FALSE(broken->AttachLureMotion(f, LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  EXPECT_EQ(f->GetMotion(), nullptr);
  EXPECT_EQ(broken->GetMotionEx(), nullptr);
  EXPECT_FALSE(broken->PlayMotion(true, false));
  LureMotion::Destroy(broken);
}

TEST_F(LureMotionTest, AChangeBlendsForItsLengthAndTheBuzzBaitsFromPickUpForSixty) {
  struct Case {
    unsigned int model;
    K::LURE_MOTION_KIND from, to;
    int blendingSteps;  // steps after which the blend still runs
  };
  // A blend of N frames loses 2 a step and ends on the step after it went
  // below 0: 10 frames blend through 6 steps, 60 through 31.
  const Case cases[] = {
      {15, K::LMK_PICK_UP, K::LMK_NORMAL, 31},       {15, K::LMK_NORMAL_STAY, K::LMK_NORMAL, 0},
      {5, K::LMK_NORMAL_STAY, K::LMK_NORMAL, 6},     {15, K::LMK_NORMAL, K::LMK_FALLING, 31},
      {5, K::LMK_NORMAL, K::LMK_FALLING, 6},         {19, K::LMK_ACTION, K::LMK_FALLING, 0},
      {5, K::LMK_BOTTOM_CONTACT, K::LMK_NORMAL_STAY, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + ": " + std::to_string(c.from) + " -> " + std::to_string(c.to));
    LureMotion* m = Bind(c.model);
    ASSERT_TRUE(m->ChangeMotion(c.from, false, true, 0.0f, false, true));
    m->SetConstrainLureMotionKindState(c.to);
    int steps = 0;
    do {
      Step(c.to == K::LMK_NORMAL ? 0.3f : 0.0f);
      ++steps;
      if (steps == 1) {
        EXPECT_EQ(m->GetLureMotionKind(), c.to);
      }
    } while (m->IsMotionBlend() && steps < 100);
    EXPECT_EQ(steps - 1, c.blendingSteps);
  }
  // No change while a blend runs, unless constrained.
  LureMotion* m = Bind(5);
  m->SetConstrainLureMotionKindState(K::LMK_FALLING);
  Step(0.0f);
  ASSERT_TRUE(m->IsMotionBlend());
  EXPECT_FALSE(m->ChangeMotion(K::LMK_NORMAL, false, true, 0.0f, false, false));
  EXPECT_FALSE(m->SetMotionBlend(10.0f));
  EXPECT_EQ(m->GetLureMotionKind(), K::LMK_FALLING);
  EXPECT_TRUE(m->ChangeMotion(K::LMK_NORMAL, false, true, 0.0f, false, true));
  EXPECT_FALSE(m->IsMotionBlend());
  EXPECT_EQ(m->GetLureMotionKind(), K::LMK_NORMAL);
}

TEST_F(LureMotionTest, AStoppedSwimRunsOutToALoopsEndThenFalls) {
  // The floating minnow (swim entry speed 2, loop of 31 frames).
  struct Case {
    float move;        // a frame, while retrieved
    int retrieve;      // frames retrieved before the stop
    bool slows;        // above speed factor 0.2 the swim slows to rest
  };
  const Case cases[] = {{0.4f, 10, true}, {0.4f, 3, true}, {0.25f, 7, true}, {0.15f, 5, true}, {0.1f, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.move) + " for " + std::to_string(c.retrieve));
    LureMotion* m = Bind(5);
    m->SetConstrainLureMotionKindState(K::LMK_NORMAL);
    for (int i = 0; i < c.retrieve; ++i) Step(c.move);
    const float speed = m->GetMotionSpeed();
    const float step = 2.0f * 2.0f * speed;  // frames a step at that speed
    const float last = static_cast<float>(tools::kLureLoopFrames - 1);
    float prevSpeed = speed;
    int frames = 0;
    while (m->GetLureMotionKindState() == K::LMK_NORMAL && frames < 400) {
      Step(0.0f);
      ++frames;
      if (m->GetLureMotionKindState() != K::LMK_NORMAL) break;
      if (c.slows) {
        EXPECT_LT(m->GetMotionSpeed(), prevSpeed);
      } else {
        EXPECT_EQ(m->GetMotionSpeed(), prevSpeed);  // just finishes its loop
      }
      prevSpeed = m->GetMotionSpeed();
    }
    ASSERT_EQ(m->GetLureMotionKindState(), K::LMK_FALLING);  // the minnow can fall
    EXPECT_GT(frames, 1);
    EXPECT_FLOAT_EQ(m->GetMotionSpeed(), 1.0f);
    const float at = m->GetMotionFrameCtr();
    EXPECT_LE(std::fmin(at, last - at), step) << "rests at frame " << at;
    // Then it falls, and moving again swims.
    Step(0.0f);
    EXPECT_EQ(m->GetLureMotionKind(), K::LMK_FALLING);
    Step(0.2f);
    EXPECT_EQ(m->GetLureMotionKindState(), K::LMK_NORMAL);
  }
}

TEST_F(LureMotionTest, OnceOnlyKindsHandOnAtTheirEnd) {
  struct Case {
    unsigned int model;
    K::LURE_MOTION_KIND kind, next;
    unsigned int passStarts;
  };
  const Case cases[] = {
      {5, K::LMK_BOTTOM_CONTACT, K::LMK_NORMAL, 0}, {5, K::LMK_STRUCTURE_CONTACT, K::LMK_NORMAL, 0},
      {15, K::LMK_TO_LANDING, K::LMK_LANDING, 0},    {15, K::LMK_PICK_UP, K::LMK_NORMAL, 1},
      {5, K::LMK_ACTION, K::LMK_FALLING, 1},         {19, K::LMK_ACTION, K::LMK_FALLING, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + ": " + std::to_string(c.kind));
    LureMotion* m = Bind(c.model);
    m->SetConstrainLureMotionKindState(c.kind);
    if (c.kind == K::LMK_ACTION) {
      ASSERT_TRUE(m->SetLureMotionKindState(K::LMK_ACTION, false));
    }
    const int steps = StepWhile(c.kind);
    EXPECT_EQ(m->GetLureMotionKindState(), c.next);
    EXPECT_GT(steps, 5);
    EXPECT_LT(steps, 400);
    EXPECT_EQ(m->GetMotionPassStartCount(), c.passStarts);
  }
  // Landing and normal stay repeat.
  LureMotion* m = Bind(15);
  m->SetConstrainLureMotionKindState(K::LMK_LANDING);
  EXPECT_EQ(StepWhile(K::LMK_LANDING, false, 300), 300);
}

TEST_F(LureMotionTest, AStickBaitsActionAndDragAlternateMirroredByTheRodsSide) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "rod to the left" : "rod to the right");
    LureMotion* m = Bind(2);
    uint8_t* corr = m->GetPencilBaitCorrection();
    ASSERT_EQ(*corr, 0);
    // The first twitch: the action, mirrored by the other side.
    ASSERT_TRUE(m->SetLureMotionKindState(K::LMK_ACTION, false));
    Step(0.0f, left);
    EXPECT_EQ(m->GetLureMotionKind(), K::LMK_ACTION);
    EXPECT_EQ(m->GetMotionEx()->m_bLeftRightChange, !left);
    EXPECT_FALSE(m->IsCalcMotionPass());  // hard baits keep their own path
    EXPECT_FALSE(m->SetLureMotionKindState(K::LMK_NORMAL, false));  // it finishes first
    StepWhile(K::LMK_ACTION, left);
    EXPECT_EQ(m->GetLureMotionKindState(), K::LMK_NORMAL_STAY);
    EXPECT_EQ(*corr, 1);
    Step(0.0f, left);
    EXPECT_EQ(m->GetLureMotionKind(), K::LMK_NORMAL_STAY);
    EXPECT_FALSE(m->IsMotionBlend());  // a cut: still already
    // The second: the drag, mirrored by the side itself.
    ASSERT_TRUE(m->SetLureMotionKindState(K::LMK_ACTION, false));
    Step(0.0f, left);
    EXPECT_EQ(m->GetLureMotionKindState(), K::LMK_ZURUBIKI);
    EXPECT_EQ(*corr, 0);
    Step(0.0f, left);
    EXPECT_EQ(m->GetLureMotionKind(), K::LMK_ZURUBIKI);
    EXPECT_EQ(m->GetMotionEx()->m_bLeftRightChange, left);
    StepWhile(K::LMK_ZURUBIKI, left);
    EXPECT_EQ(m->GetLureMotionKindState(), K::LMK_NORMAL_STAY);
    EXPECT_EQ(*corr, 1);
    // A retrieve clears the flag (the operator's part): the action again.
    *corr = 0;
    Step(0.0f, left);
    ASSERT_TRUE(m->SetLureMotionKindState(K::LMK_ACTION, false));
    Step(0.0f, left);
    EXPECT_EQ(m->GetLureMotionKind(), K::LMK_ACTION);
  }
}

TEST_F(LureMotionTest, ASoftBaitsActionLiftsByTheMotionPassAndMaySwimOnPastFrame12) {
  auto* op = new LureOperatorProc();
  LureMotion* m = Bind(19, op);
  static LureOperatorProc* s_started;
  s_started = nullptr;
  m->SetMotionPassStart([](LureOperatorProc* p) { s_started = p; });
  unsigned int seen = 0;
  m->SetConstrainLureMotionKindState(K::LMK_NORMAL_STAY);
  ASSERT_TRUE(m->SetLureMotionKindState(K::LMK_ACTION, false));
  Step(0.0f);
  EXPECT_EQ(m->GetLureMotionKind(), K::LMK_ACTION);
  EXPECT_TRUE(m->IsCalcMotionPass());
  EXPECT_EQ(m->GetMotionPassStartCount(), 1u);
  EXPECT_EQ(s_started, op);  // the operator records where the lift begins
  EXPECT_EQ(m->GetPencilBaitCorrection(), op->GetPencilBaitAfterActionCorrectionState());
  // Swimming on is refused until the action has lifted the bait.
  while (m->GetMotionFrameCtr() <= 12.0f && seen < 200) {
    EXPECT_FALSE(m->SetLureMotionKindState(K::LMK_NORMAL, false)) << m->GetMotionFrameCtr();
    Step(0.0f);
    ++seen;
  }
  EXPECT_GT(seen, 3u);
  EXPECT_TRUE(m->SetLureMotionKindState(K::LMK_NORMAL, false));
  // Out of the action the bait changes without a blend.
  m->SetConstrainLureMotionKindState(K::LMK_NORMAL_STAY);
  Step(0.0f);
  EXPECT_EQ(m->GetLureMotionKind(), K::LMK_NORMAL_STAY);
  EXPECT_FALSE(m->IsMotionBlend());
  EXPECT_FALSE(m->IsCalcMotionPass());
  LureMotion::Destroy(m_motion);
  m_motion = nullptr;
  delete op;
}

}  // namespace
