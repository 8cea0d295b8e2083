#include "system/controllerinterface.h"

#include "system/controller.h"
#include "system_davi/controllerex.h"

namespace {

// Per player: whether its controller is open, and its CONID.
struct PlayerControllerInfo {
  bool open = false;
  CONID id = CONID_PLAYER1;
};
PlayerControllerInfo s_player[MAX_NUM_CONID];

void Inits_PCInfo() {
  for (PlayerControllerInfo& p : s_player) {
    p = PlayerControllerInfo{};
  }
}

}  // namespace

void InitController() {
  Controller::Init();
  Inits_PCInfo();
  Inits_VibrationInfo();
}

void ExitController() { Controller::Exit(); }

ControllerEx* GetController(CONID id) {
  static ControllerEx s_controllers[MAX_NUM_CONID];
  if (id >= MAX_NUM_CONID) {
    return nullptr;
  }
  return &s_controllers[id];
}

void ResetPlayerController() {
  for (PlayerControllerInfo& p : s_player) {
    if (p.open) {
      GetController(p.id)->Close();
    }
    p = PlayerControllerInfo{};
  }
}

void SetPlayerController() {
  ResetPlayerController();
  if (GetController(CONID_PLAYER1)->Open(0, 0)) {
    s_player[0] = {true, CONID_PLAYER1};
  }
  if (GetController(CONID_PLAYER2)->Open(1, 0)) {
    s_player[1] = {true, CONID_PLAYER2};
  }
  Controller::Reset();
}

bool IsPlayerControllerOpen(CONID id) { return id < MAX_NUM_CONID && s_player[id].open; }
