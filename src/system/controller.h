#pragma once
// Pad input. So far only the per-blank entry point that the vblank job
// thread calls exists; the controllers, their modes, triggers, repeat and
// vibration are completed here with the pad layer.

// Reads both pads; drives vibration too when `second` is false (the blank
// on which a frame is flipped, so once per frame).
void UpdateController2Cycle(bool second);

// Until the pads are read here, each cycle is reported to this hook, so that
// the vblank pacing of sampling and vibration can be observed. Returns the
// previous hook.
using ControllerCycleHook = void (*)(bool second);
ControllerCycleHook SetControllerCycleHook(ControllerCycleHook hook);
