// A save run as the scenes make it (the fishing scene's save point, the
// ranking's win): the working tables are committed and the slot written,
// the save file created when the card has none; a missing card is reported,
// and the card then holds what the game held, a won trophy among it.
#include "system_davi/saverun.h"

#include <cstring>
#include <string>
#include <vector>

#include "card_helpers.h"
#include "savecard_fixture.h"
#include "system/memorycard.h"

namespace {

class SaveRunTest : public SaveCardFixture {
 protected:
  // The run a step a frame, the save machine and the card between steps
  // as the main loop runs them; the outcome and the frames it took.
  SaveRun::RESULT Save(MemoryCard* mc, int* frames) {
    sd->SetMemoryCard(mc);
    SaveRun run;
    run.Start(0);
    int n = 0;
    for (; n < 2000 && run.Step() == SaveRun::RUNNING; ++n) {
      UpdateSaveData();
      if (mc != nullptr) mc->Execute();
    }
    if (frames != nullptr) *frames = n;
    return run.GetResult();
  }
};

TEST_F(SaveRunTest, AWinReachesTheCardWhetherTheSaveFileIsNewOrThere) {
  const std::string dir = FreshCardDir("saverun");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  gw->SetGameMode(TOURNAMENT_MODE);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round == 1 ? "an empty card" : "a card with the save");
    // The ranking records the win in the working table only.
    gw->m_homeCache.m_wMoney = static_cast<std::uint32_t>(500 * round);
    gw->m_trophyCache.SetTrophy(RAFFLESIA_CHALLENGE);
    if (round == 1) {
      ASSERT_FALSE(gw->m_trophySave.IsTrophyHaven(RAFFLESIA_CHALLENGE));
    }
    int frames = 0;
    ASSERT_EQ(Save(&mc, &frames), SaveRun::WRITTEN);
    EXPECT_GT(frames, 1) << "the card work spreads over frames";
    EXPECT_TRUE(gw->m_trophySave.IsTrophyHaven(RAFFLESIA_CHALLENGE)) << "committed first";
    const std::vector<std::uint8_t> committed = PackCommitted();

    // What the card holds, as the game menu loads it.
    gw->Reset();
    InitSaveData();
    sd->SetMemoryCard(&mc);
    ASSERT_TRUE(sd->Start(SaveData::STEP_LOAD, 0));
    for (int f = 0; f < 500 && !sd->IsIdle(); ++f) {
      UpdateSaveData();
      mc.Execute();
    }
    ASSERT_EQ(sd->GetResult(), SaveData::RESULT_SUCCESS);
    EXPECT_EQ(PackCommitted(), committed);
    EXPECT_EQ(gw->m_trophySave.m_aTrophy[RAFFLESIA_CHALLENGE].m_ushVictoryNum, round);
    EXPECT_EQ(gw->m_homeSave.m_wMoney, static_cast<std::uint32_t>(500 * round));
    gw->CopySaveDataToCache();
    gw->SetGameMode(TOURNAMENT_MODE);
  }
}

TEST_F(SaveRunTest, NoCardEndsTheRunAndLeavesTheWinInTheGame) {
  gw->SetGameMode(TOURNAMENT_MODE);
  gw->m_trophyCache.SetTrophy(PRIMULA_TOURNAMENT);
  EXPECT_EQ(Save(nullptr, nullptr), SaveRun::NO_CARD);
  platform::HostCard missing(FreshCardDir("saverun-missing") + "/not-there");
  MemoryCard mc(&missing);
  EXPECT_EQ(Save(&mc, nullptr), SaveRun::NO_CARD);
  EXPECT_TRUE(gw->m_trophyCache.IsTrophyHaven(PRIMULA_TOURNAMENT));
  // A run not started steps to nothing.
  SaveRun idle;
  EXPECT_EQ(idle.Step(), SaveRun::IDLE);
}

}  // namespace
