#pragma once
// The two players' controllers and their set-up at start-up and shutdown.
#include "system_davi/gamekind.h"

class ControllerEx;

// Starts the pad layer: the record table, the player table and the
// vibration schedule are cleared.
void InitController();
void ExitController();
// The controller of player `id` (CONID_PLAYER1 or CONID_PLAYER2), one of
// two objects that live for the whole run; null for any other id.
ControllerEx* GetController(CONID id);
// Closes the recorded player controllers, then opens player 1's on port 0
// and player 2's on port 1 (slot 0), recording each that opens.
void SetPlayerController();
void ResetPlayerController();
// Whether player `id`'s controller was recorded open by SetPlayerController.
bool IsPlayerControllerOpen(CONID id);
