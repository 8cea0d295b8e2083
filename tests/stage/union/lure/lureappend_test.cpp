// The appended parts' models and motions: which labels each lure and rig
// builds its parts from, the lure files carrying every part's mesh,
// images, skeleton and motions, the colour switch, the part motions'
// blend and the refusals that keep a part's motion when the data is wrong.
#include <gtest/gtest.h>

#include <string>

#include "lureparts_fixture.h"
#include "stage/union/classes/lurechunklabel.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/motionex.h"
#include "system/texture.h"

namespace {

using namespace lureparts_test;
using C = LureAppendModelCreator;

TEST(LureAppendTablesTest, EachLureAndRigBuildsItsPartsFromItsRows) {
  // Model labels by part number (0: empty), and the shape of part 0.
  const struct {
    LURE_KIND kind;
    RIG_KIND rig;
    uint32_t model[4];
    C::PART_SHAPE shape0;
  } cases[] = {
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, {8, 11, 0, 0}, C::PS_TREBLE_HOOK},         // treble, dressed tail
      {LK_DOUBLE_SWISHER_A, RK_UNWEIGHTED_RIG, {12, 7, 8, 0}, C::PS_TREBLE_HOOK},  // hook, two propellers
      {LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG, {12, 0, 0, 0}, C::PS_TREBLE_HOOK}, // no lip
      {static_cast<LURE_KIND>(12), RK_UNWEIGHTED_RIG, {19, 9, 0, 0}, C::PS_TREBLE_HOOK},  // large minnow's lip
      {LK_VIBRATION_N, RK_UNWEIGHTED_RIG, {14, 25, 0, 0}, C::PS_TREBLE_HOOK},       // split ring, no lip
      {static_cast<LURE_KIND>(24), RK_UNWEIGHTED_RIG, {11, 0, 0, 0}, C::PS_TREBLE_HOOK},  // shallow crank
      {static_cast<LURE_KIND>(28), RK_UNWEIGHTED_RIG, {16, 7, 0, 0}, C::PS_TREBLE_HOOK},  // deep crank's lip
      {LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG, {14, 0, 0, 0}, C::PS_BUZZ_PROPELLER},
      {LK_SPINNER_BAIT_A, RK_UNWEIGHTED_RIG, {14, 15, 16, 17}, C::PS_SPINNER_BLADE},
      {LK_JIGGING_BAIT_N, RK_UNWEIGHTED_RIG, {11, 0, 0, 0}, C::PS_TREBLE_HOOK},
      {static_cast<LURE_KIND>(36), RK_UNWEIGHTED_RIG, {0, 0, 0, 0}, C::PS_NONE},  // rubber jig
      {LK_TUBE_N, RK_CAROLINA_RIG, {10, 13, 14, 15}, C::PS_SOFT_HOOK},  // rows 19, 9, 9, 4
      {LK_GRUB_A, RK_CAROLINA_RIG, {10, 13, 14, 15}, C::PS_SOFT_HOOK},
      {LK_CRAW_N, RK_TEXAS_RIG, {11, 14, 15, 0}, C::PS_SOFT_HOOK},
      {static_cast<LURE_KIND>(38), RK_DROP_SHOT_RIG, {12, 15, 16, 0}, C::PS_SOFT_HOOK},  // second half of swivels
      {LK_GRUB_N, RK_SPRIT_SHOT_RIG, {10, 13, 0, 0}, C::PS_SOFT_HOOK},
      {LK_TUBE_A, RK_JIGHEAD_RIG, {11, 0, 0, 0}, C::PS_SOFT_HOOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " rig " + std::to_string(c.rig));
    const C::PART_RECORD* r[4];
    C::PART_SHAPE s[4];
    ASSERT_TRUE(C::GetPartRecords(c.kind, c.rig, r, s));
    for (int n = 0; n < 4; ++n) EXPECT_EQ(r[n] != nullptr ? r[n]->m_label[8] : 0u, c.model[n]) << n;
    EXPECT_EQ(s[0], c.shape0);
  }
  const C::PART_RECORD* r[4];
  C::PART_SHAPE s[4];
  // The popper's tail sets its dressing's status; the drop shot's sinker is
  // its own shape.
  ASSERT_TRUE(C::GetPartRecords(LK_POPPER_N, RK_UNWEIGHTED_RIG, r, s));
  EXPECT_EQ(r[1]->m_ushMaterialStatus, 0x16);
  EXPECT_EQ(r[0]->m_ushMaterialStatus, 0x06);
  ASSERT_TRUE(C::GetPartRecords(LK_TUBE_N, RK_DROP_SHOT_RIG, r, s));
  EXPECT_EQ(s[1], C::PS_DROP_SHOT_SINKER);
  EXPECT_EQ(s[2], C::PS_SWIVEL);
  EXPECT_FALSE(C::GetPartRecords(static_cast<LURE_KIND>(48), RK_UNWEIGHTED_RIG, r, s));
  EXPECT_FALSE(C::GetPartRecords(LK_POPPER_N, static_cast<RIG_KIND>(6), r, s));
}

