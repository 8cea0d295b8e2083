// The fish body over the generated fish chunk: models and tables, the
// motion player and its controllers, size and landing, steering, the
// lake-bed collision on the generated lake, free swimming and the fight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fish_fixture.h"
#include "system/calc.h"
#include "system/inhmotmeshframe.h"
#include "system/motionex.h"
#include "system/random.h"
#include "system/unionresource.h"
#include "stage/union/classes/unionchunkload.h"

namespace {

using FOP = FishOperatorProc;

// ---- models, tables, outline ------------------------------------------------------
TEST_F(FishFixture, EverySpeciesBuildsItsModelsAndSetsRefuseWhatTheyCannotDraw) {
  // Covers kinds 0 to 6 in variant 0. ASSERT_NE stops the test on a missing creator, because the
  // lines after it dereference the pointer.
  for (unsigned int k = 0; k < 7; ++k) {
    FishModelCreator* mc = m_creator->GetFishModelCreator(static_cast<FISH_KIND>(k), 0);
    ASSERT_NE(mc, nullptr) << k;
    EXPECT_TRUE(mc->IsComplete()) << k;
    EXPECT_TRUE(mc->GetMesh() && mc->GetFin1Mesh() && mc->GetFin2Mesh() && mc->GetAboveGroundMesh() &&
                mc->GetLiveWellFin2Mesh())
        << k;
  }
  // The third set takes variant 0's skin; its slots were not asked for.
  EXPECT_EQ(m_creator->GetFishModelCreator(FK_BLUEGILL, 2), nullptr);
  EXPECT_NE(m_creator->GetFishModelCreator(FK_BLUEGILL, 1), nullptr);
  // A second creator while one lives is refused (the first stays).
  testing::internal::CaptureStderr();
  EXPECT_EQ(FishCreator::Create(m_load, CFF_BLUEGILL, static_cast<CREATE_FISH_FLAG>(0),
                                static_cast<CREATE_FISH_FLAG>(0)),
            nullptr);
  // The captured text is thrown away: the capture only keeps whatever the refusal prints out of
  // the test log.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(FishCreator::GetFishCreator(), m_creator);

  FOP* f = MakeFish(FK_SMALLMOUTH_DAVI, POINT3D(0, -10, -30));
  FishModelCreator* before = f->GetFishModelCreator();
  // No such kind, set, or an empty slot: refused, the model kept.
  const struct {
    // 7 is the first value past the seven kinds and 45 lies far past them. Set 3 is the first past
    // the three sets, and {2, 1} and {4, 2} are valid numbers whose slots hold nothing.
    unsigned int kind, set;
  } refused[] = {{7, 0}, {45, 0}, {0, 3}, {2, 1}, {4, 2}};
  for (const auto& r : refused) {
    // A refusal must change nothing: the creator and the kind are both checked, since a kind
    // updated before the lookup failed would no longer match the models in use.
    EXPECT_FALSE(f->SetFish(static_cast<FISH_KIND>(r.kind), r.set)) << r.kind << "/" << r.set;
    EXPECT_EQ(f->GetFishModelCreator(), before);
    EXPECT_EQ(f->GetFishKind(), FK_SMALLMOUTH_DAVI);
  }
  // Fins are made once and reused by a second SetFish.
  InhMotMeshFrame* fin = f->m_smpFin1MeshFrame.get();
  // This is the bare pointer behind the smart pointer. It stays usable after the second SetFish
  // only because the frame is reused, so comparing addresses proves that no new frame was made.
  ASSERT_NE(fin, nullptr);
  EXPECT_TRUE(f->SetFish(FK_CHANNEL_CATFISH, 0));
  EXPECT_EQ(f->m_smpFin1MeshFrame.get(), fin);
  EXPECT_EQ(fin->m_nJoint, 8u);  // the catfish's barbels hang on its head
}

TEST_F(FishFixture, SizeTablesAndLandingLimits) {
  FishModelCreator* mc = m_creator->GetFishModelCreator(FK_BLUEGILL, 0);
  EXPECT_EQ(FishModelCreator::GetFishSizeMaximumLength(FK_BLUEGILL), 500.0f);
  EXPECT_GT(FishModelCreator::GetFishHugeSizeLimitWeight(FK_BLUEGILL),
            FishModelCreator::GetFishSizeMaximumWeight(FK_BLUEGILL));
  EXPECT_EQ(mc->GetFishBiteLureJudgeSphereRadius(), 0.5f);
  // Tubes (kinds 46, 47) are model 23, group 7; kinds 0-9 group 0.
  EXPECT_EQ(FishModelCreator::GetFishBiteLureGroup(static_cast<LURE_KIND>(47)), 7u);
  EXPECT_EQ(FishModelCreator::GetFishBiteLureGroup(static_cast<LURE_KIND>(9)), 0u);
  // Lake areas: edges inclusive, lake 3 has none.
  GameWork::Instance()->m_nLake = static_cast<LAKE_KIND>(0);
  // The area is looked up for the lake currently held in GameWork, so m_nLake has to be set before
  // each group of checks. x = 700 lies on the edge and counts as inside, 700.01 is already
  // outside.
  EXPECT_TRUE(FishLureModelCreator::CheckInTopographyArea(6, POINT2D(700.0f, 0.0f)));
  EXPECT_FALSE(FishLureModelCreator::CheckInTopographyArea(6, POINT2D(700.01f, 0.0f)));
  EXPECT_FALSE(FishLureModelCreator::CheckInTopographyArea(17, POINT2D(0.0f, 0.0f)));  // past the table
  GameWork::Instance()->m_nLake = static_cast<LAKE_KIND>(3);
  EXPECT_FALSE(FishLureModelCreator::CheckInTopographyArea(6, POINT2D(600.0f, -100.0f)));
}

TEST_F(FishFixture, OutlineWalksTwoPointsThenNothingAndTheFootOnlyFirst) {
  FishOutline* o = FishOutline::Create();
  o->SetRectangular(POINT3D(0, 0, 0), POINT3D(0, -1, -2), POINT3D(0, -1.5f, -2));
  o->BeginIterator();
  // SetRectangular gives the outline one foot point and two body points, so the foot walk ends
  // after a single step.
  EXPECT_NE(o->GetNextFootOutlinePoint(), nullptr);
  EXPECT_EQ(o->GetNextFootOutlinePoint(), nullptr);
  o->BeginIterator();
  EXPECT_NE(o->GetNextOutlinePoint(), nullptr);
  EXPECT_NE(o->GetNextOutlinePoint(), nullptr);
  EXPECT_EQ(o->GetNextOutlinePoint(), nullptr);
  // No BeginIterator comes before this call. The body walk has already used up the iteration, so
  // the foot walk finds nothing either: the two share their position.
  EXPECT_EQ(o->GetNextFootOutlinePoint(), nullptr);
  o->SetGlobalPos(POINT3D(10, 0, 0));
  // Both body points were given z = -2, and the move to (10, 0, 0) adds nothing in z, so the
  // global z is still -2.
  EXPECT_FLOAT_EQ(o->m_OutlinePoint[1].GetGlobalPos().z, -2.0f);
  FishOutline::Destroy(o);
}

// ---- root motion ---------------------------------------------------------------------
TEST_F(FishFixture, RootTablesMatchTheirMotionsAndReadsAreClamped) {
  // Each table is read in two steps: the entry for a frame holds one index for rotation and one
  // for translation, and both point into the same values array. Frame 0 must resolve to zero for
  // both, so that starting a motion does not make the fish jump.
  for (unsigned int i = 0; i < fishdata::RootTableCount(); ++i) {
    const fishdata::RootTable& t = fishdata::RootTableAt(i);
    const FLOAT3& r0 = t.values[t.index[0].idx_rot];
    const FLOAT3& p0 = t.values[t.index[0].idx_tra];
    EXPECT_TRUE(r0.x == 0 && r0.y == 0 && r0.z == 0 && p0.x == 0 && p0.y == 0 && p0.z == 0) << t.name;
  }
  // Each species' motions with root motion: as many frames as the table,
  // and the root track at every key is the table's translation.
  for (FISH_KIND fish : {FK_NORTHAN_LARGEMOUTH_DAVI, FK_BLUEGILL, FK_RAINBOW_TROUT, FK_CHANNEL_CATFISH}) {
    for (unsigned int kind = 0; kind < FMK_JUST_AFTER_TURN; ++kind) {
      const fishdata::RootTable* t = fishdata::RootTableFor(kind, fish, false);
      // Not every motion moves the root. A kind without a table has nothing to compare and is
      // passed over.
      if (t == nullptr) continue;
      const unsigned int label = fishdata::MotionLabel(fish, 0, kind, false);
      const auto* md = static_cast<MOTION_DATA*>(m_load->GetChunkData(label));
      ASSERT_NE(md, nullptr) << label;
      EXPECT_EQ(md->frame_num, t->frames) << t->name;
      // key_ptr and tra_ptr are byte offsets from the start of the motion data, hence the cast to
      // uint8_t* before adding. Adding them to md itself would step in whole MOTION_DATA structs.
      const auto* keys = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(md) + md->key_ptr);
      const auto* tra = reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(md) + md->tra_ptr);
      for (uint32_t k = 0; k < md->key_num; ++k) {
        // keys[k] is a frame number and k only a position in the key list, so the table has to be
        // indexed through keys.
        const FLOAT3& v = t->values[t->index[keys[k]].idx_tra];
        // Translations are stored as three int16 values per key, scaled up by tra_rate. Dividing
        // gives the real value, and the tolerance of 1 / tra_rate is one step of the stored
        // integer.
        EXPECT_NEAR(tra[3 * k + 2] / md->tra_rate, v.z, 1.0f / md->tra_rate) << t->name << " key " << k;
        EXPECT_NEAR(tra[3 * k + 1] / md->tra_rate, v.y, 1.0f / md->tra_rate) << t->name << " key " << k;
      }
    }
  }
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  FishMotion* fm = f->GetFishMotion();
  ASSERT_TRUE(fm->ChangeMotion(FMK_TURN_QUICK, false, false, 0.0f, false, true));
  // With the first argument false the pass is a rotation in degrees, with true it is a
  // translation. At frame 35, the last of the quick turn, the fish has turned the full 90 degrees.
  const POINT3D end = fm->GetFishMotionPass(false, false, 35);
  EXPECT_FLOAT_EQ(end.y, 90.0f);
  const POINT3D stay = fm->GetFishMotionPass(true, true, 35);
  EXPECT_LT(std::fabs(stay.z), 0.05f);  // the turn on the spot hardly moves
  // Past either end: the nearest end, never outside the table.
  EXPECT_FLOAT_EQ(fm->GetFishMotionPass(false, false, 36).y, 90.0f);
  // A frame before the start reads frame 0, whose rotation is zero. Without the clamp, -1 would
  // index in front of the table.
  EXPECT_FLOAT_EQ(fm->GetFishMotionPass(false, false, -1).y, 0.0f);
  ASSERT_TRUE(fm->ChangeMotion(FMK_SWIM_FAST, false, false, 0.0f, false, true));
  // Swimming straight ahead carries no turn, so its rotation stays 0 at a frame in the middle of
  // the motion.
  EXPECT_FLOAT_EQ(fm->GetFishMotionPass(false, false, 5).y, 0.0f);
}

