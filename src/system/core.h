#pragma once
// The program's spine: start-up, the frame and its hand-over to the vblank
// side. What exists so far is the vblank side (the job thread, its
// semaphore, Flip) and the frame hand-over the main loop ends with; start-up,
// InitGame/ExitGame and the main loop itself are completed in core.cpp.
//
// Time model (docs/time.md): the vblank job thread is a kernel step that the
// platform clock runs once per blank, after the VBLANK-start handler has
// woken it. Blanks pass only while the game thread waits for one, so the
// variables below are shared by the two sides on the one game thread.

class DisplayList;

// The one display list; null until the application makes it.
extern DisplayList* lpDL;

// Which frame-buffer page is drawn next: 0 or 1. Written by Flip only.
extern int nFlipPage;
// When false, Flip does not swap the buffers.
extern bool bFlipEnable;
// A finished frame waits to be flipped: set by the main thread under the
// hand-over semaphore, cleared by the vblank job thread after the flip.
extern bool s_bFlipEnable;
// Blanks since the last flip; starts at 2 and stops at 255.
extern int s_VblankCounter;
// The hand-over semaphore and the vblank job thread; -255 until created.
extern int nSemaID;
extern int nControllerTh;

// Sets the main thread to priority 20, then makes the hand-over semaphore
// (maximum 2, available once) and starts the vblank job thread at priority
// 10. A semaphore or thread the kernel cannot make stops the program: the
// main loop would otherwise wait for ever for a flip that never comes.
void CreateVblankJobThread();
int GetVblankJobThreadID();

// Take / give back the hand-over semaphore; nothing when it does not exist.
void WaitSemaphore();
void ReleaseSemaphore();

// The buffer swap, run by the vblank job thread on the blank it flips.
void Flip();
int GetCurrentPage();
DisplayList* GetDL();

// The end of every frame: hands the finished frame to the vblank side
// (s_bFlipEnable set under the semaphore), then lets blanks pass until the
// vblank job thread has flipped and sent it. In steady running that costs
// two blanks. A frame that is never flipped (no VBLANK-start handler, no
// job thread) stops the program as a deadlock.
void HandOverFrame();
