#pragma once
// The game menu's load of the save. No scene of the game names the one that
// loads the career from the card, so the game menu's stand-in does it: the
// first time a run reaches the menu, it issues the save data's load step
// for slot 0 once and holds the menu until the step has ended. A career
// loaded is taken into the game state (the saved tables and their working
// copies), so the tour continues it; no save on the card, or no card, is a
// new career; a damaged save is reported and kept aside by the load step
// (SaveData), and the career starts anew.
#include "system/process.h"
#include "system_davi/savedata.h"

class GameMenuLoadProc : public Process {
 public:
  // The slot the game's saves use.
  static constexpr std::uint16_t kSlot = 0;

  // Made under the stand-in root (which it holds while the load runs); null
  // when this run has loaded already.
  static GameMenuLoadProc* CreateUnder(Process* lpRoot);
  // Whether this run has issued its load, and how it ended (RESULT_NULL
  // until it has).
  static bool Issued();
  static SaveData::RESULT Result();
  // Forgets the load, as at a fresh program start (SystemWork::PowerOn).
  static void Forget();

  bool OnCreate() override;
  bool OnIdle() override;
  ~GameMenuLoadProc() override;

 private:
  explicit GameMenuLoadProc(Process* lpRoot);
  void Hold(bool bHold);
  bool Start();

  Process* m_lpRoot;
  bool m_bHolding = false;
  bool m_bStarted = false;
};
