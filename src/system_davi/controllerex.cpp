#include "system_davi/controllerex.h"

// Nothing schedules a motor yet, so there is nothing to stop or clear.
void StopVibrationAll() {}

void Inits_VibrationInfo() {}
