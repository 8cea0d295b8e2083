#pragma once
// The players' controllers with the fishing-reel controller data and the
// vibration schedule. What exists so far is what start-up and the stage
// start call; the reel controller decoding and the schedule are completed
// here with the pad layer.
#include "system/controller.h"
#include "system_davi/gamekind.h"

class ControllerEx : public Controller {
 public:
  ControllerEx() = default;
  ~ControllerEx() override = default;
};

// Stops both motors of both controllers (every stage start).
void StopVibrationAll();
// Clears the vibration schedule.
void Inits_VibrationInfo();
