#pragma once
// The home stand-in's tackle box menu: four rows (lure, rig, rod, reel),
// the cursor on one of them, and the tackle they name. Up and down move the
// cursor (wrapping); left and right step the row's choice through what the
// box holds; OK takes the choice, cancel leaves it.
//
// What a row offers:
// - lure: every lure kind owned with pieces left, in kind order, and the
//   one the menu opened with (it is in hand even with its last piece gone);
// - rig: a soft bait takes every rig owned with pieces left (the unweighted
//   one always); a hard bait is tied on with no rig, so its rig row stays
//   unweighted, and stepping to a hard bait unties the rig;
// - rod: every owned rod whose family (spinning, bait-casting) has an
//   owned reel; a step into the other family takes that family's first
//   owned reel;
// - reel: the owned reels of the rod's family.
// So a choice made here passes NowTackle's checks against the same box
// unchanged.
#include <cstdint>

#include "stage/union/classes/ctrlmenukey.h"
#include "system_davi/tacklebox.h"

class TackleBoxMenu {
 public:
  enum ROW : uint8_t { ROW_LURE = 0, ROW_RIG = 1, ROW_ROD = 2, ROW_REEL = 3, ROW_MAX = 4 };
  enum RESULT : uint8_t { MENU_GOING = 0, MENU_OK = 1, MENU_CANCEL = 2 };

  // The box is copied: the menu offers what it held when it opened.
  TackleBoxMenu(const TackleBoxTable& box, const NowTackle& now);
  TackleBoxMenu() : TackleBoxMenu(TackleBoxTable(), NowTackle()) {}

  // One frame of keys (the trigger flags: m_bUpKey ... m_bRightKey,
  // m_bOkKey, m_bCancelKey; OK wins over cancel, and both over moves).
  RESULT Step(const CtrlMenuKey& key);

  ROW GetCursor() const { return m_nCursor; }
  const NowTackle& GetChoice() const { return m_Choice; }
  // The row's value as its screen shows it (at most 8 characters).
  void RowText(ROW row, char* out, unsigned int size) const;
  static const char* RowLabel(ROW row);

 private:
  bool LureOffered(int kind) const;
  bool RigOffered(int kind) const;
  bool RodOffered(int kind) const;
  bool ReelOffered(int kind, int rod) const;
  // The first owned reel of the rod's family, or -1.
  int FirstReelFor(int rod) const;
  void StepRow(int dir);

  TackleBoxTable m_Box;
  NowTackle m_Choice;
  LURE_KIND m_nOpenedLure;
  ROW m_nCursor = ROW_LURE;
};

// The menu keys of one frame from a pad's triggered buttons (the pad bits:
// up, down, left, right, circle OK, cross cancel).
CtrlMenuKey TackleBoxMenuKeys(uint32_t triggerButtons);
