// The scratchpad accessors belong to the core with the display list's.
// Until the core defines them, these stand in; being weak, the core's own
// definitions replace them at link time.
#include "scratchpad.h"

__attribute__((weak)) ScratchPad* lpSPR = nullptr;

__attribute__((weak)) ScratchPad* GetSPR() { return lpSPR; }
__attribute__((weak)) void SetSPR(ScratchPad* spr) { lpSPR = spr; }
