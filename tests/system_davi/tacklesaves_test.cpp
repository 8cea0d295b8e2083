// The card saves the tackle replays start from (tests/data/save/tackle_*.bin):
// a career in May of its seventh year, its box holding the tackle named,
// and that tackle current (the last craw's box holds that one piece and no
// other lure). The game menu loads it, so the tour's tournament
// fishes that tackle. The bytes are the save's own packing: a change of
// the format or of these careers rewrites them with ENGINE_UPDATE_GOLDEN=1
// (and the replays that start from them move).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamestate_fixture.h"
#include "golden.h"

using TackleSaveTest = GameStateTest;

namespace {

struct TackleSave {
  const char* file;
  LURE_KIND lure;
  RIG_KIND rig;
  ROD_KIND rod;
  REEL_KIND reel;
  bool last = false;  // the box holds one piece of the lure and no other lure
};

const TackleSave kSaves[] = {
    {"tackle_texas.bin", LK_CRAW_N, RK_TEXAS_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB},
    {"tackle_carolina.bin", LK_PADDLE_TAIL_WORM_N, RK_CAROLINA_RIG, ROD_SPINING_TAPER_R, REEL_SPINING_6LB},
    {"tackle_split_shot.bin", LK_STRAIGHT_TAIL_WORM_A, RK_SPRIT_SHOT_RIG, ROD_SPINING_TAPER_F, REEL_SPINING_8LB},
    {"tackle_jig_head.bin", LK_GRUB_A, RK_JIGHEAD_RIG, ROD_SPINING_TAPER_R, REEL_SPINING_6LB},
    {"tackle_buzz_bait.bin", LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB},
    {"tackle_popper.bin", LK_POPPER_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB},
    {"tackle_stick_bait.bin", LK_STICK_BAIT_N, RK_UNWEIGHTED_RIG, ROD_SPINING_TAPER_F, REEL_SPINING_8LB},
    {"tackle_double_swisher.bin", LK_DOUBLE_SWISHER_A, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R,
     REEL_BAITCASTING_12LB},
    {"tackle_spinner_bait.bin", LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_F, REEL_BAITCASTING_14LB},
    {"tackle_last_craw.bin", LK_CRAW_N, RK_TEXAS_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB, true},
};

void TackleCareer(GameWork* gw, const TackleSave& s) {
  TournamentHomeData& h = gw->m_homeSave;
  h.m_wMoney = 5000;
  h.m_ushYear = 7;
  h.m_nMonth = MONTH_MAY;
  h.m_nCharactor = CHAR_04;
  h.SetPlayerName("TACKLE");
  h.m_bIsTournamentNoPlay = 0;
  TackleBoxTable& t = gw->m_tackleboxSave;
  if (s.last) {
    for (LureData& l : t.m_aLure) l.Init();
  }
  t.SetLureNum(s.lure, s.last ? 1 : 5);
  // Its colour twin comes with it: the last craw's box holds none of that.
  if (s.last) t.m_aLure[s.lure ^ 1].Init();
  if (s.rig != RK_UNWEIGHTED_RIG) t.SetRigNum(s.rig, 5);
  t.m_aRod[s.rod].m_bHaven = 1;
  t.m_aReel[s.reel].m_bHaven = 1;
  t.CountTackle();
  gw->m_nowtackleSave.m_nLure = s.lure;
  gw->m_nowtackleSave.m_nRig = s.rig;
  gw->m_nowtackleSave.m_nRod = s.rod;
  gw->m_nowtackleSave.m_nReel = s.reel;
}

// Each file's two slots hold the same career; the tackle it names passes
// the current tackle's checks against its box unchanged.
TEST_F(TackleSaveTest, FixturesMatchTheirWriter) {
  for (const TackleSave& s : kSaves) {
    SCOPED_TRACE(s.file);
    const std::string path = std::string(ENGINE_SOURCE_DIR) + "/tests/data/save/" + s.file;
    gw->Reset();
    SaveData* sd = SaveData::Instance();
    sd->Init();
    TackleCareer(gw, s);
    gw->CopySaveDataToCache();
    gw->m_anowtackle[PLAYER_1] = gw->m_nowtackleSave;
    gw->m_bUseMyTackle = 1;
    NowTackle checked = gw->m_nowtackleSave;
    EXPECT_TRUE(checked.CheckNowTackle());
    EXPECT_TRUE(checked == gw->m_nowtackleSave);
    ASSERT_TRUE(sd->CompressPackData());
    sd->CreateCheckSum();
    const auto* b = reinterpret_cast<const std::uint8_t*>(&sd->m_gameSaveData);
    std::vector<std::uint8_t> slots(b, b + SaveData::kSlotSize);
    slots.insert(slots.end(), b, b + SaveData::kSlotSize);
    EXPECT_TRUE(golden::MatchesBytes(slots, path)) << "the fixture differs from its writer";
  }
}

}  // namespace