TEST(LureAppendTablesTest, MotionRowsAndTheirRefusals) {
  const struct {
    LURE_APPEND_KIND part;
    LURE_KIND kind;
    LURE_APPEND_MOTION_KIND motion;
    uint32_t label;
    float rate;
    uint32_t frames;
    uint32_t joint;
  } cases[] = {
      {LURE_APPEND_KIND_FRONT_HOOK, LK_POPPER_N, LHMK_NORMAL, 16, 1.0f, 10, 14},
      {LURE_APPEND_KIND_BACK_HOOK, LK_POPPER_A, LHMK_FALLING, 15, 1.0f, 10, 14},
      {LURE_APPEND_KIND_POPPER_TAIL, LK_POPPER_LARGE_N, LHMK_NORMAL, 18, 1.0f, 10, 16},
      {LURE_APPEND_KIND_FRONT_HOOK, LK_JIGGING_BAIT_A, LHMK_ZURUBIKI, 19, 1.0f, 10, 14},
      {LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER, LK_BUZZ_BAIT_N, LHMK_LANDING, 19, 1.0f / 6.0f, 61, 15},
      {LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER, LK_BUZZ_BAIT_N, LHMK_BOTTOM_CONTACT, 0, 1.0f, 1, 15},
      {LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1, LK_SPINNER_BAIT_N, LHMK_FALLING, 21, 1.0f / 3.0f, 61, 18},
      {LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2, LK_SPINNER_BAIT_N, LHMK_ZURUBIKI, 35, 0.5f, 61, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.part) + "/" + std::to_string(c.motion));
    const LURE_APPEND_MOTION_TBL* e = LureAppendMotion::GetMotionEntry(c.part, c.kind, c.motion);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_mdata_label, c.label);
    EXPECT_FLOAT_EQ(e->m_fRate, c.rate);
    EXPECT_EQ(e->m_nFrameNum, c.frames);
    EXPECT_EQ(LureAppendMotion::GetJointInfoLabel(c.part, c.kind), c.joint);
  }
  // No row: a soft bait's hook, a minnow's tail; no kind past the ten.
  EXPECT_EQ(LureAppendMotion::GetMotionEntry(LURE_APPEND_KIND_FRONT_HOOK, LK_GRUB_N, LHMK_NORMAL), nullptr);
  EXPECT_EQ(LureAppendMotion::GetMotionEntry(LURE_APPEND_KIND_POPPER_TAIL, LK_FLOATING_MINNOW_N, LHMK_NORMAL), nullptr);
  EXPECT_EQ(LureAppendMotion::GetMotionEntry(LURE_APPEND_KIND_FRONT_HOOK, LK_POPPER_N, LHMK_MAX_NUM), nullptr);
  EXPECT_EQ(LureAppendMotion::GetJointInfoLabel(LURE_APPEND_KIND_NUM, LK_POPPER_N), 0u);
}