// ---- motion player -----------------------------------------------------------------------
TEST_F(FishFixture, BlendsLastHalfTheirLengthAndRefuseUnconstrainedChanges) {
  FOP* f = MakeFish(FK_SPOTTED_DAVI, POINT3D(0, -10, -30));
  FishMotion* fm = f->GetFishMotion();
  ASSERT_TRUE(fm->ChangeMotion(FMK_SWIM_NORMAL, false, false, 0.0f, false, true));
  const struct {
    float n;
    int frames;
  } blends[] = {{10.0f, 5}, {20.0f, 10}, {30.0f, 15}};
  for (const auto& b : blends) {
    ASSERT_TRUE(fm->SetMotionBlend(b.n));
    ASSERT_TRUE(fm->ChangeMotion(FMK_SWIM_SLOW, true, false, 0.0f, false, true));
    // The last argument is left out here, and such a change is turned down while a blend runs. The
    // next line checks that the slow swim keeps playing.
    EXPECT_FALSE(fm->ChangeMotion(FMK_SWIM_FAST, false, false, 0.0f, false)) << "refused during a blend";
    EXPECT_EQ(fm->GetFishMotionKind(), FMK_SWIM_SLOW);
    fm->PlayMotion(true, false);
    // The counter starts at n and drops by 2 for each played frame. With n = 10 it reads 8 after
    // the first call, a ratio of 0.8, then 6, 4, 2 and 0, which makes 5 frames.
    EXPECT_FLOAT_EQ(fm->GetBlendCnt() / b.n, (b.n - 2.0f) / b.n);
    // Starts at 1 because one frame was already played above. The limit of 100 in the loop turns a
    // blend that never ends into a failure instead of a hang.
    int frames = 1;
    while (fm->IsMotionBlend() && frames < 100) {
      fm->PlayMotion(true, false);
      ++frames;
    }
    EXPECT_EQ(frames, b.frames) << b.n;
    ASSERT_TRUE(fm->ChangeMotion(FMK_SWIM_NORMAL, false, false, 0.0f, false, true));
  }
  // A blend of length 0 is accepted and means no blend at all, so the next change takes over at
  // once.
  EXPECT_TRUE(fm->SetMotionBlend(0.0f));
  EXPECT_FALSE(fm->IsMotionBlend());
  // A mirrored swim plays the plain swim; kind 45 has no motion.
  EXPECT_TRUE(fm->ChangeMotion(FMK_SWIM_FAST, false, false, 0.0f, true, true));
  EXPECT_FALSE(fm->IsMotionLRChanged());
  testing::internal::CaptureStderr();
  // Even with the last argument true, a kind without a motion is refused, and the message must
  // contain its number.
  EXPECT_FALSE(fm->ChangeMotion(FMK_JUST_AFTER_TURN, false, false, 0.0f, false, true));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("45"), std::string::npos);
  // Virtual mode moves the counter and poses nothing.
  fm->EnableVirtualMotionMode(true);
  Matrix* head = fm->GetMotionEx()->GetJointMatrix(fishdata::kHeadJoint);
  // head points at the live joint matrix, so the state before has to be copied. A second pointer
  // would compare the matrix with itself.
  const Matrix before = *head;
  const float c0 = fm->GetMotionFrameCtr();
  for (int i = 0; i < 5; ++i) fm->PlayMotion(true, false);
  EXPECT_NE(fm->GetMotionFrameCtr(), c0);
  EXPECT_EQ(std::memcmp(head->m_element, before.m_element, sizeof before.m_element), 0);
}

