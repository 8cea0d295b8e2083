/*
 * Binds two static controllers to pad ports and plays timed on/off patterns on their motors.
 * SetPlayerController records what it opened in s_pcInfo, and ResetPlayerController closes by that
 * record. SetVibration fills an entry of s_vibrationInfo, which ExecVibration then plays one step
 * at a time from UpdateController2Cycle. InitController has to come before SetPlayerController,
 * because it closes the controllers and clears both tables.
 */
#include "system/controllerinterface.h"

#include "platform/pads/pads.h"
#include "system/controller.h"
#include "system_davi/controllerex.h"
#include "system_davi/savedata.h"

const uint8_t abyVibratePattern[8] = {0x00, 0x01, 0x11, 0x49, 0x55, 0xDB, 0xF7, 0xFF};

namespace {

struct PLAYERCONTROLLERINFO {
  uint8_t m_bOpen;
  uint8_t m_nConID;
};

PLAYERCONTROLLERINFO s_pcInfo[MAX_NUM_CONID];
VIBRATIONINFO s_vibrationInfo[MAX_NUM_CONID][MAX_NUM_VIBRATIONMODE];
ControllerCycleHook s_cycleHook = nullptr;

// Ids that pass are used directly as indexes into the per-player arrays, so the bounds must match
// MAX_NUM_CONID.
bool ValidPlayer(int id) { return id >= CONID_PLAYER1 && id < MAX_NUM_CONID; }

bool ValidMotor(int motor) { return motor >= VIBRATIONMODE_LEFT && motor < MAX_NUM_VIBRATIONMODE; }

// Drives one motor of a player's pad; true when the pad took the command.
bool DriveMotor(int id, int motor, uint8_t power) {
  ControllerEx* c = GetController(id);
  if (c == nullptr) {
    return false;
  }
  return motor == VIBRATIONMODE_LEFT ? c->SetDrevak2BigMotor(power) : c->SetDrevak2SmallMotor(power);
}

}  // namespace

void InitController() {
  platform::Pads::Instance().Init();
  // A second start must not leave a player controller bound to a record
  // whose user count is reset below.
  for (int id = CONID_PLAYER1; id < MAX_NUM_CONID; ++id) {
    ControllerEx* c = GetController(id);
    if (!c->Close()) {
      c->m_bOpen = 0;  // the port is gone already: just forget the binding
      c->m_nPort = 0;
      c->m_nSlot = 0;
    }
  }
  Controller::Init();
  Inits_PCInfo();
  Inits_VibrationInfo();
}

void ExitController() {
  Controller::Exit();
  platform::Pads::Instance().End();
}

ControllerEx* GetController(int id) {
  // Built once on the first call and kept until the program ends, so returned pointers stay valid
  // and callers must not delete them.
  static ControllerEx s_controllers[MAX_NUM_CONID];
  if (!ValidPlayer(id)) {
    return nullptr;
  }
  return &s_controllers[id];
}

ControllerEx* GetController(CONID id) { return GetController(static_cast<int>(id)); }

void SetPlayerController() {
  // Closes earlier bindings first, so a repeated call starts from an empty table and a port that
  // fails to open leaves its entry at zero.
  ResetPlayerController();
  if (GetController(CONID_PLAYER1)->Open(0, 0)) {
    s_pcInfo[CONID_PLAYER1] = {1, CONID_PLAYER1};
  }
  if (GetController(CONID_PLAYER2)->Open(1, 0)) {
    s_pcInfo[CONID_PLAYER2] = {1, CONID_PLAYER2};
  }
  Controller::Reset();
}

// Needs the table intact: after Inits_PCInfo there is no record left to close by.
void ResetPlayerController() {
  for (PLAYERCONTROLLERINFO& pc : s_pcInfo) {
    if (pc.m_bOpen) {
      GetController(pc.m_nConID)->Close();
    }
    pc = {0, 0};
  }
}

void Inits_PCInfo() {
  for (PLAYERCONTROLLERINFO& pc : s_pcInfo) {
    pc = {0, 0};
  }
}

