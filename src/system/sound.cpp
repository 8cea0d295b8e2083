#include "system/sound.h"

#include "sound/src/sdinterface.h"
#include "system/cdvd.h"
#include "system/semaphore.h"

bool EnterCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Lock(false); }

bool LeaveCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Unlock(); }

int Sound::SdInterfaceInit() {
  const int result = ::SdInterfaceInit();
  SdSetEnterHookFunction(EnterCDVDAccessSection);
  SdSetLeaveHookFunction(LeaveCDVDAccessSection);
  return result;
}

int Sound::SdSet(int id) { return ::SdSet(id); }
int Sound::SdSetCDMode() { return ::SdSetCDMode(); }
int Sound::SdSetCDHostIo(const char* path) { return ::SdSetCDHostIo(path); }
int Sound::SdMakeCDPos() { return ::SdMakeCDPos(); }
int Sound::SdFirstLoad() { return ::SdFirstLoad(); }
int Sound::SdGetLoadInfo() { return ::SdGetLoadInfo(); }
