#pragma once
// The game menu's mode row, until the menu's screens are built: while the
// menu shows, a press on player 1's pad chooses free fishing (GameWork's
// mode FREEFISHING_MODE), so that the tour's fishing scene plays a free
// outing: no tournament is calculated, the weather is the game state's as
// it stands. Triangle chooses an outing by day, square one at night
// (GameWork's m_bSpecialLight set, which the weather reads in free fishing:
// a clear night shows the star field and the moon); both in one press
// choose the night. Nothing pressed leaves the mode and the light as the
// game state holds them (the tournament). The first choice holds: a second
// press changes nothing more.
#include "system/process.h"

class GameMenuModeProc : public Process {
 public:
  // The buttons of the row, as the pads report them.
  static constexpr uint32_t kFreeFishingButton = 0x0010;       // triangle
  static constexpr uint32_t kFreeFishingNightButton = 0x0080;  // square

  static GameMenuModeProc* CreateUnder(Process* lpRoot);
  GameMenuModeProc() { SetProcessName("GameMenuModeProc"); }

  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  bool IsChosen() const { return m_bChosen; }

 private:
  bool m_bChosen = false;
};