TEST_F(FishFixture, FastSwimFallsBackAfter45FramesByTopSpeed) {
  // The fallback depends on the top speed, and 0.3 itself belongs to the slower side: 0.31 gives
  // the normal swim, 0.3 the slow one and 0.2 the slowest.
  const struct {
    float top;
    unsigned int then;
  } cases[] = {{0.5f, FMK_SWIM_NORMAL}, {0.31f, FMK_SWIM_NORMAL}, {0.3f, FMK_SWIM_SLOW}, {0.2f, FMK_SWIM_MORESLOW}};
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  FishMotion* fm = f->GetFishMotion();
  for (const auto& c : cases) {
    // Every case starts from a reset motion, so that frames spent in the fast swim by one case
    // cannot shorten the 45 expected from the next.
    fm->FishMotionInitialize();
    fm->SetFishMotionKindState(FMK_SWIM_FAST);
    int frames = 0;
    while (fm->GetFishMotionKindState() == FMK_SWIM_FAST && frames < 200) {
      fm->ControlFishMotionNormal(c.top, false, false);
      ++frames;
    }
    EXPECT_EQ(frames, 45) << c.top;
    EXPECT_EQ(fm->GetFishMotionKindState(), c.then) << c.top;
  }
}

TEST_F(FishFixture, StandingTurnsChooseTheirMotionAndRate) {
  // The rate is the wanted angle over the angle the motion turns by itself: 60 of 70 degrees for
  // the normal turn, 45 of 50 for the slow one. 100 degrees is more than the quick turn's 90, and
  // the rate stays at 1.
  const struct {
    float angle;
    unsigned int kind;
    float rate;
  } cases[] = {{100.0f, FMK_TURN_QUICK, 1.0f},
               {60.0f, FMK_TURN_NORMAL, 60.0f / 70.0f},
               {20.0f, FMK_TURN_MORESLOW, 2.0f / 3.0f},
               {45.0f, FMK_TURN_SLOW, 45.0f / 50.0f}};
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  f->ActiveFish();
  for (const auto& c : cases) {
    f->GetFishMotion()->FishMotionInitialize();
    f->GetFishMotion()->SetFishMotionKindState(FMK_STOP_1);
    f->m_fToPointDegree_XZ = c.angle;
    // SetTransPassTurn acts on a request flag and on the angle to the target. Both are written by
    // hand here, after the motion state has been put to standing, which is the state the request
    // needs.
    f->m_bSetTransPassTurn = 1;
    f->SetTransPassTurn();
    EXPECT_EQ(f->GetFishMotion()->GetFishMotionKindState(), c.kind) << c.angle;
    EXPECT_FLOAT_EQ(f->m_fMotionPassTurnRate, c.rate) << c.angle;
    EXPECT_TRUE(f->m_bStayTurnFlag);
    EXPECT_EQ(f->m_nTracePointKind, FOP::FTRACE_KIND_IDLE);
  }
  // Not standing: the request is dropped.
  f->GetFishMotion()->SetFishMotionKindState(FMK_SWIM_NORMAL);
  // The cases above left the stay turn flag set. It is cleared so that the fish really counts as
  // swimming when the request comes.
  f->m_bStayTurnFlag = 0;
  f->m_bSetTransPassTurn = 1;
  f->SetTransPassTurn();
  EXPECT_EQ(f->GetFishMotion()->GetFishMotionKindState(), FMK_SWIM_NORMAL);
  EXPECT_FALSE(f->m_bSetTransPassTurn);
}

