#include "sound/src/sdinterface.h"

namespace {

const SdCdAccessDriver* s_driver = nullptr;
int s_nReady = 0;
int s_nState = 0;
SdHookFunction s_pfnEnterCDVDAccessSection = nullptr;
SdHookFunction s_pfnLeaveCDVDAccessSection = nullptr;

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
