#pragma once
// The game menu's mode row, until the menu's screens are built: while the
// menu shows, a press of triangle on player 1's pad chooses free fishing
// (GameWork's mode FREEFISHING_MODE), so that the tour's fishing scene plays
// a free outing: no tournament is calculated, the weather is the game
// state's as it stands. Nothing pressed leaves the mode as the game state
// holds it (the tournament). A second press changes nothing more.
#include "system/process.h"

class GameMenuModeProc : public Process {
 public:
  // The button of the row, as the pads report it.
  static constexpr uint32_t kFreeFishingButton = 0x0010;  // triangle

  static GameMenuModeProc* CreateUnder(Process* lpRoot);
  GameMenuModeProc() { SetProcessName("GameMenuModeProc"); }

  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  bool IsChosen() const { return m_bChosen; }

 private:
  bool m_bChosen = false;
};
