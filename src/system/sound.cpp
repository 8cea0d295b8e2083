#include "system/sound.h"

#include "system/cdvd.h"
#include "system/semaphore.h"

bool EnterCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Lock(false); }

bool LeaveCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Unlock(); }
