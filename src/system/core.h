#pragma once
// The program's spine: start-up and shutdown, the application-wide set-up
// and its reverse, the per-stage engine state every stage builds and tears
// down (InitGame/ExitGame), the frame (MainLoop, Draw) and its hand-over to
// the vblank side, and the system idle step the stage manager runs between
// stage phases.
//
// Time model (docs/time.md): the vblank job thread is a kernel step that the
// platform clock runs once per blank, after the VBLANK-start handler has
// woken it. Blanks pass only while the game thread waits for one, so the
// variables below are shared by the two sides on the one game thread.
//
// Start-up steps that depend on what is on the disc (the processor reboot,
// the module loads, the sound driver and its first load) are retried a
// bounded number of times and then stop the program with a message naming
// what was missing (docs/startup.md).
#include <cstdint>

#include "system/framestate.h"
#include "system/graphsetting.h"

class DisplayList;
class ScratchPad;
class ControllerEx;
class MemoryCard;
namespace platform {
class Card;
}

// The one display list and the scratchpad packet builder; null until the
// application makes them.
extern DisplayList* lpDL;
extern ScratchPad* lpSPR;
// The first player's pad.
extern ControllerEx* lpController;

// Which frame-buffer page is drawn next: 0 or 1. Written by Flip only (and
// reset by InitGame while no frame is pending).
extern int nFlipPage;
// When false, Flip does not swap the buffers.
extern bool bFlipEnable;
// A finished frame waits to be flipped: set by the main thread under the
// hand-over semaphore, cleared by the vblank job thread after the flip.
extern bool s_bFlipEnable;
// The current stage's frame loop goes on while true: InitGame sets it,
// Leave clears it.
extern bool bActive;
// When true the process walk is skipped; nothing in the program sets it.
extern bool bPauseSystem;
// Blanks since the last flip; starts at 2 and stops at 255.
extern int s_VblankCounter;
// The hand-over semaphore and the vblank job thread; -255 until created.
extern int nSemaID;
extern int nControllerTh;

// ---- the program run
// The whole run after the runtime's own set-up: boot screen, start-up,
// the application with its stage sequence, shutdown. Returns 0.
int RunEngine();
// Input/output processor reboot and module loading.
void StartupSystem();
// The eight modules in order, each retried a bounded number of times.
void LoadModules();
// Drive shut-down and the end of the remote-call layer.
void ShutdownSystem();
// Init steps, the stage sequence, exit steps.
void Application();
void InitApplication();
void ExitApplication();
void InitGraphics();
void ExitGraphics();
void InitSound();
void ExitSound();
void InitPeriferal();
void ExitPeriferal();

// ---- the memory card
// The card in port 0 that start-up opens the command queue on (null: no
// card). Set before RunEngine; the caller keeps it alive for the run.
void SetCardDevice(platform::Card* card);
// The command queue InitPeriferal makes and the save data drives; its
// executor runs in the system idle step. Null outside InitPeriferal ..
// ExitPeriferal.
MemoryCard* GetMemoryCard();
// Reads the first `size` bytes of a disc file into dst straight from the
// medium in the drive, leaving the drive's command state alone: a name the
// archive holds ("ICON_N.ICO"), else a path of the disc's own directory.
// The bytes read (fewer for a shorter file), or -1 when the file is on
// neither or cannot be read. The card queue's copies from the disc go
// through it.
int ReadDiscFileHead(const char* discName, void* dst, uint32_t size);

// ---- per stage
void InitGame(bool bUseAccumlationBuffer, SCREENMODE nScreenMode);
void ExitGame();

// ---- the frame
// One frame: save step, process walk, system work, the display list, the
// capture step and the hand-over. Returns bActive.
bool MainLoop();
// Fills the display list from all enabled cameras.
void Draw();
// The system idle step: disc status and type, the drive hand-over to the
// sound driver, one step of the first pending file request, and the memory
// card's pending command.
void Idle();
// Ends the current stage's frame loop at the end of the current frame.
void Leave();
bool IsSystemPaused();
void ScreenShot();
// GetCurrentPage, GetDL, GetSPR, SetSPR, GetVblankJobThreadID: framestate.h.

// ---- DMA and the system counter
void DevInit();
void InitDMA();
// Waits until the from-scratchpad transfer has completed (at once here:
// the stand-in completes every transfer when it is made).
void WaitDMA();
// The 16-bit count of the bus-clock/256 timer (576,000 counts per second).
unsigned short GetSystemCount();
void InitSystemCount();

// ---- empty hooks, called at their places
void DrawDebugInfo();
void DrawDebugCommand();
void SendDebugInfoToDisplayList();
void CreateSysFont();
void DestroySysFont();

// ---- the vblank side (interrupt.h installs the handler that wakes it)
// Sets the main thread to priority 20, then makes the hand-over semaphore
// (maximum 2, available once) and starts the vblank job thread at priority
// 10. A semaphore or thread the kernel cannot make stops the program: the
// main loop would otherwise wait for ever for a flip that never comes.
void CreateVblankJobThread();
// Take / give back the hand-over semaphore; nothing when it does not exist.
void WaitSemaphore();
void ReleaseSemaphore();
// The buffer swap, run by the vblank job thread on the blank it flips.
void Flip();
// The end of every frame: hands the finished frame to the vblank side
// (s_bFlipEnable set under the semaphore), then lets blanks pass until the
// vblank job thread has flipped and sent it. In steady running that costs
// two blanks. A frame that is never flipped (no VBLANK-start handler, no
// job thread) stops the program as a deadlock.
void HandOverFrame();

// ---- ours: observing the run
// Pictures handed over since start-up.
uint32_t GetFrameCount();
// System idle steps run since start-up.
uint32_t GetIdleStepCount();
// Called at the end of every MainLoop, after the hand-over, with the count
// of pictures so far.
using FrameHook = void (*)(uint32_t frame, void* ctx);
void SetFrameHook(FrameHook hook, void* ctx);

// Tries before a start-up step that depends on the disc gives up.
constexpr int kIopRebootTries = 8;
constexpr int kModuleLoadTries = 8;
