// The effect manager: pool reuse, play time by rate, instances under a
// parent frame, the play colour, every kind built from the sample disc's
// shared common chunk, the compiled scenes, and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "stage/union/process/effect/effect_fixture.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/effect/effectmanagerscenes.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframescenescontrollerproc.h"
#include "system/orientationmeshframe.h"

namespace {

using EM = EffectManagerProc;

class EffectManagerTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    LoadCommonChunk();
  }
  static int Play(EM* m, float rate, const COLOR& c = COLOR(128, 128, 128, 128)) {
    return m->PlayEffect(rate, POINT3D(1, 0, 2, 1), FANGLE(0, 0, 0), POINT3D(1, 1, 1, 1), c);
  }
  // Walks until instance i is free again; the walks taken.
  static int WalksUntilFree(EM* m, int i) {
    for (int n = 1; n < 1000; ++n) {
      Walk();
      if (m->GetEndAnimeMFSCPID() == i) return n;
    }
    return -1;
  }
};

TEST_F(EffectManagerTest, ThePoolHandsOutTheFirstFreeInstanceAndDropsWhenFull) {
  EM* m = EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_RIPPLE_SMALL, 3, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Play(m, 1.0f), 0);
  EXPECT_EQ(Play(m, 4.0f), 1);
  EXPECT_EQ(Play(m, 1.0f), 2);
  EXPECT_EQ(Play(m, 1.0f), -1) << "every instance busy";
  EXPECT_EQ(m->GetPlayCount(), 4u);
  EXPECT_EQ(m->GetLastPlay().index, -1);
  EXPECT_EQ(m->GetLastPlay().kind, EM::EF_RIPPLE_SMALL);
  EXPECT_FLOAT_EQ(m->GetLastPlay().position.z, 2.0f);
  // The quick one ends first; the others play on.
  const int walks = WalksUntilFree(m, 1);
  EXPECT_GT(walks, 0);
  EXPECT_LE(walks, 4);
  EXPECT_EQ(Play(m, 1.0f), 1);
  EXPECT_EQ(m->GetLastPlay().index, 1);
}

TEST_F(EffectManagerTest, ASmallRingPlaysItsSevenFramesInAboutSevenUpdates) {
  EM* m = EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_RIPPLE_SMALL, 1, nullptr);
  Walk();  // the first walk after creation
  ASSERT_EQ(Play(m, 1.0f), 0);
  EXPECT_EQ(m->GetMFSCP(0)->m_bDispEnable, 1);
  // Counted in walks until the pool hands the instance out again: the
  // scene passes its last frame, hides, and is free at the next look.
  EXPECT_EQ(WalksUntilFree(m, 0), 8);
  ASSERT_EQ(Play(m, 0.5f), 0);
  EXPECT_EQ(WalksUntilFree(m, 0), 14);
}

TEST_F(EffectManagerTest, AParentFrameCarriesEveryInstanceAndColoursTint) {
  MeshFrame* parent = MeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  EM* m = EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_RIPPLE_LARGE_DOUBLE, 2, parent);
  for (unsigned int i = 0; i < 2; ++i) {
    const MeshFrameScenesControllerProc* c = m->GetMFSCP(i);
    ASSERT_EQ(c->m_pMeshFrameVector.size(), 2u);
    for (unsigned int k = 0; k < 2; ++k) EXPECT_EQ(c->m_pMeshFrameVector[k]->GetParent(), parent) << i << " " << k;
  }
  EXPECT_EQ(m->GetParentMeshFrame(0), m->GetMFSCP(0)->GetParentMeshFrame());
  ASSERT_EQ(Play(m, 1.0f, COLOR(255, 0, 0, 0)), 0);
  const Material* mat = m->GetMFSCP(0)->m_pMeshFrameVector[1]->m_lpMesh->GetMaterial();
  EXPECT_EQ((std::vector<int>{mat->m_color.r, mat->m_color.g, mat->m_color.b}), (std::vector<int>{255, 0, 0}));
  EXPECT_NE(mat->m_color.a, 0) << "the colour's alpha is not used";
  EXPECT_EQ(mat->m_nZMode, ZMODE_KEEP);
  EXPECT_EQ(mat->m_nStatus & 0xF, Material::kStatusZTest | Material::kStatusSourceAlpha);
}

TEST_F(EffectManagerTest, EveryKindBuildsItsModelsFromTheCommonChunk) {
  for (int k = 0; k < EM::EF_MAX; ++k) {
    const auto kind = static_cast<EM::EFFECT_KIND>(k);
    const EM::EffectData* row = EM::GetEffectData(kind);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->scene.ppIRtsm, nullptr) << k;
    int models = 0;
    for (const EM::EffectModel* e = row->apEffectModel; e->unModelKind != EM::kModelEnd; ++e) ++models;
    EM* m = EM::CreateEffectManagerProc(nullptr, m_camera, kind, 2, nullptr);
    EXPECT_EQ(m->GetBuiltModels(), 2 * models) << k;
    EXPECT_EQ(m->GetMissingModels(), 0) << k;
    EXPECT_EQ(Play(m, 1.0f), 0);
    Walk(2);
    m->DestroyProcess();
    Walk();
  }
  // The four compiled scenes have their lengths and parts.
  struct Scene {
    const char* name;
    unsigned int parts, frames;
  };
  const Scene scenes[] = {{"large1", 1, 25}, {"large2", 2, 29}, {"hamon", 1, 10}, {"smoke", 2, 25}};
  for (const Scene& s : scenes) {
    const EffectScene* e = FindWaterEffectScene(s.name);
    ASSERT_NE(e, nullptr) << s.name;
    EXPECT_EQ(e->parts, s.parts);
    EXPECT_EQ(e->frames, s.frames);
    for (unsigned int p = 0; p < e->parts; ++p)
      for (unsigned int f = 0; f < e->frames; ++f) EXPECT_LT(e->index[p][f].idx_mat, e->poolSize);
  }
  EXPECT_EQ(EM::GetEffectData(EM::EF_MAX), nullptr);
}

TEST_F(EffectManagerTest, RefusalsAndMissingSharedEntries) {
  EXPECT_EQ(EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_MAX, 1, nullptr), nullptr);
  EXPECT_EQ(EM::CreateEffectManagerProc(nullptr, m_camera, static_cast<EM::EFFECT_KIND>(200), 1, nullptr), nullptr);
  EXPECT_EQ(EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_SMOKE, -1, nullptr), nullptr);
  EM* m = EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_SMOKE, 2, nullptr);
  EXPECT_EQ(m->GetMFSCP(2), nullptr) << "outside the pool";
  EXPECT_EQ(m->GetMFSCP(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(m->GetParentMeshFrame(7), nullptr);
  EXPECT_NE(m->GetMFSCP(1), nullptr);
  // Without the shared chunk every model is left out; the pool still plays.
  UnionChunkLoad::Instance()->Reset();
  EM* bare = EM::CreateEffectManagerProc(nullptr, m_camera, EM::EF_SPLASH_LURE, 1, nullptr);
  EXPECT_EQ(bare->GetBuiltModels(), 0);
  EXPECT_EQ(bare->GetMissingModels(), 6);
  EXPECT_EQ(Play(bare, 1.0f), 0);
  Walk(40);
  EXPECT_EQ(bare->GetEndAnimeMFSCPID(), 0);
}

}  // namespace