void UpdateController2Cycle(bool second) {
  if (s_cycleHook != nullptr) {
    s_cycleHook(second);
  }
  Controller::UpdateAllController();
  GetController(CONID_PLAYER1)->Update2Cycle(second);
  GetController(CONID_PLAYER2)->Update2Cycle(second);
  if (!second) {
    ExecVibration();
  }
}

ControllerCycleHook SetControllerCycleHook(ControllerCycleHook hook) {
  ControllerCycleHook old = s_cycleHook;
  s_cycleHook = hook;
  return old;
}

// ---- vibration

bool IsVibrationAllowed() { return SaveData::Instance()->IsVibration(); }

bool SetVibration(CONID id, uint8_t pattern, uint16_t frames, VIBRATIONMODE motor, uint8_t power) {
  if (!IsVibrationAllowed()) {
    return false;
  }
  if (!ValidPlayer(id) || !ValidMotor(motor) || pattern >= sizeof abyVibratePattern) {
    return false;
  }
  // The motor is driven before the entry is written, so a refused command leaves an earlier
  // schedule running unchanged. An accepted one replaces it and restarts at frame 0.
  if (!DriveMotor(id, motor, power)) {
    return false;
  }
  VIBRATIONINFO& v = s_vibrationInfo[id][motor];
  v.m_bEnable = 1;
  v.m_ushFrame = 0;
  v.m_ushMaxFrame = frames;
  v.m_byPattern = pattern;
  v.m_byPower = power;
  return true;
}

void StopVibration(CONID id, VIBRATIONMODE motor) {
  if (!ValidPlayer(id) || !ValidMotor(motor)) {
    return;
  }
  // If the pad refuses, the entry stays enabled and ExecVibration keeps stepping it to its normal
  // end.
  if (DriveMotor(id, motor, 0)) {
    s_vibrationInfo[id][motor] = VIBRATIONINFO{};
  }
}

void StopVibrationAll() {
  for (int id = CONID_PLAYER1; id < MAX_NUM_CONID; ++id) {
    for (int motor = VIBRATIONMODE_LEFT; motor < MAX_NUM_VIBRATIONMODE; ++motor) {
      StopVibration(static_cast<CONID>(id), static_cast<VIBRATIONMODE>(motor));
    }
  }
}

void ExecVibration() {
  // While vibration is off the entries keep their frame counts, and continue from there once it is
  // allowed again.
  if (!IsVibrationAllowed()) {
    return;
  }
  for (int id = CONID_PLAYER1; id < MAX_NUM_CONID; ++id) {
    for (int motor = VIBRATIONMODE_LEFT; motor < MAX_NUM_VIBRATIONMODE; ++motor) {
      VIBRATIONINFO& v = s_vibrationInfo[id][motor];
      if (!v.m_bEnable) {
        continue;
      }
      // Pattern 2 is 0x11, bits 0 and 4: with 10 frames the motor is on in frames 0, 4 and 8. The
      // mask keeps the index inside the table.
      bool on = ((abyVibratePattern[v.m_byPattern & 7] >> (v.m_ushFrame % 8)) & 1) != 0;
      DriveMotor(id, motor, on ? v.m_byPower : 0);
      ++v.m_ushFrame;
      // At or past the end: a schedule of 0 frames ends after its first
      // frame instead of running until the count wraps.
      if (v.m_ushFrame >= v.m_ushMaxFrame) {
        v.m_bEnable = 0;
        v.m_ushFrame = 0;
        // Follows the pattern's own command in the same step, so the motor is told to stop even
        // when the last frame's bit was set.
        DriveMotor(id, motor, 0);
      }
    }
  }
}

void Inits_VibrationInfo() {
  for (auto& row : s_vibrationInfo) {
    for (VIBRATIONINFO& v : row) {
      v = VIBRATIONINFO{};
    }
  }
}

const VIBRATIONINFO* GetVibrationInfo(CONID id, VIBRATIONMODE motor) {
  if (!ValidPlayer(id) || !ValidMotor(motor)) {
    return nullptr;
  }
  // Points into the live table, so the values change as the schedule advances.
  return &s_vibrationInfo[id][motor];
}