TEST(LureAppendTablesTest, LabelListsCarryEveryPartBlockOfItsKind) {
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    SCOPED_TRACE(m);
    const CHUNKLABEL* l = lurechunk::LureChunkLabelList(m);
    const unsigned int num = lurechunk::LureChunkLabelNum(m);
    const C::PART_RECORD* r[4];
    C::PART_SHAPE s[4];
    ASSERT_TRUE(C::GetPartRecords(LureOf(m), RigOf(m), r, s));
    for (int n = 0; n < 4; ++n) {
      if (r[n] == nullptr) continue;
      for (int k = 0; k < 9; ++k) ASSERT_LT(r[n]->m_label[k], num) << n << "/" << k;
      // The part's mesh: so typed, except model 0's "POP005", which its
      // list documents as a motion.
      EXPECT_EQ(lurechunk::LurePartLabelRole(m, r[n]->m_label[8], nullptr), lurechunk::PartLabelRole::kMesh);
      EXPECT_EQ(l[r[n]->m_label[8]].m_nType, m == 0 && r[n]->m_label[8] == 8 ? CT_MOTION : CT_MESH);
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(std::string(l[r[n]->m_label[k]].m_lpszLabelName).substr(0, 3), k % 2 == 0 ? "TEX" : "PAL") << k;
      }
    }
    for (unsigned int p = 0; p < LURE_APPEND_KIND_NUM; ++p) {
      const auto part = static_cast<LURE_APPEND_KIND>(p);
      if (!LureAppendMotion::HasMovingPart(part, LureOf(m))) continue;
      const uint32_t joint = LureAppendMotion::GetJointInfoLabel(part, LureOf(m));
      ASSERT_LT(joint, num);
      EXPECT_EQ(l[joint].m_nType, CT_JOINTINFO);
      EXPECT_EQ(lurechunk::LurePartLabelRole(m, joint, nullptr), lurechunk::PartLabelRole::kJointInfo);
      for (unsigned int k = 0; k < LHMK_MAX_NUM; ++k) {
        const auto* e = LureAppendMotion::GetMotionEntry(part, LureOf(m), static_cast<LURE_APPEND_MOTION_KIND>(k));
        if (e != nullptr && e->m_mdata_label != 0) {
          ASSERT_LT(e->m_mdata_label, num);
          EXPECT_EQ(l[e->m_mdata_label].m_nType, CT_MOTION) << k;
        }
      }
    }
  }
}

class LureAppendFilesTest : public LurePartsFixture {};

TEST_F(LureAppendFilesTest, EveryFileBuildsItsPartsAndTheirMotionsPlay) {
  InsertLureFiles();
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    SCOPED_TRACE(m);
    ChunkLoad* load = Load(m);
    const C::PART_RECORD* r[4];
    C::PART_SHAPE s[4];
    C::GetPartRecords(LureOf(m), RigOf(m), r, s);
    C* c = C::Create(load, LureOf(m), RigOf(m));
    ASSERT_NE(c, nullptr);
    for (unsigned int n = 0; n < 4; ++n) {
      ASSERT_EQ(c->GetLureAppendMesh(n) != nullptr, r[n] != nullptr) << n;
      if (r[n] == nullptr) continue;
      EXPECT_TRUE(c->GetLureAppendMesh(n)->IsDrawable());
      EXPECT_TRUE(c->GetSelectLureLureAppendMesh(n)->IsDrawable());
      EXPECT_EQ(c->GetLureAppendMesh(n)->GetMaterial()->m_nStatus & 0x1F, r[n]->m_ushMaterialStatus);
      EXPECT_EQ(c->GetLureAppendMesh(n)->GetMaterial()->m_color.a, 0x80);
    }
    EXPECT_EQ(c->GetLureAppendMesh(4), nullptr);
    EXPECT_EQ(c->GetSelectLureLureAppendMesh(0xFFFFFFFFu), nullptr);
    // Every part that moves attaches and plays each of its motions.
    for (unsigned int p = 0; p < LURE_APPEND_KIND_NUM; ++p) {
      const auto part = static_cast<LURE_APPEND_KIND>(p);
      if (!LureAppendMotion::HasMovingPart(part, LureOf(m))) continue;
      MeshFrame* f = Frame();
      LureAppendMotion* motion = LureAppendMotion::Create(load, LureOf(m), RigOf(m), part);
      ASSERT_TRUE(motion->AttachLureAppendMotion(f)) << p;
      for (unsigned int k = 0; k < LHMK_MAX_NUM; ++k) {
        for (int i = 0; i < 8; ++i) motion->ControlLureAppendMotion(static_cast<LURE_APPEND_MOTION_KIND>(k), part, 1.0f);
      }
      EXPECT_EQ(motion->GetMotionEx(), f->GetMotion());
      LureAppendMotion::Destroy(motion);
      MeshFrame::Destroy(f);
    }
    C::Destroy(c);
  }
}

