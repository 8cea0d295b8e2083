/*
 * Holds one process-wide 32-bit count; 0x12345 reads back as 0x2345.
 */
#include "platform/timer.h"

namespace platform {
namespace {
uint32_t g_timerCount = 0;
}

uint16_t ReadHardwareTimer() { return static_cast<uint16_t>(g_timerCount & 0xFFFFu); }

void SetHardwareTimer(uint32_t count) { g_timerCount = count; }

}  // namespace platform
