#pragma once
// The players' controller ids, on their own so that the game state can name
// a player's controller without seeing the pad library.
#include <cstdint>

enum CONID : uint8_t {
  CONID_PLAYER1 = 0,
  CONID_PLAYER2 = 1,
  MAX_NUM_CONID = 2,
  CONID_COM = 3,  // the computer opponent: it has no controller
};
