/*
 * Puts a handler on eight interrupt causes and six DMA channels, then enables them. InitInterrupt
 * must run on the main thread, since it records the calling thread's id, which ChangeMainPrioroty
 * uses later. After that the kernel drives the code: the VBLANK-start handler wakes the vblank job
 * thread, and the other handlers just synchronise memory. The ids the kernel returns are kept in
 * the globals.
 */
#include "system/interrupt.h"

#include <initializer_list>

#include "platform/fatal.h"
#include "platform/kernel.h"
#include "system/framestate.h"

using platform::Kernel;

int g_nMainThreadID = -255;

// The value -1 means not installed. Installed lets only positive ids through, so once
// InitInterrupt has returned these are all above 0.
int hIntcID_VBLANK_S = -1, hIntcID_GS = -1, hIntcID_VIF0 = -1, hIntcID_VIF1 = -1, hIntcID_VU0 = -1,
    hIntcID_VU1 = -1, hIntcID_TIM0 = -1, hIntcID_TIM1 = -1;
int hDmacID_VIF0 = -1, hDmacID_VIF1 = -1, hDmacID_GIF = -1, hDmacID_FROM_IPU = -1,
    hDmacID_TO_IPU = -1, hDmacID_TO_SPR = -1;

namespace {

// Every handler ends with a memory synchronisation. Interrupt-controller
// handlers return 0 and DMA-controller handlers 1; the stand-in kernel runs
// the whole chain whatever they return.
int hIntcVBLANK_S(int, void*) {
  // The id is fetched anew on each blank, so the job thread may start after this handler is
  // installed. An id of 0 or below wakes nothing.
  int thread = GetVblankJobThreadID();
  if (thread > 0) {
    Kernel::WakeThread(thread);
  }
  Kernel::SyncMemory();
  return 0;
}

// Shared body of the interrupt-controller handlers that have no work of their own.
int hIntcQuiet(int, void*) {
  Kernel::SyncMemory();
  return 0;
}

// Differs from hIntcQuiet in the return value, 1, which is the DMA-controller convention.
int hDmacQuiet(int, void*) {
  Kernel::SyncMemory();
  return 1;
}

int hIntcGS(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcVIF0(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcVIF1(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcVU0(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcVU1(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcTIM0(int c, void* a) { return hIntcQuiet(c, a); }
int hIntcTIM1(int c, void* a) { return hIntcQuiet(c, a); }

int hDmacVIF0(int c, void* a) { return hDmacQuiet(c, a); }
int hDmacVIF1(int c, void* a) { return hDmacQuiet(c, a); }
int hDmacGIF(int c, void* a) { return hDmacQuiet(c, a); }
int hDmacFROM_IPU(int c, void* a) { return hDmacQuiet(c, a); }
int hDmacTO_IPU(int c, void* a) { return hDmacQuiet(c, a); }
int hDmacTO_SPR(int c, void* a) { return hDmacQuiet(c, a); }

// Passes a good id straight through, so that installing, checking and storing fit in one
// expression. Zero counts as a refusal, like a negative result.
int Installed(int id, const char* what) {
  if (id <= 0) {
    platform::Fatal("cannot install the %s handler (kernel result %d)", what, id);
  }
  return id;
}

}  // namespace

void InitInterrupt() {
  g_nMainThreadID = Kernel::CurrentThread();

  hIntcID_VBLANK_S = Installed(
      Kernel::InstallInterruptHandler(platform::kCauseVblankStart, hIntcVBLANK_S, nullptr), "VBLANK-start");
  hIntcID_GS = Installed(Kernel::InstallInterruptHandler(platform::kCauseGs, hIntcGS, nullptr), "GS");
  hIntcID_VIF0 = Installed(Kernel::InstallInterruptHandler(platform::kCauseVif0, hIntcVIF0, nullptr), "VIF0");
  hIntcID_VIF1 = Installed(Kernel::InstallInterruptHandler(platform::kCauseVif1, hIntcVIF1, nullptr), "VIF1");
  hIntcID_VU0 = Installed(Kernel::InstallInterruptHandler(platform::kCauseVu0, hIntcVU0, nullptr), "VU0");
  hIntcID_VU1 = Installed(Kernel::InstallInterruptHandler(platform::kCauseVu1, hIntcVU1, nullptr), "VU1");
  hIntcID_TIM0 = Installed(Kernel::InstallInterruptHandler(platform::kCauseTimer0, hIntcTIM0, nullptr), "timer 0");
  hIntcID_TIM1 = Installed(Kernel::InstallInterruptHandler(platform::kCauseTimer1, hIntcTIM1, nullptr), "timer 1");
  // Causes are enabled only after all eight handlers are in place, so none of them is switched on
  // here before it has its handler.
  for (int cause : {platform::kCauseVblankStart, platform::kCauseGs, platform::kCauseVif0, platform::kCauseVif1,
                    platform::kCauseVu0, platform::kCauseVu1, platform::kCauseTimer0, platform::kCauseTimer1}) {
    Kernel::EnableInterrupt(cause);
  }

  hDmacID_VIF0 = Installed(Kernel::InstallDmaHandler(platform::kDmaVif0, hDmacVIF0, nullptr), "VIF0 DMA");
  hDmacID_VIF1 = Installed(Kernel::InstallDmaHandler(platform::kDmaVif1, hDmacVIF1, nullptr), "VIF1 DMA");
  hDmacID_GIF = Installed(Kernel::InstallDmaHandler(platform::kDmaGif, hDmacGIF, nullptr), "GIF DMA");
  hDmacID_FROM_IPU =
      Installed(Kernel::InstallDmaHandler(platform::kDmaFromIpu, hDmacFROM_IPU, nullptr), "from-IPU DMA");
  hDmacID_TO_IPU = Installed(Kernel::InstallDmaHandler(platform::kDmaToIpu, hDmacTO_IPU, nullptr), "to-IPU DMA");
  hDmacID_TO_SPR =
      Installed(Kernel::InstallDmaHandler(platform::kDmaToSpr, hDmacTO_SPR, nullptr), "to-scratchpad DMA");
  // Same order for DMA: every channel has its handler before the first one is enabled.
  for (int channel : {platform::kDmaVif0, platform::kDmaVif1, platform::kDmaGif, platform::kDmaFromIpu,
                      platform::kDmaToIpu, platform::kDmaToSpr}) {
    Kernel::EnableDmaInterrupt(channel);
  }
}

// Call InitInterrupt first; until then the id passed on is the -255 placeholder.
void ChangeMainPrioroty(int nPriority) { Kernel::SetThreadPriority(g_nMainThreadID, nPriority); }
