#include "sound/src/sdinterface.h"

#include "platform/fatal.h"
#include "platform/iop.h"

namespace {

const SdCdAccessDriver* s_driver = nullptr;
int s_nReady = 0;
int s_nState = 0;
SdHookFunction s_pfnEnterCDVDAccessSection = nullptr;
SdHookFunction s_pfnLeaveCDVDAccessSection = nullptr;

bool s_bInitFlag = false;
// Polls of SdGetLoadInfo for which the load in progress still answers busy.
int s_nLoadPolls = 0;
constexpr int kFirstLoadPolls = 2;

// The driver's server is known once its module runs on the processor.
int BindRpc() { return platform::Iop::IsModuleLoaded("MAIN.IRX") ? 1 : 0; }

int SdSetCdAccess(int flag) { return s_driver->setCdAccess(flag); }
int SdGetCdAccessBusy() { return s_driver->getCdAccessBusy(); }

}  // namespace

void SdSetCdAccessDriver(const SdCdAccessDriver* driver) {
  s_driver = driver;
  s_nReady = driver != nullptr ? -1 : 0;
  s_nState = 0;
}

void SdSetEnterHookFunction(SdHookFunction fn) { s_pfnEnterCDVDAccessSection = fn; }

void SdSetLeaveHookFunction(SdHookFunction fn) { s_pfnLeaveCDVDAccessSection = fn; }

int SdGetAccessCDVDState() { return s_nState; }

void SdAccessCDVDFunction() {
  if (s_nReady == 0) return;
  switch (s_nState) {
    case 0:
      if (SdSetCdAccess(1) == 0) return;  // the driver does not want the drive
      if (s_pfnEnterCDVDAccessSection != nullptr && !s_pfnEnterCDVDAccessSection()) return;  // a file holds it
      s_nState = 1;
      SdSetCdAccess(0);  // the driver may use the drive
      s_nState = SdGetCdAccessBusy() != 0 ? 1 : 2;
      return;
    case 1:
      if (SdGetCdAccessBusy() != 0) return;
      SdSetCdAccess(1);
      s_nState = 3;
      return;
    case 2:
      if (SdGetCdAccessBusy() != 0) s_nState = 1;
      return;
    case 3:
      SdSetCdAccess(1);
      if (s_pfnLeaveCDVDAccessSection != nullptr && !s_pfnLeaveCDVDAccessSection()) return;
      s_nState = 0;
      return;
    case 4:
    default:
      s_nState = 0;
      return;
  }
}

int SdInterfaceInit() {
  if (s_bInitFlag) {
    return -1;
  }
  int tries = 1;
  while (BindRpc() == 0) {
    if (tries >= kSdBindTries) {
      platform::Fatal("cannot bind the sound driver after %d tries: MAIN.IRX is not running on "
                      "the input/output processor",
                      tries);
    }
    ++tries;
  }
  s_bInitFlag = true;
  return 1;
}

bool SdIsInitialised() { return s_bInitFlag; }

int SdSet(int id) {
  (void)id;
  return 0;
}

int SdSetCDMode() { return 0; }

int SdSetCDHostIo(const char* path) {
  (void)path;
  return 0;
}

int SdMakeCDPos() { return 0; }

int SdFirstLoad() {
  s_nLoadPolls = kFirstLoadPolls;
  return 0;
}

int SdGetLoadInfo() {
  if (s_nLoadPolls > 0) {
    --s_nLoadPolls;
    return 1;
  }
  return 0;
}

void SdInterfaceReset() {
  s_bInitFlag = false;
  s_nLoadPolls = 0;
  s_driver = nullptr;
  s_nReady = 0;
  s_nState = 0;
  s_pfnEnterCDVDAccessSection = nullptr;
  s_pfnLeaveCDVDAccessSection = nullptr;
}
