#pragma once
// The free functions of pad input: start and end of the pad library, the two
// player controllers, the per-blank sampling the vblank job thread calls, and
// the vibration schedule (its motor work is in system_davi/controllerex).
#include <cstdint>

#include "system/conid.h"

class ControllerEx;

// The motor a vibration drives.
enum VIBRATIONMODE : uint8_t {
  VIBRATIONMODE_LEFT = 0,
  VIBRATIONMODE_DREVAK2_BIG = 0,
  VIBRATIONMODE_RIGHT = 1,
  VIBRATIONMODE_DREVAK2_SMALL = 1,
  MAX_NUM_VIBRATIONMODE = 2,
};

// Starts the pad library, resets every pad record, the player table and the
// vibration schedule. Player controllers still open are closed first.
void InitController();
// Ends the pad library.
void ExitController();

// The controller of a player, built on first use; null for anything but
// CONID_PLAYER1 and CONID_PLAYER2.
ControllerEx* GetController(CONID id);
ControllerEx* GetController(int id);

// Opens player 1's controller on port 0 and player 2's on port 1 (slot 0),
// recording each that opened, then restarts every record's negotiation.
void SetPlayerController();
// Closes every recorded player controller and forgets it.
void ResetPlayerController();
// Clears the player table.
void Inits_PCInfo();

// One blank of pad input: every open record's negotiation step, one sample of
// both player controllers and, when `second` is false (the blank on which a
// frame is flipped, so once per frame), one step of the vibration schedule.
void UpdateController2Cycle(bool second);

// Reported every cycle before the pads are read (pacing tests). Returns the
// previous hook.
using ControllerCycleHook = void (*)(bool second);
ControllerCycleHook SetControllerCycleHook(ControllerCycleHook hook);

// ---- the vibration schedule: up to one timed pattern per motor and player
// Runs a motor of a player at `power` (switched on at once) for `frames`
// frames, following bit (frame mod 8) of pattern `pattern` (0..7). Only when
// vibration is allowed. False for a bad player, motor or pattern, when
// vibration is off, or when the pad refused the command (nothing recorded).
bool SetVibration(CONID id, uint8_t pattern, uint16_t frames, VIBRATIONMODE motor, uint8_t power);
// Switches a motor off; its schedule entry is cleared when the pad took it.
void StopVibration(CONID id, VIBRATIONMODE motor);
// Every motor of both players.
void StopVibrationAll();
// One frame of the schedule (from UpdateController2Cycle(false)).
void ExecVibration();
// Clears every schedule entry.
void Inits_VibrationInfo();

// Whether vibration is allowed: the save data's vibration option.
bool IsVibrationAllowed();

// A schedule entry.
struct VIBRATIONINFO {
  uint8_t m_bEnable;
  uint16_t m_ushFrame;     // frames run
  uint16_t m_ushMaxFrame;  // frames to run
  uint8_t m_byPattern;
  uint8_t m_byPower;
};
// The schedule entry of a player's motor (tests, debugging); null when out of
// range.
const VIBRATIONINFO* GetVibrationInfo(CONID id, VIBRATIONMODE motor);

// The pattern table: bit n of a byte says whether the motor runs in frame n
// of each 8-frame cycle.
extern const uint8_t abyVibratePattern[8];
