// What a fish takes from the lure's sound and irritation, through the whole
// path: a lure operator reeled by its own step, a fish body in the process
// walk and its mind, played by the scene's director. The sound the mind
// hears and the irritation its judgement weighs are the lure's own, never
// numbers handed to the judgement by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fishbite_fixture.h"
#include "fishmind_director.h"
#include "stage/stage/stage.h"

namespace {

using fish_test::MindDirector;
using Mind = FishParticularMindProc;

class FishHearing : public fish_test::FishBiteFixture {
 protected:
  void SetUp() override {
    FishBiteFixture::SetUp();
    if (HasFatalFailure()) return;
    m_savedStage = Stage::m_stageNo;
    Stage::m_stageNo = STAGE_NO(0);  // a mind outside the tournament starts casting
    m_boat.SetBoatPos(POINT3D(0, 0, 600, 1));
  }
  void TearDown() override {
    Stage::m_stageNo = m_savedStage;
    FishBiteFixture::TearDown();
  }

  // A fish facing +z at (0, -30, 0) with its mind, and a lure of `kind` in
  // the water at `lurePos`. The angler reels it across the fish's heading
  // (+x, the rod tip 200 along) when `reeled`, or leaves it at rest on a
  // slack line. The lure first comes up to speed alone for kWarmUp
  // pictures, the fish and its mind waiting where they were put; then the
  // mind retrieves, until it has judged once or `frames` more pictures have
  // passed. Returns the mind.
  static constexpr int kWarmUp = 60;
  static constexpr float kPull = 0.6f;
  Mind* Play(LURE_KIND kind, const POINT3D& lurePos, bool reeled, int frames) {
    m_fish = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -30, 0, 1), 450.0f);
    m_lure->m_lpCameraEx = m_camera;  // a lure with a game camera moves itself
    MakeLure(kind, RK_UNWEIGHTED_RIG, lurePos);
    m_lure->SetLureRetrieveMode();
    m_director = std::make_unique<MindDirector>(&m_boat);
    Mind* mind = m_director->Add(m_fish);
    m_director->Cast();
    const POINT3D tip(lurePos.x + 200.0f, 5.0f, lurePos.z, 1);
    for (int frame = 0; frame < kWarmUp + frames && mind->GetJudge().m_chTotalCount == 0; ++frame) {
      if (frame == kWarmUp) m_director->Retrieve();
      const float dist = fish_test::Dist(tip, m_lure->m_LureTargetPos);
      // Reeling draws the line in by kPull a picture; at rest it lies slack.
      m_lure->SetLureParm(reeled ? POINT3D(kPull, 0, 0, 0) : POINT3D(), tip, reeled ? dist - kPull : dist + 50.0f);
      m_lure->Entry();
      m_voice = m_lure->GetLureVoiceAppeal();
      if (frame < kWarmUp) continue;  // the fish waits where it was put
      Step();
      m_director->Frame(frame);
    }
    return mind;
  }
  void Release() {
    m_fish->FreezeFish();
    m_fish->SetLureOperatorProc(nullptr);
    m_director->End();
    Process::TranslateMessage();
  }

  STAGE_NO m_savedStage{};
  BoatOperatorProc m_boat;
  FishOperatorProc* m_fish = nullptr;
  std::unique_ptr<MindDirector> m_director;
  float m_voice = -1.0f;  // the lure's sound appeal in the last frame played
};

