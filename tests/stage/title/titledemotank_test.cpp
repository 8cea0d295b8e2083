// The attract sequence's title fills the home aquarium with the
// demonstration set, and a player's tank survives it: the working tank
// comes back record for record, saved or not, and the committed tank (the
// one a save writes) is never touched; nor is the game's random sequence.
#include <gtest/gtest.h>

#include <new>

#include "stage/title/titlestage.h"
#include "system/random.h"
#include "system_davi/gamestate_fixture.h"

namespace {

class TitleDemoTankTest : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    // A player's tank: saved, plus a catch not yet committed.
    for (std::uint32_t g : {1250u, 640u}) {
      gw->m_watertankSave.m_afish[gw->m_watertankSave.GetFishNum()] = Catch(FK_NORTHAN_LARGEMOUTH_DAVI, g);
    }
    gw->m_watertankSave.GetFishNum();
    gw->m_watertankCache.CopyFrom(gw->m_watertankSave);
    gw->m_watertankCache.m_afish[2] = Catch(FK_BLUEGILL, 180);
    gw->m_watertankCache.GetFishNum();
    working.CopyFrom(gw->m_watertankCache);
    committed.CopyFrom(gw->m_watertankSave);
  }
  void TearDown() override {
    TitleStage::RestorePlayerTank(gw);
    GameStateTest::TearDown();
  }
  WaterTankTable working, committed;
};

TEST_F(TitleDemoTankTest, TheDemonstrationHoldsTheWorkingTankOnlyWhileTheTitleIsUp) {
  gw->SetGameMode(OPENINGDEMO_MODE);
  const unsigned int sequence = GetRandState();
  ASSERT_TRUE(TitleStage::ShowDemonstrationTank(gw));
  EXPECT_EQ(GetRandState(), sequence) << "the game's draws go on where they stood";
  // Seven demonstration fish, one of each kind, and none of the player's.
  EXPECT_EQ(gw->m_watertankCache.GetFishNum(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(gw->m_watertankCache.m_afish[i].m_nFishKind, i) << i;
  for (int i = 7; i < WaterTankTable::kSize; ++i) EXPECT_TRUE(gw->m_watertankCache.m_afish[i].IsEmpty()) << i;
  EXPECT_TRUE(gw->m_watertankSave == committed);
  // A second start does not put the demonstration aside as the player's.
  EXPECT_FALSE(TitleStage::ShowDemonstrationTank(gw));

  TitleStage::RestorePlayerTank(gw);
  EXPECT_TRUE(gw->m_watertankCache == working);
  EXPECT_TRUE(gw->m_watertankSave == committed);
  // Nothing held, nothing to put back: a later restore changes nothing.
  gw->m_watertankCache.m_afish[3] = Catch(FK_RAINBOW_TROUT, 900);
  TitleStage::RestorePlayerTank(gw);
  EXPECT_FALSE(gw->m_watertankCache.m_afish[3].IsEmpty());
}

TEST_F(TitleDemoTankTest, OutsideTheAttractSequenceTheTitleLeavesTheTankAlone) {
  for (GAMEMODE mode : {TOURNAMENT_MODE, FREEFISHING_MODE, VARIETY_MODE, NOFISHING_MODE}) {
    gw->SetGameMode(mode);
    EXPECT_FALSE(TitleStage::ShowDemonstrationTank(gw)) << mode;
    EXPECT_TRUE(gw->m_watertankCache == working) << mode;
  }
}

TEST_F(TitleDemoTankTest, TheStageGivesTheTankBackAsItLeavesOrIsDestroyed) {
  alignas(64) static unsigned char storage[sizeof(TitleStage)];
  gw->SetGameMode(OPENINGDEMO_MODE);
  for (bool leaves : {true, false}) {
    SCOPED_TRACE(leaves ? "leaves" : "destroyed");
    Stage* s = new (storage) TitleStage;
    ASSERT_TRUE(TitleStage::ShowDemonstrationTank(gw));
    if (leaves) {
      EXPECT_TRUE(s->Leave());
      EXPECT_FALSE(TitleStage::IsDemonstrationShown());
    }
    s->~Stage();
    EXPECT_TRUE(gw->m_watertankCache == working);
    EXPECT_TRUE(gw->m_watertankSave == committed);
  }
}

}  // namespace
