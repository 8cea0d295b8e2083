// The display-list and scratchpad accessors belong to the core. Until the
// core defines them, these stand in; being weak, the core's own definitions
// replace them at link time.
#include "displaylist.h"
#include "scratchpad.h"

__attribute__((weak)) DisplayList* lpDL = nullptr;
__attribute__((weak)) ScratchPad* lpSPR = nullptr;

__attribute__((weak)) DisplayList* GetDL() { return lpDL; }
__attribute__((weak)) ScratchPad* GetSPR() { return lpSPR; }
__attribute__((weak)) void SetSPR(ScratchPad* spr) { lpSPR = spr; }
