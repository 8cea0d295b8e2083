#include "system/controller.h"

namespace {
ControllerCycleHook s_cycleHook = nullptr;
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