TEST_F(FishFixture, AFishFarFromTheCameraIsHiddenAndComesBackAtTheSameFrame) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  f->ActiveFish();
  Step(20);
  EXPECT_TRUE(f->IsEnable());
  f->SetFishPosition(POINT3D(0, -10, -300));
  f->t = f->GetFishPosition();
  f->CheckFishInCameraView();
  EXPECT_FALSE(f->IsEnable());
  EXPECT_TRUE(f->GetFishMotion()->IsVirtualMotionMode());
  // Kind and frame are read while the fish is hidden. No step runs before the comparison, so any
  // difference would come from the return itself restarting the motion instead of picking it up at
  // the counter.
  const unsigned int kind = f->GetFishMotion()->GetFishMotionKind();
  const float frame = f->GetFishMotion()->GetMotionFrameCtr();
  // One unit nearer is enough to show the fish again: it is hidden at z = -300 and visible at
  // -299.
  f->SetFishPosition(POINT3D(0, -10, -299));
  f->CheckFishInCameraView();
  EXPECT_TRUE(f->IsEnable());
  EXPECT_FALSE(f->GetFishMotion()->IsVirtualMotionMode());
  EXPECT_EQ(f->GetFishMotion()->GetFishMotionKind(), kind);
  EXPECT_FLOAT_EQ(f->GetFishMotion()->GetMotionFrameCtr(), frame);
}

// ---- size and landing ------------------------------------------------------------------
TEST_F(FishFixture, SizeSetsTheScaleAndRefusesImpossibleSizes) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  // A length of 600 is scale 1, with the height at 0.9 of it. Widths of -1 shrink both x and y by
  // 0.92 and x once more by 0.8; widths of +1 enlarge them by 1.13 and 1.1. A length of 300 halves
  // all three axes, so y becomes 0.45.
  const struct {
    float len, wx, wy, sx, sy, sz;
  } cases[] = {{600, 0, 0, 1.0f, 0.9f, 1.0f},
               {600, -1, -1, 0.92f * 0.8f, 0.9f * 0.92f, 1.0f},
               {600, 1, 1, 1.13f * 1.1f, 0.9f * 1.13f, 1.0f},
               {300, 0, 0, 0.5f, 0.45f, 0.5f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(f->SetFishSize(FOP::FISHSIZE(c.len, 1000, c.wx, c.wy)));
    const POINT3D s = f->GetFishMeshFrame()->s;
    EXPECT_NEAR(s.x, c.sx, 1e-5f) << c.len << " " << c.wx;
    EXPECT_NEAR(s.y, c.sy, 1e-5f) << c.len << " " << c.wy;
    EXPECT_NEAR(s.z, c.sz, 1e-5f) << c.len;
    // The closest approach to the surface grows with the fish: -1.5 at scale 1, -0.75 for the fish
    // of length 300.
    EXPECT_NEAR(f->m_fLimitApproachSurface_Y, -1.5f * c.sz, 1e-6f);
  }
  const struct {
    // The values fit 40 / length, held at 1: 400 gives 0.1, 40 gives exactly 1, and 20 would give
    // 2 but stays at 1.
    float len, rate;
  } rates[] = {{400, 0.1f}, {40, 1.0f}, {20, 1.0f}};
  for (const auto& r : rates) {
    ASSERT_TRUE(f->SetFishSize(FOP::FISHSIZE(r.len, 1000, 0, 0)));
    EXPECT_FLOAT_EQ(f->m_fNextDistRatebyLength, r.rate);
  }
  testing::internal::CaptureStderr();
  // Length must be finite and above zero, and both widths must lie within -1 to 1. NaN needs its
  // own care, because every ordered comparison with it is false and a plain range test can let it
  // through.
  const FOP::FISHSIZE bad[] = {{NAN, 1000, 0, 0}, {0, 1000, 0, 0}, {-5, 1000, 0, 0},
                               {INFINITY, 1000, 0, 0}, {500, 1000, 1.01f, 0}, {500, 1000, 0, -1.5f}};
  for (const FOP::FISHSIZE& b : bad) EXPECT_FALSE(f->SetFishSize(b));
  testing::internal::GetCapturedStderr();
  // The last accepted length was 20. Reading it back shows that none of the refused sizes was
  // stored, not even in part.
  EXPECT_FLOAT_EQ(f->GetFishHeight(), 20.0f);
}

TEST_F(FishFixture, SizeClassesWeightRateAndTheCatchRecord) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  const struct {
    // The upper limit of a class belongs to that class: 500 is still poor and 500.5 small, 9000 is
    // still huge and 9001 a monster.
    float w;
    FOP::FISH_SIZE_KIND k;
  } classes[] = {{500, FOP::FISH_SIZE_POOR}, {500.5f, FOP::FISH_SIZE_SMALL}, {9000, FOP::FISH_SIZE_HUGE},
                 {9001, FOP::FISH_SIZE_MONSTER}};
  for (const auto& c : classes) {
    f->SetFishSize(FOP::FISHSIZE(500, c.w, 0, 0));
    EXPECT_EQ(f->GetFishSizeKind(), c.k) << c.w;
  }
  f->SetFishSize(FOP::FISHSIZE(500, 20000, 0, 0));
  // The rate is held between 0 and 1, so a weight far beyond the range gives 1 and a very small
  // one gives 0. The trout below reaches only 0.8 at the same 20000.
  EXPECT_FLOAT_EQ(f->GetFishWeightRate(), 1.0f);
  f->SetFishSize(FOP::FISHSIZE(500, 50, 0, 0));
  EXPECT_FLOAT_EQ(f->GetFishWeightRate(), 0.0f);
  FOP* trout = MakeFish(FK_RAINBOW_TROUT, POINT3D(10, -10, -30));
  trout->SetFishSize(FOP::FISHSIZE(500, 20000, 0, 0));
  EXPECT_FLOAT_EQ(trout->GetFishWeightRate(), 0.8f);
  f->SetFishSize(FOP::FISHSIZE(456.7f, 1234.9f, 0.25f, -0.5f));
  const FishingResultData d = f->GetFishingResultData();
  // Fractions are cut off, not rounded, when the record is made: 1234.9 becomes 1234 and 456.7
  // becomes 456.
  EXPECT_EQ(d.m_FishWeight.GetGram(), 1234u);
  EXPECT_EQ(d.m_FishLength.GetMiliMeter(), 456u);
  EXPECT_FLOAT_EQ(d.m_fFishWidth_Y, -0.5f);
}

