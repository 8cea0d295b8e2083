// The game menu's mode row: triangle on player 1's pad, alone or with other
// buttons, chooses free fishing once; other buttons, the other pad and no
// press leave the game state's mode as it was.
#include "stage/gamemenu/gamemenumodeproc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace gamemenumode_test {

constexpr uint32_t kTriangle = 0x10, kCircle = 0x20, kCross = 0x40, kStart = 0x800;

struct Press {
  CONID pad;
  uint32_t trigger;
};

TEST(GameMenuMode, TriangleOnPlayerOnesPadChoosesFreeFishing) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    GAMEMODE want;
  } cases[] = {
      {"no press", {}, TOURNAMENT_MODE},
      {"other buttons", {{CONID_PLAYER1, kCircle}, {CONID_PLAYER1, kCross | kStart}}, TOURNAMENT_MODE},
      {"triangle on the second pad", {{CONID_PLAYER2, kTriangle}}, TOURNAMENT_MODE},
      {"triangle", {{CONID_PLAYER1, kCircle}, {CONID_PLAYER1, kTriangle}}, FREEFISHING_MODE},
      {"triangle with circle", {{CONID_PLAYER1, kTriangle | kCircle}}, FREEFISHING_MODE},
  };
  GameWork* gw = GameWork::Instance();
  for (const Case& c : cases) {
    gw->SetGameMode(TOURNAMENT_MODE);
    GameMenuModeProc p;
    for (const Press& press : c.presses) {
      GetController(press.pad)->m_nTriggerButton = press.trigger;
      p.OnIdle();
      GetController(press.pad)->m_nTriggerButton = 0;
    }
    p.OnIdle();
    EXPECT_EQ(gw->m_nGameMode, c.want) << c.what;
    EXPECT_EQ(p.IsChosen(), c.want == FREEFISHING_MODE) << c.what;
  }
}

TEST(GameMenuMode, ASecondPressChangesNothingMore) {
  GameWork* gw = GameWork::Instance();
  gw->SetGameMode(TOURNAMENT_MODE);
  GameMenuModeProc p;
  GetController(CONID_PLAYER1)->m_nTriggerButton = kTriangle;
  p.OnIdle();
  ASSERT_EQ(gw->m_nGameMode, FREEFISHING_MODE);
  // Whatever the game state does with its mode after the choice stays.
  gw->SetGameMode(TOURNAMENT_MODE);
  p.OnIdle();
  GetController(CONID_PLAYER1)->m_nTriggerButton = 0;
  EXPECT_EQ(gw->m_nGameMode, TOURNAMENT_MODE);
}

}  // namespace gamemenumode_test
