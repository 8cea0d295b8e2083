// The 2D key-frame scene players: which frame each step shows (loop, end,
// reverse, half rate, fast rates, one-frame scenes), the value rules of both
// record forms, the 512-mode factor, the locale factor applied once, the
// track flags, the bound-object player and tables the players refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "stage/union/process/scenesf2proc.h"
#include "stage/union/process/scenesfproc.h"
#include "stage/union/ui2d_testutil.h"
#include "system/graphsetting.h"
#include "system/multisurfaceframe.h"

namespace {

using sprite2d::Stage2D;
using ui2d::ProcessRoot;

// A compact scene of n frames whose translation x at key f is f (so the
// shown key reads off the sprite's x), alpha 128, scale 1.
struct CountingScene {
  explicit CountingScene(int n, int tracks = 1) : frames(n) {
    for (int f = 0; f < n; ++f) pool.push_back({static_cast<int16_t>(f), 0});
    pool.push_back({0, 128});    // rotation and alpha
    pool.push_back({256, 256});  // scale
    for (int t = 0; t < tracks; ++t) {
      keys.emplace_back();
      for (int f = 0; f < n; ++f) {
        keys.back().push_back({static_cast<uint16_t>(n), static_cast<uint16_t>(f),
                               static_cast<uint16_t>(n + 1)});
      }
    }
    for (auto& k : keys) table.push_back(k.data());
  }
  SceneS2 scene() const {
    return {table.data(), static_cast<int>(table.size()), pool.data(),
            static_cast<int>(pool.size()), frames};
  }
  int frames;
  std::vector<SHORT2> pool;
  std::vector<std::vector<I_RTS>> keys;
  std::vector<const I_RTS*> table;
};

class ScenePlayers : public ::testing::Test {
 protected:
  void TearDown() override { SysLocale::Instance()->SetLocaleType(LCT_JPN); }
  Stage2D stage;
  ProcessRoot root;
  SurfaceFrame* sf = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                          SurfaceFrame::PP_TAIL);
  std::vector<int> Shown(SceneSFS2Proc* p, int steps) {
    std::vector<int> out;
    for (int i = 0; i < steps; ++i) {
      p->Entry();
      out.push_back(static_cast<int>(sf->t.x));
    }
    return out;
  }
};

TEST_F(ScenePlayers, LoopEndReverseAndRates) {
  CountingScene s(35);
  SceneSFS2Proc* p = SceneSFS2Proc::Create(Process::GetRootProcess(), sf, s.scene());
  ASSERT_NE(p, nullptr);
  std::vector<int> want;
  for (int f = 1; f <= 33; ++f) want.push_back(f);
  want.push_back(0);
  want.push_back(1);
  EXPECT_EQ(Shown(p, 35), want) << "looping: 1 .. 33, then 0; 34 never";

  p->RewindScene();
  p->EnableLoop(false);
  std::vector<int> shown = Shown(p, 34);
  EXPECT_EQ(shown.back(), 34);
  EXPECT_TRUE(p->IsEndPlay());
  EXPECT_FLOAT_EQ(p->GetSceneFrame(), 34.0f);
  p->EnablePlay(true);
  p->Entry();
  EXPECT_TRUE(p->IsEndPlay()) << "replaying without a rewind ends at once";

  // Reverse looping from 0.5 gives 33.5.
  p->EnableLoop(true);
  p->EnableReverse(true);
  p->SetSceneFrame(0.5f);
  p->EnablePlay(true);
  p->PlaySceneSF();
  EXPECT_FLOAT_EQ(p->GetSceneFrame(), 33.5f);
  EXPECT_EQ(p->CurrentKey(), 33);

  // Half rate shows each key twice; BGNPLAY shows the current frame first
  // and then advances, so key 0 shows once.
  p->EnableReverse(false);
  p->RewindScene();
  p->SetSceneRate(0.5f);
  p->EnablePlay(true);
  EXPECT_EQ(Shown(p, 5), (std::vector<int>{0, 1, 1, 2, 2}));

  // Rates of a lap or more wrap into the track instead of leaving it.
  for (float rate : {34.0f, 40.0f, 100.5f, -75.0f}) {
    p->RewindScene();
    p->SetSceneRate(rate);
    for (int i = 0; i < 5; ++i) {
      p->Entry();
      EXPECT_GE(p->GetSceneFrame(), 0.0f) << rate;
      EXPECT_LT(p->GetSceneFrame(), 34.0f) << rate;
    }
  }
}

