#include "system/controller.h"

namespace {
ControllerCycleHook s_cycleHook = nullptr;
// Users of each port and multitap slot.
uint16_t s_openCount[Controller::kNumPorts][Controller::kNumSlots] = {};
}  // namespace

Controller::Controller() = default;

Controller::~Controller() { Close(); }

bool Controller::Open(uint8_t port, uint8_t slot) {
  if (m_bOpen != 0 || port >= kNumPorts || slot >= kNumSlots) {
    return false;
  }
  ++s_openCount[port][slot];
  m_nPort = port;
  m_nSlot = slot;
  m_bOpen = 1;
  return true;
}

bool Controller::Close() {
  if (m_bOpen == 0) {
    return false;
  }
  if (s_openCount[m_nPort][m_nSlot] > 0) {
    --s_openCount[m_nPort][m_nSlot];
  }
  m_bOpen = 0;
  m_nPort = 0;
  m_nSlot = 0;
  return true;
}

void Controller::Init() {
  for (auto& port : s_openCount) {
    for (uint16_t& n : port) {
      n = 0;
    }
  }
}

void Controller::Reset() {}

void Controller::Exit() {}

int Controller::OpenCount(int port, int slot) {
  if (port < 0 || port >= kNumPorts || slot < 0 || slot >= kNumSlots) {
    return 0;
  }
  return s_openCount[port][slot];
}

void UpdateController2Cycle(bool second) {
  if (s_cycleHook != nullptr) {
    s_cycleHook(second);
  }
}

ControllerCycleHook SetControllerCycleHook(ControllerCycleHook hook) {
  ControllerCycleHook old = s_cycleHook;
  s_cycleHook = hook;
  return old;
}
