#pragma once
// One save of the game to the memory card, run a step a frame by the scene
// that asks for it: the committed tables first take the working ones (by
// the game mode, GameWork::CommitByMode), then the slot is written, the
// save file created first when the card holds none. SaveData's own step
// machine does the card work in the frames between (MainLoop updates it),
// so a step only starts the next operation once the last has ended.
//
// The fishing scene saves at its save point (a landed catch); the ranking
// scene saves after it records a win, so the card holds the trophy.
#include <cstdint>

class SaveRun {
 public:
  // KEPT: a run that writes only a new save found one on the card and left
  // it as it was.
  enum RESULT : std::uint8_t { IDLE = 0, RUNNING, WRITTEN, NO_CARD, FAILED, KEPT };

  // Starts a save of slot nSlot; its first step commits the tables. A run
  // already under way starts over. With bOnlyNew the save file is made and
  // written only when the card holds none yet; a save already there is
  // left as it is (KEPT).
  void Start(std::uint16_t nSlot, bool bOnlyNew = false);
  // One frame's step; RUNNING until the save has ended, then its outcome
  // (kept until the next Start).
  RESULT Step();
  RESULT GetResult() const { return m_nResult; }

 private:
  // Four bytes: the fishing scene holds a run, and its size is part of the
  // heap's high-water mark that the replays record.
  RESULT m_nResult = IDLE;
  std::uint8_t m_nStep : 7 = 0;
  std::uint8_t m_bOnlyNew : 1 = 0;
  std::uint16_t m_nSlot = 0;
};
