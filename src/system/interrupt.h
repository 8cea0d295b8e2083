#pragma once
// Interrupt and DMA-completion handlers. The only one that does work is the
// VBLANK-start handler: it wakes the vblank job thread (core.h), which then
// flips, sends and samples the pads once per blank.

// The main thread's id; -255 until InitInterrupt.
extern int g_nMainThreadID;

// Ids of the installed interrupt-controller handlers.
extern int hIntcID_VBLANK_S, hIntcID_GS, hIntcID_VIF0, hIntcID_VIF1, hIntcID_VU0, hIntcID_VU1,
    hIntcID_TIM0, hIntcID_TIM1;
// Ids of the installed DMA-controller handlers.
extern int hDmacID_VIF0, hDmacID_VIF1, hDmacID_GIF, hDmacID_FROM_IPU, hDmacID_TO_IPU,
    hDmacID_TO_SPR;

// Records the main thread's id, installs every handler and enables its
// cause or channel. A handler the kernel refuses stops the program.
void InitInterrupt();

// Sets the main thread's priority (a lower number runs first).
void ChangeMainPrioroty(int nPriority);
