#pragma once
// The console's free-running hardware timer (EE timer 0), which the engine
// reads to seed its random generator. There is no real counter behind it:
// it runs with the virtual clock (Clock::Timer0, bus clock / 256 at each
// blank), so a run depends on nothing but its inputs. Setting it (tests, the
// command line's seed option) makes it show that value at that moment; it
// then runs on with the blanks.
#include <cstdint>

namespace platform {

// The 16-bit count the hardware shows: the low 16 bits of the virtual counter.
uint16_t ReadHardwareTimer();

// Sets the counter to `count` now.
void SetHardwareTimer(uint32_t count);

}  // namespace platform