TEST_F(ScenePlayers, OneFrameScenesHoldFrameZero) {
  CountingScene s(1);
  SceneSFS2Proc* p = SceneSFS2Proc::Create(Process::GetRootProcess(), sf, s.scene());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Shown(p, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(p->IsEndPlay());
  p->EnableLoop(false);
  p->Entry();
  EXPECT_TRUE(p->IsEndPlay());
  EXPECT_FLOAT_EQ(p->GetSceneFrame(), 0.0f);
}

TEST_F(ScenePlayers, ValueRulesOfBothForms) {
  // The worked example: rotation (5760, 320), translation (320, -256),
  // scale (256, 128); and alpha from the low byte only.
  const SHORT2 pool[] = {{5760, 320}, {320, -256}, {256, 128}, {0, 0x0180}};
  const I_RTS keys[] = {{0, 1, 2}, {3, 1, 2}};
  const I_RTS* table[] = {keys};
  SceneSFS2Proc* p = SceneSFS2Proc::Create(Process::GetRootProcess(), sf, {table, 1, pool, 4, 2});
  ASSERT_NE(p, nullptr);
  p->UpdateSceneSF();
  EXPECT_NEAR(sf->r.z, -std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_EQ(sf->m_color.a, 64);
  EXPECT_EQ((std::vector<float>{sf->t.x, sf->t.y, sf->t.z, sf->t.w}),
            (std::vector<float>{320, 256, 0, 1}));
  EXPECT_EQ((std::vector<float>{sf->s.x, sf->s.y}), (std::vector<float>{1.0f, 0.5f}));
  p->SetSceneFrame(1.0f);
  EXPECT_EQ(p->GetCurrAlpha(), 128u);

  // 512 mode scales x only, and switches back.
  p->Enable512Mode(true);
  p->SetOffset(10, 20);
  p->UpdateSceneSF();
  EXPECT_EQ((std::vector<float>{sf->t.x, sf->t.y, sf->s.x, sf->s.y}),
            (std::vector<float>{410, 276, 1.25f, 0.5f}));
  p->Enable512Mode(false);
  // A cleared translation flag leaves the position to the owner.
  p->EnableTrans(false);
  sf->t = POINT3D(7, 8, 9);
  sf->m_color.a = 0;
  p->UpdateSceneSF();
  EXPECT_EQ((std::vector<float>{sf->t.x, sf->t.y, sf->s.x}), (std::vector<float>{7, 8, 1.0f}));
  EXPECT_EQ(sf->m_color.a, 128);

  // Float form: degrees in z, translation z, material alpha.
  const FLOAT3 fpool[] = {{0, 0, 90}, {320, -256, 5}, {2, 0.5f, 3}, {0.5f, 0, 0}, {1.5f, 0, 0}};
  const I_RTSM fkeys[] = {{0, 1, 2, 3}, {0, 1, 2, 4}};
  const I_RTSM* ftable[] = {fkeys};
  SurfaceFrame* sf2 = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                           SurfaceFrame::PP_TAIL);
  SceneSFProc* q = SceneSFProc::Create(Process::GetRootProcess(), sf2, {ftable, 1, fpool, 5, 2});
  ASSERT_NE(q, nullptr);
  q->UpdateSceneSF();
  EXPECT_NEAR(sf2->r.z, -std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_EQ((std::vector<float>{sf2->t.x, sf2->t.y, sf2->t.z, sf2->s.x, sf2->s.y, sf2->s.z}),
            (std::vector<float>{320, 256, 5, 2, 0.5f, 3}));
  EXPECT_EQ(sf2->m_color.a, 64);
  q->SetSceneFrame(1.0f);
  EXPECT_EQ(q->GetCurrAlpha(), 192u) << "whole, not cut to the stored byte";
}

TEST_F(ScenePlayers, TheScreenWidthAndTheLocaleAtCreation) {
  CountingScene s(35, 2);
  GraphSetting::SetScreenMode(SM_512x448_RGB32_Z24);
  SceneSFS2Proc* wide = SceneSFS2Proc::Create(Process::GetRootProcess(), sf, s.scene());
  wide->SetSceneFrame(10.0f);
  wide->UpdateSceneSF();
  EXPECT_FLOAT_EQ(sf->t.x, 12.5f);
  GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);

  SysLocale::Instance()->SetLocaleType(LCT_EUR);
  SceneSFS2Proc* single = SceneSFS2Proc::Create(Process::GetRootProcess(), sf, s.scene());
  EXPECT_FLOAT_EQ(single->GetSceneRate(), 1.2f);
  single->SetSceneRate(0.5f);
  EXPECT_FLOAT_EQ(single->GetSceneRate(), 0.6f);
  // A multi-sprite player given its rate before its first walk: once.
  MultiSurfaceFrame* msf = MultiSurfaceFrame::Create(2, &stage.root(), nullptr,
                                                     SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  msf->CreateObjectAll();
  SceneMSFS2Proc* multi = SceneMSFS2Proc::Create(Process::GetRootProcess(), msf, 2, s.scene());
  ASSERT_NE(multi, nullptr);
  multi->SetSceneRate(0.5f);
  ProcessRoot::Walk();
  EXPECT_FLOAT_EQ(multi->GetSceneRate(), 0.6f);
  // A multi-sprite player left at its default rate still gets the factor.
  SceneMSFS2Proc* plain = SceneMSFS2Proc::Create(Process::GetRootProcess(), msf, 2, s.scene());
  ProcessRoot::Walk();
  EXPECT_FLOAT_EQ(plain->GetSceneRate(), 1.2f);
  // The first walk ran OnCreate (no step yet); the second one steps.
  ProcessRoot::Walk();
  EXPECT_FLOAT_EQ(msf->GetObjectInfo(1)->m_pos.x, std::floor(plain->GetSceneFrame()));
}

TEST_F(ScenePlayers, TablesThatWouldBeReadPastAreRefused) {
  CountingScene s(10, 2);
  Process* r = Process::GetRootProcess();
  SceneS2 pastPool = s.scene();
  pastPool.nDataNum = 10;  // the rotation and scale values are outside
  SceneS2 noFrames = s.scene();
  noFrames.nMaxFrame = 0;
  SceneS2 noTrack = s.scene();
  noTrack.nTrackNum = 0;
  EXPECT_EQ(SceneSFS2Proc::Create(r, sf, pastPool), nullptr);
  EXPECT_EQ(SceneSFS2Proc::Create(r, sf, noFrames), nullptr);
  EXPECT_EQ(SceneSFS2Proc::Create(r, sf, noTrack), nullptr);
  EXPECT_EQ(SceneSFS2Proc::Create(r, sf, s.scene(), 2), nullptr);
  EXPECT_EQ(SceneSFS2Proc::Create(r, nullptr, s.scene()), nullptr);
  MultiSurfaceFrame* msf = MultiSurfaceFrame::Create(1, &stage.root(), nullptr,
                                                     SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  msf->CreateObjectAll();
  EXPECT_EQ(SceneMSFS2Proc::Create(r, msf, 2, s.scene()), nullptr) << "more objects than sprites";
  EXPECT_EQ(SceneSF2Proc::CreateSceneSF2Proc(r, pastPool), nullptr);
}

TEST_F(ScenePlayers, BoundObjectsShareTracksAndKeepTheirOwnFlags) {
  CountingScene s(35, 2);
  SceneSF2Proc* p = SceneSF2Proc::CreateSceneSF2Proc(Process::GetRootProcess(), s.scene());
  ASSERT_NE(p, nullptr);
  SurfaceFrame* b = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  SurfaceFrame* c = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  EXPECT_EQ(p->SetSceneObject(0, sf, 0, 0, true, true, true, true), 0);
  EXPECT_EQ(p->SetSceneObject(0, b, 100, 0, true, true, true, true), 1);
  EXPECT_EQ(p->SetSceneObject(1, c, 0, 0, true, false, true, true), 2);
  EXPECT_EQ(p->SetSceneObject(2, c, 0, 0, true, true, true, true), -1) << "no such track";
  c->t = POINT3D(-5, -6, 0);
  p->SetSceneFrame(7.0f);
  p->UpdateSceneSF();
  EXPECT_FLOAT_EQ(sf->t.x, 7);
  EXPECT_FLOAT_EQ(b->t.x, 107);
  EXPECT_FLOAT_EQ(c->t.x, -5) << "translation off: the owner's position";
  EXPECT_FLOAT_EQ(c->s.x, 1.0f);
  EXPECT_FLOAT_EQ(c->t.z, 0.0f);
  EXPECT_FLOAT_EQ(p->GetOffsetX(1), 100);
  for (int i = 3; i < 256; ++i) ASSERT_EQ(p->SetSceneObject(0, b, 0, 0, true, true, true, true), i);
  EXPECT_EQ(p->SetSceneObject(0, b, 0, 0, true, true, true, true), -1) << "257th";
  EXPECT_EQ(p->GetNumObject(), 256);

  // The float form keeps the values' z; a multi-sprite binding moves its
  // sprite; a disabled object is left alone.
  const FLOAT3 pool[] = {{0, 0, 45}, {10, -20, 7}, {2, 3, 4}, {0.5f, 0, 0}};
  const I_RTSM keys[] = {{0, 1, 2, 3}, {0, 1, 2, 3}};
  const I_RTSM* table[] = {keys};
  SceneSF2Proc* q = SceneSF2Proc::CreateSceneSF2Proc(Process::GetRootProcess(), SceneF3{table, 1, pool, 4, 2});
  ASSERT_NE(q, nullptr);
  MultiSurfaceFrame* msf = MultiSurfaceFrame::Create(2, &stage.root(), nullptr,
                                                     SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  msf->CreateObjectAll();
  EXPECT_EQ(q->SetSceneObject(0, sf, 5, 0, true, true, true, true), 0);
  EXPECT_EQ(q->SetSceneObject(0, msf, 1, 0, 0, true, true, true, true), 1);
  EXPECT_EQ(q->SetSceneObject(0, b, 0, 0, true, true, true, true), 2);
  q->Enable(2, false);
  b->t = POINT3D(1, 2, 3);
  q->UpdateSceneSF();
  EXPECT_EQ((std::vector<float>{sf->t.x, sf->t.y, sf->t.z, sf->s.z}), (std::vector<float>{15, 20, 7, 4}));
  EXPECT_EQ(sf->m_color.a, 64);
  EXPECT_EQ((std::vector<float>{msf->GetPosition(1)->x, msf->GetPosition(1)->y, msf->GetPosition(1)->z}),
            (std::vector<float>{10, 20, 7}));
  EXPECT_EQ(msf->GetObjectInfo(1)->m_nAlpha, 64);
  EXPECT_FLOAT_EQ(b->t.x, 1) << "disabled: untouched";
}

}  // namespace
