#include "system/core.h"

#include <cstddef>

#include "platform/clock.h"
#include "platform/fatal.h"
#include "platform/kernel.h"
#include "system/controller.h"
#include "system/displaylist.h"
#include "system/interrupt.h"

using platform::Kernel;

DisplayList* lpDL = nullptr;
int nFlipPage = 0;
bool bFlipEnable = false;
bool s_bFlipEnable = false;
int s_VblankCounter = 2;
int nSemaID = -255;
int nControllerTh = -255;

namespace {

constexpr int kMainThreadPriority = 20;
constexpr int kVblankJobPriority = 10;
constexpr int kVblankCounterMax = 255;

// The job thread's stack, as the kernel asks for one; its steps actually run
// on the game thread's stack.
alignas(16) unsigned char s_vblankJobStack[0x4000];

// The thread's code before its first sleep.
void VblankJobThreadStart() { s_VblankCounter = 2; }

// One pass of the thread's loop, run once per blank on which the VBLANK-start
// handler woke it; returning is going back to sleep.
void VblankJobThread() {
  WaitSemaphore();
  if (s_bFlipEnable && s_VblankCounter >= 2) {
    s_VblankCounter = 0;
  }
  if (s_VblankCounter == 0) {
    // A flip is due: swap, send the finished list, free the main thread,
    // and sample the pads with vibration (once per flipped frame).
    Flip();
    if (lpDL != nullptr) {
      lpDL->SendToVU();
    }
    s_bFlipEnable = false;
    UpdateController2Cycle(false);
  } else {
    UpdateController2Cycle(true);
  }
  if (s_VblankCounter < kVblankCounterMax) {
    ++s_VblankCounter;
  }
  Kernel::WriteBackDataCache();
  ReleaseSemaphore();
}

}  // namespace

void CreateVblankJobThread() {
  ChangeMainPrioroty(kMainThreadPriority);

  platform::SemaParam param;
  param.maxCount = 2;
  param.initCount = 0;
  param.option = 0;
  nSemaID = Kernel::NewSemaphore(param, "the frame hand-over");
  if (nSemaID <= 0) {
    platform::Fatal("cannot create the frame hand-over semaphore (kernel result %d)", nSemaID);
  }
  Kernel::Release(nSemaID);  // starts available

  platform::ThreadDesc desc;
  desc.start = VblankJobThreadStart;
  desc.step = VblankJobThread;
  desc.stack = s_vblankJobStack;
  desc.stackSize = sizeof s_vblankJobStack;
  desc.priority = kVblankJobPriority;
  nControllerTh = Kernel::NewThread(desc);
  if (nControllerTh <= 0) {
    platform::Fatal("cannot create the vblank job thread (kernel result %d)", nControllerTh);
  }
  Kernel::BeginThread(nControllerTh);
}

int GetVblankJobThreadID() { return nControllerTh; }

void WaitSemaphore() {
  if (nSemaID >= 0) {
    Kernel::Acquire(nSemaID);
  }
}

void ReleaseSemaphore() {
  if (nSemaID >= 0) {
    Kernel::Release(nSemaID);
  }
}

void Flip() {
  // The double-buffer swap and the drawing offset of the next page go
  // through the screen-mode settings once they exist; until then a flip
  // only turns the page.
  if (bFlipEnable) {
    Kernel::WriteBackDataCache();
    nFlipPage ^= 1;
  }
}

int GetCurrentPage() { return nFlipPage; }

DisplayList* GetDL() { return lpDL; }

void HandOverFrame() {
  WaitSemaphore();
  s_bFlipEnable = true;
  ReleaseSemaphore();
  platform::Clock::WaitWhile(
      [] {
        Kernel::WriteBackDataCache();
        return s_bFlipEnable;
      },
      "the vblank job thread to flip the finished frame");
}