TEST_F(FishFixture, LandingsByLengthAndPresentationScale) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -10, -30));
  // Lengths outside 250 to 700 are shown at a substitute size. 249 is drawn as if it were 250 and
  // 701 as if it were 800, while 250 and 700 themselves keep their own scale.
  const struct {
    float len;
    FOP::FISH_LANDING_KIND ok;
    int loop;
    float scale;  // 0: keeps its own
  } cases[] = {{249, FOP::FISH_LANDING_SMALL, FOP::FISH_LANDING_LOOP_SMALL, 250.0f / 600.0f},
               {250, FOP::FISH_LANDING_SMALL, FOP::FISH_LANDING_LOOP_SMALL, 0},
               {350, FOP::FISH_LANDING_MIDDLE, FOP::FISH_LANDING_LOOP_MIDDLE, 0},
               {700, FOP::FISH_LANDING_HUGE, FOP::FISH_LANDING_LOOP_HUGE, 0},
               {701, FOP::FISH_LANDING_HUGE, FOP::FISH_LANDING_LOOP_HUGE, 800.0f / 600.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(f->SetFishSize(FOP::FISHSIZE(c.len, 1000, 0, 0)));
    // Read before the landing starts, because the landing may replace the scale and the fish's own
    // value could not be recovered from the frame afterwards.
    const float own = f->GetFishMeshFrame()->s.z;
    f->SetFishState(FOP::FISH_STATE_FIGHTING);
    // A blend running does not leave the fish in its old motion.
    f->GetFishMotion()->SetMotionBlend(10.0f);
    f->GetFishMotion()->ChangeMotion(FMK_SWIM_FAST, true, false, 0.0f, false, true);
    // The calls follow the order of a catch: fighting, landing, the waiting loop, then the final
    // landing. The blend is started again before the last step, since the loop has already changed
    // the motion once.
    f->SetFishLanding();
    EXPECT_EQ(f->SetFishLandingLoop(), c.loop) << c.len;
    f->GetFishMotion()->SetMotionBlend(10.0f);
    f->GetFishMotion()->ChangeMotion(FMK_SWIM_FAST, true, false, 0.0f, false, true);
    EXPECT_EQ(f->SetFishLandingOK(false), c.ok) << c.len;
    EXPECT_EQ(f->GetFishMotion()->GetFishMotionKind(),
              c.ok == FOP::FISH_LANDING_SMALL ? FMK_LANDING_SMALL
              : c.ok == FOP::FISH_LANDING_MIDDLE ? FMK_LANDING_MIDDLE
                                                 : FMK_LANDING_HUGE)
        << c.len;
    EXPECT_FLOAT_EQ(f->GetFishMeshFrame()->s.z, c.scale == 0 ? own : c.scale) << c.len;
  }
  // Whole landing frames place the fish at their root key.
  ASSERT_TRUE(f->SetFishSize(FOP::FISHSIZE(500, 1000, 0, 0)));
  f->SetFishLandingOK(false);
  // ChangeMotionUnion jumps straight to the frame. Whole numbers are used so that the result can
  // be compared with a single table entry.
  for (float frame : {0.0f, 40.0f, 100.0f, 179.0f}) {
    f->GetFishMotion()->ChangeMotionUnion(frame, false, false);
    f->OperateFishTransLanding();
    const POINT3D key = f->GetFishMotion()->GetFishMotionPass(true, false, static_cast<int>(frame));
    EXPECT_FLOAT_EQ(f->GetFishMeshFrame()->t.y, key.y) << frame;
    EXPECT_FLOAT_EQ(f->GetFishMeshFrame()->t.z, key.z) << frame;
  }
}

// ---- steering ----------------------------------------------------------------------------
TEST_F(FishFixture, TracePointSpeedCeilingPitchLimitAndArrivalRange) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -30));
  f->ActiveFish();
  const float c = f->m_fTraceSpeedCorrection, s = 1.0f;
  f->SetTracePoint(POINT3D(0, -20, -60), 0, 0, 0);  // 30 × s ahead
  // The speed ceiling falls with the distance to the target: 0.4 at 30 units and 0.008 at half a
  // unit, both multiplied by the fish's own correction. The fish is therefore already slow when it
  // arrives.
  EXPECT_NEAR(f->m_fTraceMaxSpeed, 0.4f * c * s, 1e-6f);
  f->SetTracePoint(POINT3D(0, -20, -30.5f), 0, 0, 0);
  EXPECT_NEAR(f->m_fTraceMaxSpeed, 0.008f * c * s, 1e-7f);
  const struct {
    // The limit rises evenly from 0.2 at level to 4.0 at 45 degrees and stays there. Halfway, at
    // 22.5, it is 0.2 + 3.8 / 2 = 2.1, and 50 degrees gives no more than 4.0.
    float pitch, limit;
  } pitches[] = {{50.0f, 4.0f}, {0.0f, 0.2f}, {22.5f, 2.1f}};
  for (const auto& p : pitches) {
    // The heading is set back to level each time, so that the pitch of the target is the whole
    // angle the fish has to tilt.
    f->m_FishDirection = POINT3D(0, 0, -1);
    const float r = p.pitch * 3.1415927f / 180.0f;
    f->SetTracePoint(POINT3D(0, -20 + 10 * std::sin(r), -30 - 10 * std::cos(r)), 0, 0, 0);
    EXPECT_NEAR(f->m_fTraceMaxDegree_YZ, p.limit, 1e-3f) << p.pitch;
  }
  // A target on the fish keeps the pitch limit it had (no NaN).
  f->SetTracePoint(f->GetFishPosition(), 0, 0, 0);
  // 2.1 is left over from the last pitch above. With no distance there is no direction to take an
  // angle from, so the old limit has to stay.
  EXPECT_NEAR(f->m_fTraceMaxDegree_YZ, 2.1f, 1e-3f);
  EXPECT_EQ(f->m_fTraceArrivalRange, 2.0f);
  // The arrival range is chosen inside SetTracePoint, so the state must be set before the point. A
  // fighting fish counts as arrived from 5 units away instead of 2.
  f->SetFishState(FOP::FISH_STATE_FIGHTING);
  f->SetTracePoint(POINT3D(0, -20, -90), 0, 0, 0);
  EXPECT_EQ(f->m_fTraceArrivalRange, 5.0f);
  // Above the surface limit it is lowered to it.
  f->SetFishState(FOP::FISH_STATE_NORMAL);
  f->SetTracePoint(POINT3D(0, 5, -90), 0, 0, 0);
  // The requested height of 5 is above the water. -1.5 is the surface limit of a fish at scale 1.
  EXPECT_FLOAT_EQ(f->GetTracePoint()->y, -1.5f);
}

