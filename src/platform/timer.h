#pragma once
// The console's free-running hardware timer (EE timer 0), which the engine
// reads only to seed its random generator. There is no real counter behind
// it: the count is a virtual one, so a run depends on nothing but its inputs.
// It starts at 0 and changes only when set; tests and the command line's seed
// option set it, and the virtual clock will drive it when it exists.
#include <cstdint>

namespace platform {

// The 16-bit count the hardware shows: the low 16 bits of the virtual counter.
uint16_t ReadHardwareTimer();

// Sets the virtual counter.
void SetHardwareTimer(uint32_t count);

}  // namespace platform