TEST_F(LureAppendFilesTest, AnAKindShowsTheAlternativeColourAndChangeColorReturns) {
  InsertLureFiles();
  ChunkLoad* load = Load(16);
  C* c = C::Create(load, LK_SPINNER_BAIT_A, RK_UNWEIGHTED_RIG);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->IsNaturalColor());
  // The blades take the body's second pair (3/4) in the alternative colour.
  Texture* t = c->GetLureAppendTexture(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTextureImage(0)->GetHeader(), load->GetTextureImageHeader(3));
  c->ChangeColor();
  EXPECT_TRUE(c->IsNaturalColor());
  EXPECT_EQ(t->GetTextureImage(0)->GetHeader(), load->GetTextureImageHeader(1));
  c->ChangeColor(false, true);  // alternative special: the second pair again
  EXPECT_EQ(t->GetPaletteImage(0)->GetHeader(), load->GetPaletteImageHeader(4));
  C::Destroy(c);
  C* n = C::Create(load, LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG);
  EXPECT_TRUE(n->IsNaturalColor());
  C::Destroy(n);
}

TEST_F(LureAppendFilesTest, ABrokenPartIsLeftOutAndTheOthersStand) {
  // The popper's hook mesh (label 8) replaced by a palette, its tail's
  // texture cut short: both parts are left out; the spinner bait's blade 2
  // mesh missing leaves blades 1, 3, 4.
  tools::Bytes cut = tools::LureChunkBlock(0, 12);
  cut.resize(cut.size() / 2);
  tools::Bytes popper = tools::LureChunkFileWithBlock(0, 8, tools::LureChunkBlock(0, 10));
  InsertDiscWithArchive({{"HOOKPAL.CHK", popper},
                         {"TAILCUT.CHK", tools::LureChunkFileWithBlock(0, 12, cut)},
                         {"NOBLADE.CHK", tools::LureChunkFileWithBlock(16, 15, tools::LureChunkBlock(16, 2))}});
  C* hook = C::Create(Load(0, "HOOKPAL.CHK"), LK_POPPER_N, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(hook->GetLureAppendMesh(0), nullptr);
  EXPECT_NE(hook->GetLureAppendMesh(1), nullptr);
  C::Destroy(hook);
  C* tail = C::Create(Load(0, "TAILCUT.CHK"), LK_POPPER_N, RK_UNWEIGHTED_RIG);
  EXPECT_NE(tail->GetLureAppendMesh(0), nullptr);
  EXPECT_EQ(tail->GetLureAppendMesh(1), nullptr);
  EXPECT_EQ(tail->GetLureAppendTexture(1), nullptr);
  tail->ChangeColor();  // skips the empty part
  C::Destroy(tail);
  C* blades = C::Create(Load(16, "NOBLADE.CHK"), LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG);
  EXPECT_NE(blades->GetLureAppendMesh(0), nullptr);
  EXPECT_EQ(blades->GetLureAppendMesh(1), nullptr);
  EXPECT_NE(blades->GetLureAppendMesh(2), nullptr);
  C::Destroy(blades);
  // Without a loader the labels address the shared blocks, empty here.
  C* bare = C::Create(nullptr, LK_POPPER_N, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(bare->GetLureAppendMesh(0), nullptr);
  EXPECT_FALSE(bare->CreateAppendModel(9, 10, 9, 10, 9, 10, 9, 10, 8, 6, 4));
  C::Destroy(bare);
}

TEST_F(LureAppendFilesTest, APartBlendsOverTenFramesThenPlaysTheNewKind) {
  InsertLureFiles();
  ChunkLoad* load = Load(0);
  MeshFrame* f = Frame();
  LureAppendMotion* hook = LureAppendMotion::Create(load, LK_POPPER_N, RK_UNWEIGHTED_RIG, LURE_APPEND_KIND_FRONT_HOOK);
  ASSERT_TRUE(hook->AttachLureAppendMotion(f));
  EXPECT_EQ(hook->GetLureAppendMotionKind(), LHMK_NORMAL);
  // The kind already loaded: no blend, and the rate follows the speed.
  hook->ControlLureAppendMotion(LHMK_NORMAL, LURE_APPEND_KIND_FRONT_HOOK, 0.5f);
  EXPECT_FALSE(hook->IsMotionBlend());
  EXPECT_FLOAT_EQ(hook->GetMotionEx()->m_fFrameRate, 0.5f);
  // Falling: six blended calls, weights 0.8 down to −0.2; requests of other
  // kinds are ignored meanwhile; the seventh call ends the blend.
  const float weights[6] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, -0.2f};
  for (int i = 0; i < 6; ++i) {
    hook->ControlLureAppendMotion(i == 0 ? LHMK_FALLING : LHMK_LANDING, LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
    EXPECT_TRUE(hook->IsMotionBlend()) << i;
    EXPECT_FLOAT_EQ(hook->GetLastBlendWeight(), weights[i]) << i;
    EXPECT_EQ(hook->GetLureAppendMotionKind(), LHMK_FALLING);
  }
  hook->ControlLureAppendMotion(LHMK_FALLING, LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
  EXPECT_FALSE(hook->IsMotionBlend());
  EXPECT_EQ(hook->GetMotionEx()->GetMotionData(), load->GetMotionData(15));
  // Pick-up to normal is immediate.
  hook->ControlLureAppendMotion(LHMK_PICK_UP, LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
  for (int i = 0; i < 7; ++i) hook->ControlLureAppendMotion(LHMK_PICK_UP, LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
  EXPECT_EQ(hook->GetLureAppendMotionKind(), LHMK_PICK_UP);
  hook->ControlLureAppendMotion(LHMK_NORMAL, LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
  EXPECT_FALSE(hook->IsMotionBlend());
  EXPECT_EQ(hook->GetLureAppendMotionKind(), LHMK_NORMAL);
  EXPECT_EQ(hook->GetMotionEx()->GetMotionData(), load->GetMotionData(16));
  // Out-of-range kinds change nothing.
  hook->ControlLureAppendMotion(static_cast<LURE_APPEND_MOTION_KIND>(10), LURE_APPEND_KIND_FRONT_HOOK, 1.0f);
  EXPECT_EQ(hook->GetLureAppendMotionState(), LHMK_NORMAL);
  EXPECT_FALSE(hook->ChangeMotion(static_cast<LURE_APPEND_MOTION_KIND>(200), false, false, 0.0f, false));
  LureAppendMotion::Destroy(hook);
}

TEST_F(LureAppendFilesTest, AContactKindWithoutMotionKeepsTheBladeSpinning) {
  InsertLureFiles();
  ChunkLoad* load = Load(16);
  MeshFrame* f = Frame();
  LureAppendMotion* blade =
      LureAppendMotion::Create(load, LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG, LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1);
  ASSERT_TRUE(blade->AttachLureAppendMotion(f));
  // Bottom contact's entry is label 0, the body mesh: refused every frame,
  // the normal spin goes on, no blend starts.
  for (int i = 0; i < 5; ++i) blade->ControlLureAppendMotion(LHMK_BOTTOM_CONTACT, LURE_APPEND_KIND_NUM, 1.0f);
  EXPECT_EQ(blade->GetLureAppendMotionKind(), LHMK_NORMAL);
  EXPECT_FALSE(blade->IsMotionBlend());
  EXPECT_EQ(blade->GetMotionEx()->GetMotionData(), load->GetMotionData(20));
  EXPECT_GT(blade->GetMotionEx()->GetFrameCtr(), 0.0f);
  // A part whose lure has no row, or no frame, gets no motion and is left
  // alone by the drive.
  LureAppendMotion* none = LureAppendMotion::Create(load, LK_GRUB_N, RK_TEXAS_RIG, LURE_APPEND_KIND_FRONT_HOOK);
  EXPECT_FALSE(none->AttachLureAppendMotion(Frame()));
  EXPECT_FALSE(none->AttachLureAppendMotion(nullptr));
  EXPECT_TRUE(none->ControlLureAppendMotion(LHMK_FALLING, LURE_APPEND_KIND_FRONT_HOOK, 1.0f));
  EXPECT_EQ(none->GetMotionEx(), nullptr);
  EXPECT_FALSE(none->PlayMotion(false, false));
  LureAppendMotion::Destroy(none);
  // A second attach replaces the first motion on its frame.
  MeshFrame* g = Frame();
  ASSERT_TRUE(blade->AttachLureAppendMotion(g));
  EXPECT_EQ(f->GetMotion(), nullptr);
  EXPECT_EQ(g->GetMotion(), blade->GetMotionEx());
  LureAppendMotion::Destroy(blade);
}

}  // namespace