TEST_F(FishFixture, CoincidentFishArePushedStraightUpBySummedRadii) {
  FOP* a = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -30));
  FOP* b = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -30));
  for (FOP* f : {a, b}) {
    f->ActiveFish();
    f->EnableHitOtherFish(true);
  }
  EXPECT_TRUE(a->SetFishOperatorProcVect(a));  // itself: skipped
  EXPECT_TRUE(a->SetFishOperatorProcVect(b));
  a->CheckHitOtherFish();
  const float r = a->GetHitOtherFishRadius() + b->GetHitOtherFishRadius();
  EXPECT_TRUE(a->m_bHitOtherFish);
  // Two fish on the same spot have no direction between them, and normalising a zero vector would
  // give NaN. Up is used instead, and the fish is moved by the full sum of the radii.
  EXPECT_NEAR(a->GetFishPosition().y, -20.0f + r, 1e-4f);
  EXPECT_NEAR(a->GetFishPosition().x, 0.0f, 1e-5f);
  // The list holds 64 others.
  for (int i = 2; i < 64; ++i) EXPECT_TRUE(a->SetFishOperatorProcVect(b));
  EXPECT_FALSE(a->SetFishOperatorProcVect(b));
}

TEST_F(FishFixture, SteeringReachesATargetAndStops) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  f->ActiveFish();
  f->SetFishState(FOP::FISH_STATE_WATERTANK);  // steering without free swimming's own targets
  f->m_FishDirection = POINT3D(1, 0, 0);
  f->SetTracePoint(POINT3D(-20, -25, -60), 0, 0, 0);
  int frames = 0;
  // The limit ends the loop for a fish that only circles its target, which the check after the
  // loop then reports.
  while (!f->IsTracePointArrival() && frames < 3000) {
    Step();
    ++frames;
  }
  EXPECT_LT(frames, 3000);
  // Outside a fight the arrival range is 2, so a bound of 3 leaves some room for the movement of
  // the last step.
  EXPECT_LT(f->GetToTracePointDistance(), 3.0f);
  // Never faster than the floor allows to stop: the speed never went NaN.
  EXPECT_TRUE(std::isfinite(f->GetFishPosition().x));
}

// ---- collision on the generated lake -----------------------------------------------------------
class FishLakeTest : public FishFixture {
 protected:
  // Puts a fish 5 units in front of the wall at x = 640, heading for it. The first CheckAtari
  // records where the outline stands; a test then moves the fish and calls CheckAtari again, which
  // tests the way from the old place to the new one.
  FOP* AtWall(float z) {
    FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(635, -20, z));
    f->SetTopographies(Lake());
    f->ActiveFish();
    f->m_FishDirection = POINT3D(1, 0, 0);
    f->RotateMatrixLookState();
    f->CheckAtari();  // the outline stands where the fish is
    return f;
  }
};

TEST_F(FishLakeTest, ARockFaceLeavesTheFishOffItGlidingByTheOvershoot) {
  FOP* f = AtWall(640);
  // The move ends 5 units behind the face. The fish is set back to 0.01 in front of it, and the 5
  // units of overshoot become a glide along the wall, taking z from 640 to 645.
  f->SetFishPosition(POINT3D(645, -20, 640));
  f->CheckAtari();
  EXPECT_TRUE(f->m_bHitAtari);
  EXPECT_NEAR(f->GetFishPosition().x, 639.99f, 1e-3f);
  EXPECT_NEAR(f->GetFishPosition().z, 645.0f, 1e-3f);
  EXPECT_NEAR(f->m_Normal.x, -1.0f, 1e-5f);
  // Out in open water nothing is hit.
  f->SetFishPosition(POINT3D(630, -20, 645));
  // The hit flag was set by the call before, so this also shows that each check starts by clearing
  // it.
  f->CheckAtari();
  EXPECT_FALSE(f->m_bHitAtari);
}

TEST_F(FishLakeTest, ACreaseLiftsTheFish) {
  // At z = 696 the head meets one triangle of the pier wall, the belly the
  // other.
  FOP* f = AtWall(696);
  f->SetFishPosition(POINT3D(645, -20, 696));
  f->CheckAtari();
  // Two faces answer at once, so gliding along one would push into the other. The fish goes back
  // to its old x of 635 and is raised by more than 9 units instead.
  EXPECT_NEAR(f->GetFishPosition().x, 635.0f, 1e-3f);
  EXPECT_GT(f->GetFishPosition().y, -20.0f + 9.0f);
}

TEST_F(FishLakeTest, FourFailedPushesKeepThePlace) {
  FOP* f = AtWall(640);
  // A hit whose point came from behind the face: every push stays behind.
  TPOLY poly{};
  // The face looks towards -x, the water side. Both ends of the path, x = 645 and x = 641, are
  // behind it, so a push derived from this path cannot bring the fish out.
  poly.normal = TNORMAL{-1.0f, 0.0f, 0.0f, 0.0f};
  Colobstacle info;
  info.m_Poly = &poly;
  info.m_PrePos = POINT3D(645, -20, 640);
  info.m_PostPos = POINT3D(641, -20, 640);
  info.m_CrossPos = POINT3D(640, -20, 640);
  info.m_aVertexes[0] = POINT3D(640, -250, 560);
  info.m_aVertexes[1] = POINT3D(640, -250, 720);
  info.m_aVertexes[2] = POINT3D(640, 20, 720);
  const POINT3D before = f->GetFishPosition();
  // False means that no free place was found. The position must then be the one from before the
  // call, not that of the last attempt.
  EXPECT_FALSE(f->CheckFishReboundCrossPoint(info, nullptr, false));
  EXPECT_FLOAT_EQ(f->GetFishPosition().x, before.x);
}

