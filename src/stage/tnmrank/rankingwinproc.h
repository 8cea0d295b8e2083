#pragma once
// The ranking scene's booking of the day: as the scene starts, a first
// place with a catch is recorded as a win of the month's tournament in the
// working trophy table (RankingBoard::RecordWin), and the game is then
// saved (SaveRun: the committed tables take the working ones, then the
// card's slot), so that the card holds the trophy as well as the day. A day
// that is no win saves nothing here: the fishing scene's own save point has
// already written the catches.
//
// The scene is held (StandInSceneProc::m_nHold) while the save runs, so it
// does not leave with the card half written. No card, or a save that
// fails, ends the save with a message; the win stays in the working table.
#include <cstdint>

#include "system/process.h"
#include "system_davi/saverun.h"

class StandInSceneProc;

class RankingWinProc : public Process {
 public:
  // The slot the game menu loads and the scenes save.
  static constexpr std::uint16_t kSaveSlot = 0;

  static RankingWinProc* Create(StandInSceneProc* lpRoot);

  bool OnIdle() override;

  bool IsWin() const { return m_bWin; }
  SaveRun::RESULT GetSaveResult() const { return m_save.GetResult(); }

 private:
  explicit RankingWinProc(StandInSceneProc* lpRoot);
  ~RankingWinProc() override;
  void Release();

  StandInSceneProc* m_lpRoot;
  bool m_bStarted = false;
  bool m_bWin = false;
  bool m_bHolding = false;
  SaveRun m_save;
};
