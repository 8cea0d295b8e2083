// The game menu's mode row: triangle on player 1's pad, alone or with other
// buttons, chooses free fishing by day once, square free fishing at night
// (the game state's special light); other buttons, the other pad and no
// press leave the game state's mode and light as they were.
#include "stage/gamemenu/gamemenumodeproc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace gamemenumode_test {

constexpr uint32_t kTriangle = 0x10, kCircle = 0x20, kCross = 0x40, kSquare = 0x80, kStart = 0x800;

struct Press {
  CONID pad;
  uint32_t trigger;
};

TEST(GameMenuMode, TriangleOrSquareOnPlayerOnesPadChoosesFreeFishingByDayOrAtNight) {
  struct Case {
    const char* what;
    std::vector<Press> presses;
    GAMEMODE want;
    uint8_t wantLight;  // the light the case starts with is 2, "untouched"
  } cases[] = {
      {"no press", {}, TOURNAMENT_MODE, 2},
      {"other buttons", {{CONID_PLAYER1, kCircle}, {CONID_PLAYER1, kCross | kStart}}, TOURNAMENT_MODE, 2},
      {"triangle on the second pad", {{CONID_PLAYER2, kTriangle}}, TOURNAMENT_MODE, 2},
      {"square on the second pad", {{CONID_PLAYER2, kSquare}}, TOURNAMENT_MODE, 2},
      {"triangle", {{CONID_PLAYER1, kCircle}, {CONID_PLAYER1, kTriangle}}, FREEFISHING_MODE, 0},
      {"triangle with circle", {{CONID_PLAYER1, kTriangle | kCircle}}, FREEFISHING_MODE, 0},
      {"square", {{CONID_PLAYER1, kCross}, {CONID_PLAYER1, kSquare}}, FREEFISHING_MODE, 1},
      {"square with triangle", {{CONID_PLAYER1, kSquare | kTriangle}}, FREEFISHING_MODE, 1},
      {"triangle, then square", {{CONID_PLAYER1, kTriangle}, {CONID_PLAYER1, kSquare}}, FREEFISHING_MODE, 0},
      {"square, then triangle", {{CONID_PLAYER1, kSquare}, {CONID_PLAYER1, kTriangle}}, FREEFISHING_MODE, 1},
  };
  GameWork* gw = GameWork::Instance();
  for (const Case& c : cases) {
    gw->SetGameMode(TOURNAMENT_MODE);
    gw->m_bSpecialLight = 2;
    GameMenuModeProc p;
    for (const Press& press : c.presses) {
      GetController(press.pad)->m_nTriggerButton = press.trigger;
      p.OnIdle();
      GetController(press.pad)->m_nTriggerButton = 0;
    }
    p.OnIdle();
    EXPECT_EQ(gw->m_nGameMode, c.want) << c.what;
    EXPECT_EQ(gw->m_bSpecialLight, c.wantLight) << c.what;
    EXPECT_EQ(p.IsChosen(), c.want == FREEFISHING_MODE) << c.what;
  }
  gw->m_bSpecialLight = 0;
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