TEST_F(FishLakeTest, AWallAheadSendsTheFish50AlongItsNormal) {
  FOP* f = AtWall(640);
  f->SetTracePoint(POINT3D(700, -20, 640), 0, 0, 0);
  // Marks the fish as still on its way. The target at x = 700 lies behind the wall, so the path to
  // it crosses the face at 640.
  f->m_bTracePointArrival = 0;
  EXPECT_TRUE(f->CheckAtariFrontFish());
  // The new target is the point on the wall moved 50 along its normal: 640 - 50 = 590. The normal
  // has no z part, so z stays 640.
  EXPECT_NEAR(f->GetTracePoint()->x, 590.0f, 1e-2f);
  EXPECT_NEAR(f->GetTracePoint()->z, 640.0f, 1e-2f);
}

TEST_F(FishLakeTest, TopographySlotsAndTheSharedSetAreChecked) {
  FOP* f = AtWall(640);
  Topographies* lake = m_sets.back();
  // Slots run from 0 to 9. 10 is the first one outside and is refused by both setters, while 9 is
  // accepted.
  EXPECT_FALSE(f->SetFishTopographies(lake, 10));
  EXPECT_FALSE(f->SetFishTopographiesAreaNo(3, 10));
  EXPECT_TRUE(f->SetFishTopographies(lake, 9));
  // Slots in use and the fish in none of their areas: no topography answers.
  GameWork::Instance()->m_nLake = static_cast<LAKE_KIND>(3);
  // Lake 3 has no areas, so the fish can be in none of them. The lookup must then return null and
  // not fall back on the set in slot 9.
  EXPECT_EQ(f->GetFishCurrentTopography(POINT3D(635, -20, 640), POINT3D(645, -20, 640)), nullptr);
  // Passing null is allowed and empties the slot, so the body no longer refers to the set.
  EXPECT_TRUE(f->SetFishTopographies(nullptr, 9));
  // A body never releases the shared set: after it ends the set still works.
  f->DestroyProcess();
  // Gives the ending of the body a step to take place, so that the lookup below runs on the set
  // after the body is gone.
  Step();
  const POINT3D p0(635, -20, 640), p1(645, -20, 640);
  EXPECT_NE(lake->GetCurrentTopography(&p0, &p1), nullptr);
}

// ---- free swimming -----------------------------------------------------------------------------
TEST_F(FishFixture, ThreeMoveInViewThreeOutAndAFourthWaits) {
  FOP* fish[5];
  for (int i = 0; i < 5; ++i) {
    fish[i] = MakeFish(FK_BLUEGILL, POINT3D(static_cast<float>(i * 8 - 16), -20, -40));
    fish[i]->ActiveFish();
    fish[i]->m_nPointStayTimer = 1000;
  }
  fish[4]->GetFishMotion()->EnableVirtualMotionMode(true);  // out of view
  // Places are handed out in the order of these calls. Fish 0 to 2 take the three in view, fish 3
  // finds none left, and fish 4 still gets one because fish out of view are counted separately.
  for (FOP* f : fish) f->OperateFishTransNormal();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fish[i]->m_nFishNormalTransState, FOP::FISH_NORMAL_STATE_NORMAL) << i;
  EXPECT_EQ(fish[3]->m_nFishNormalTransState, FOP::FISH_NORMAL_STATE_TURN_WAIT);
  EXPECT_EQ(fish[4]->m_nFishNormalTransState, FOP::FISH_NORMAL_STATE_NORMAL);
  EXPECT_FALSE(fish[4]->m_bMoveCameraInFrag);
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 3);
  EXPECT_EQ(FOP::GetMoveCameraOutFishNum(), 1);
  // Asking again while the places are still taken must neither let the fish go nor raise the
  // count.
  fish[3]->OperateFishTransNormal();
  EXPECT_EQ(fish[3]->m_nFishNormalTransState, FOP::FISH_NORMAL_STATE_TURN_WAIT);
  // A place given back lets the waiting fish go; counts never go below 0.
  fish[0]->FreezeFish();
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 2);
  // Freezing the same fish twice must give its place back only once, otherwise the count would
  // fall to 1 and too many fish could move.
  fish[0]->FreezeFish();
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 2);
  fish[3]->OperateFishTransNormal();
  EXPECT_EQ(fish[3]->m_nFishNormalTransState, FOP::FISH_NORMAL_STATE_NORMAL);
}

TEST_F(FishFixture, AFishOutsideItsHomeBoxHeadsBack) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(100, -20, -40));
  f->ActiveFish();
  // The home box reaches 30 units sideways from x = 0. A fish at x = 100 is outside and gets a
  // target nearer home; at x = 10 it is inside and the call reports that nothing was needed.
  f->SetFishNormalTraceBasePointRange(POINT3D(0, -20, -40), 30.0f, 10.0f);
  EXPECT_TRUE(f->FishNormalTraceToBasePoint());
  EXPECT_LT(f->GetTracePoint()->x, 100.0f);
  f->SetFishPosition(POINT3D(10, -20, -40));
  EXPECT_FALSE(f->FishNormalTraceToBasePoint());
}