// Seventy units behind the tail the fish cannot see the lure: only a lure
// that sounds is noticed, and only while it sounds.
TEST_F(FishHearing, ALureSeventyBehindIsNoticedOnlyWhenItSounds) {
  const struct {
    const char* what;
    LURE_KIND kind;
    bool reeled;
    float voice;  // the lure's sound appeal as it reaches the fish
    bool noticed;
  } cases[] = {
      {"a reeled vibration lure is loud", LK_VIBRATION_N, true, 1.0f, true},
      {"a vibration lure at rest is silent", LK_VIBRATION_N, false, 0.0f, false},
      {"a reeled stick bait is silent", LK_STICK_BAIT_N, true, 0.0f, false},
      {"a reeled spinner bait sounds, but carries only 24", LK_SPINNER_BAIT_N, true, 0.3f, false},
  };
  for (const auto& c : cases) {
    NewLure();
    Mind* mind = Play(c.kind, POINT3D(-12, -30, -70, 1), c.reeled, 8);
    const FishStatus fs = mind->GetFishStatus();
    EXPECT_NEAR(m_voice, c.voice, 1e-5f) << c.what;
    EXPECT_EQ(fs.m_nToNoticeLure == TNL_NOTICE, c.noticed) << c.what;
    EXPECT_EQ(mind->GetThoughtStep(), c.noticed ? Mind::FTS2_TO_NOTICE : Mind::FTS2_RETRIEVE) << c.what;
    EXPECT_EQ(mind->GetLastBodyOrder(), c.noticed ? FMA_TURN_AROUND_LURE : FMA_NONE) << c.what;
    if (c.noticed) {
      // Out of sight: 70 and more behind the tail, beyond the sight range.
      EXPECT_GT(fs.m_fDistanceLure, 70.0f) << c.what;
      EXPECT_LT(fs.m_fDistanceLure, 80.0f) << c.what;
    }
    Release();
  }
}

// A lure in sight is judged with its own sound and irritation: the sound
// recognition is the sound appeal times the distance factor, the irritation
// is the lure's (1 for the vibration lure) and an active fish's bite weighs it.
TEST_F(FishHearing, TheJudgementWeighsTheLuresSoundAndIrritation) {
  const struct {
    const char* what;
    LURE_KIND kind;
    float irritation;
    float voice;  // the reeled lure's sound appeal
  } cases[] = {
      {"vibration", LK_VIBRATION_N, 1.0f, 1.0f},
      {"spinner bait", LK_SPINNER_BAIT_N, 0.7f, 0.3f},
      {"stick bait", LK_STICK_BAIT_N, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    NewLure();
    // Forty ahead and a little above: seen, and near enough to score.
    Mind* mind = Play(c.kind, POINT3D(-12, -20, 40, 1), true, 12);
    const FishJudge& j = mind->GetJudge();
    ASSERT_GT(j.m_chTotalCount, 0) << c.what << ": the lure was never judged";
    EXPECT_NEAR(m_voice, c.voice, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(j.m_fIrritateValue, c.irritation) << c.what;
    const float d = j.m_fDistanceLure;
    ASSERT_GT(d, 30.0f) << c.what;
    ASSERT_LT(d, 80.0f) << c.what;
    const float D = (150.0f - d) / 150.0f;
    EXPECT_FLOAT_EQ(j.m_fDistance, D) << c.what;
    EXPECT_NEAR(j.m_fPhone, c.voice * D, 1e-5f) << c.what;
    EXPECT_EQ(j.m_fCharm, m_lure->GetLureAppealValue()) << c.what;  // no bonus by the fish's weight
    EXPECT_EQ(j.m_fIrritBonus, 0.0f) << c.what;
    // Seen from below, a natural colour stands out: 0.1 for the first frame,
    // then what the distance adds.
    EXPECT_NEAR(j.m_fColor, 0.1f + 1.0f - 0.014666665f * d + 0.000053333333f * d * d, 1e-5f) << c.what;
    // The fresh fish (R 0.5, A 0.99, H 0.1) is active and not hungry: its
    // bite takes 0.4 of the irritation and 0.1 of the sound.
    EXPECT_EQ(j.m_nBitePattern, BS_AHIGH_HLOW) << c.what;
    const float K = j.m_fCharm + j.m_fCharmBonus;
    EXPECT_NEAR(j.m_fBite, D * (0.5f * K + 0.4f * c.irritation) + 0.1f * c.voice * D, 1e-5f) << c.what;
    Release();
  }
}

}  // namespace
