#pragma once
// The drive hand-over to the sound driver's streaming, stepped once per
// system idle call before the file requests: when the driver asks for the
// drive, the enter hook takes the drive semaphore, the driver is let onto the
// drive until it reports the drive free, and the leave hook gives the
// semaphore back.
//
// The rest of the sound driver interface (the remote-call transfer and the
// command set) comes with the sound work; until then the two driver answers
// the hand-over needs come through SdSetCdAccessDriver, and with none
// installed the hand-over does nothing.

using SdHookFunction = bool (*)();

// The driver's side of the hand-over: command 5 (SdSetCdAccess) and query
// 0x206 (SdGetCdAccessBusy).
struct SdCdAccessDriver {
  int (*setCdAccess)(int flag);  // reply word 0: non-zero while the driver wants the drive
  int (*getCdAccessBusy)();      // non-zero while the driver uses the drive
};

void SdSetCdAccessDriver(const SdCdAccessDriver* driver);
void SdSetEnterHookFunction(SdHookFunction fn);
void SdSetLeaveHookFunction(SdHookFunction fn);
// One step of the hand-over.
void SdAccessCDVDFunction();
// The hand-over state (0 idle, 1 driver on the drive, 2 waiting for it to
// start, 3 giving the drive back).
int SdGetAccessCDVDState();