// ---- fight --------------------------------------------------------------------------------------
TEST_F(FishFixture, FightRequestsDependOnDepth) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40), 900.0f);  // scale 1.5
  f->ActiveFish();
  f->SetFishState(FOP::FISH_STATE_FIGHTING);
  const float sc = f->GetScale();
  const struct {
    float depth;
    bool gills;
  } gills[] = {{8.5f, false}, {9.5f, true}};
  // The depth needed for a gills wash grows with the fish. At scale 1.5, a depth of 8.5 means y =
  // -12.75 and is too shallow, while 9.5 means -14.25 and is enough.
  for (const auto& g : gills) {
    f->ResetActionFlag();
    f->SetFishPosition(POINT3D(0, -g.depth * sc, -40));
    EXPECT_EQ(f->SetFishGillsWash(), g.gills) << g.depth;
  }
  // Relies on the last case of the loop, whose accepted gills wash is still waiting. Reordering
  // the cases would break this check.
  EXPECT_FALSE(f->SetFishFightingAction()) << "refused while a gills wash waits";
  EXPECT_TRUE(f->IsFishGillsWashStartWait());
  f->ResetActionFlag();
  // Here the depths are plain units, not multiplied by the scale: 3.9 is too shallow and 4.1 is
  // enough. The zero-frame request is made at the good depth, so that only its length can be the
  // reason for the refusal.
  f->SetFishPosition(POINT3D(0, -3.9f, -40));
  EXPECT_FALSE(f->SetFishSideSwim(30));
  f->SetFishPosition(POINT3D(0, -4.1f, -40));
  EXPECT_FALSE(f->SetFishSideSwim(0)) << "a side swim of no frames";
  EXPECT_TRUE(f->SetFishSideSwim(1));
  f->ResetActionFlag();
  f->SetFishStamina(0.5f);
  EXPECT_TRUE(f->SetFishFightingAction());
  EXPECT_EQ(f->GetFishMotion()->GetFishMotionKindState(), FMK_SEVERELY_SWIM);
  // Not fighting: every query is false.
  f->SetFishState(FOP::FISH_STATE_NORMAL);
  // The fighting action was never ended. Leaving the fighting state is enough to make the query
  // false.
  EXPECT_FALSE(f->IsFishFightingAction());
  // ToMoveFish keeps the distance to the trace point.
  const float d = f->GetToTracePointDistance();
  // The target has to move together with the fish. If only the fish moved, by (3, 4, 5), the
  // distance would change and the steering would pull it back.
  f->ToMoveFish(POINT3D(3, 4, 5));
  EXPECT_NEAR(f->GetToTracePointDistance(), d, 1e-4f);
}

TEST_F(FishFixture, LiveWellFishAnimateButSkipTheWaterSurfaceStages) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, 5, -40));  // above the water
  f->SetFishState(FOP::FISH_STATE_LIVEWELL);
  // SetFish picks the mesh by the current state, so the live well state has to be set first to get
  // the live well mesh.
  ASSERT_TRUE(f->SetFish(FK_NORTHAN_LARGEMOUTH_DAVI, 0));
  EXPECT_EQ(static_cast<Mesh*>(f->GetFishMeshFrame()->m_lpMesh),
            static_cast<Mesh*>(f->GetFishModelCreator()->GetLiveWellMesh()));
  f->SetLiveWellSetting();
  const float frame = f->GetFishMotion()->GetMotionFrameCtr();
  // At y = 5 the fish is above the water the whole time, which is where the surface stages would
  // act on it if they ran for this state.
  Step(3);
  EXPECT_NE(f->GetFishMotion()->GetMotionFrameCtr(), frame);
  // The mesh swap at the surface did not run.
  EXPECT_EQ(static_cast<Mesh*>(f->GetFishMeshFrame()->m_lpMesh),
            static_cast<Mesh*>(f->GetFishModelCreator()->GetLiveWellMesh()));
  EXPECT_EQ(f->GetFishState(), FOP::FISH_STATE_LIVEWELL);
}

}  // namespace

namespace {

// ---- bad fish chunks ------------------------------------------------------------------------------
// Each broken file, shared the way the in-game scenes share it: the body
// refuses the species and names the label at fault; nothing crashes.
TEST_F(FishFixture, BrokenChunksAreRefusedNamingTheLabel) {
  FishCreator::Destroy(m_creator);
  // The creator made by the fixture must go first, because only one may live at a time. Clearing
  // the pointer keeps anything from reaching the destroyed object through it.
  m_creator = nullptr;
  for (const tools::BrokenFishChunk& b : tools::BrokenFishChunks()) {
    // Both shared objects are emptied for each file, so that labels and bytes of the file before
    // cannot answer in place of the broken ones.
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    uint8_t* area = UnionResource::Instance()->ReserveResource(static_cast<int>(b.file.size()));
    ASSERT_NE(area, nullptr) << b.name;
    std::memcpy(area, b.file.data(), b.file.size());
    ASSERT_TRUE(UnionChunkLoad::Instance()->SetChunkLoadInfo(
        UnionChunkLoad::UCK_COMMON, static_cast<int>(fishdata::kFishChunkLabelNum), fishdata::ChunkLabels()));
    // The capture covers creation, SetFish and three steps, because the message may come from any
    // of them. It has to be fetched before the next round, as gtest allows only one stderr capture
    // at a time.
    testing::internal::CaptureStderr();
    FishCreator* creator = FishCreator::Create(nullptr, CFF_NORTHAN_LARGEMOUTH_DAVI, static_cast<CREATE_FISH_FLAG>(0),
                                               static_cast<CREATE_FISH_FLAG>(0));
    FOP* f = FOP::CreateFishOperatorProc(nullptr, m_camera, FK_NORTHAN_LARGEMOUTH_DAVI, nullptr);
    const bool set = f->SetFish(FK_NORTHAN_LARGEMOUTH_DAVI, 0);
    // The body has no models at this point. It is activated and stepped all the same, to show that
    // it runs without them.
    f->ActiveFish();
    Step(3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(set) << b.name;
    EXPECT_EQ(f->GetFishModelCreator(), nullptr) << b.name;
    EXPECT_NE(err.find(fishdata::LabelName(b.label)), std::string::npos) << b.name << ": " << err;
    // The body is ended and given a step before its creator is destroyed, so that it cannot use
    // models that are already gone.
    f->DestroyProcess();
    Step();
    FishCreator::Destroy(creator);
  }
  // The last broken file is still in the shared area after the loop. Emptying both objects keeps
  // later tests from reading it.
  UnionResource::Instance()->Reset();
  UnionChunkLoad::Instance()->Reset();
}

}  // namespace
