#include "platform/timer.h"

#include "platform/clock.h"

namespace platform {
namespace {
// The counter reads the virtual clock's timer, shifted by the value last set:
// setting it (the --seed option, tests) pins what it shows at that moment,
// and it then runs on with the blanks.
uint32_t g_timerOffset = 0;
uint16_t g_clockAtSet = 0;
}  // namespace

uint16_t ReadHardwareTimer() {
  const uint32_t since = static_cast<uint16_t>(Clock::Timer0() - g_clockAtSet);
  return static_cast<uint16_t>((g_timerOffset + since) & 0xFFFFu);
}

void SetHardwareTimer(uint32_t count) {
  g_timerOffset = count;
  g_clockAtSet = Clock::Timer0();
}

}  // namespace platform
