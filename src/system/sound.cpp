/*
 * Forwards sound requests to the driver interface and adds a per-frame watchdog for voice reads
 * and a bounded start-up wait. SdInterfaceInit has to come before the requests, and it also gives
 * the driver the two hooks through which it shares the disc drive's semaphore. WaitFirstLoad then
 * follows SdFirstLoad.
 */
#include "system/sound.h"

#include "platform/clock.h"
#include "platform/fatal.h"
#include "sound/src/sdinterface.h"
#include "system/cdvd.h"
#include "system/semaphore.h"

int Sound::s_nVoiceReadWaitTime = 0;
int Sound::s_nBGMReadWaitTime = 0;

int Sound::SdInterfaceInit() {
  int result = ::SdInterfaceInit();
  // A failed bind is not papered over: no hooks, and the caller sees -1
  // with the interface down.
  if (!SdIsInterfaceReady()) return result;
  SdSetEnterHookFunction(&EnterCDVDAccessSection);
  SdSetLeaveHookFunction(&LeaveCDVDAccessSection);
  return result;
}

bool EnterCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Lock(false); }

bool LeaveCDVDAccessSection() { return Cdvd::InstanceCDVDSemaphore()->Unlock(); }

// The leading :: is needed in these forwards: without it the name would resolve to the member
// itself and recurse without end.
int Sound::SdSet(int id) { return ::SdSet(id); }
int Sound::SdSetEx(int id, uint16_t a, uint16_t b, uint16_t c) { return ::SdSetEx(id, a, b, c); }
int Sound::SdSetPos(int id, uint8_t pos) { return ::SdSetPos(id, pos); }
int Sound::SdSetPosVol(int id, uint8_t pos, uint8_t vol) { return ::SdSetPosVol(id, pos, vol); }

int Sound::SdSetCDMode() { return ::SdSetCDMode(); }
int Sound::SdSetCDHostIo(const char* path) { return ::SdSetCDHostIo(path); }
int Sound::SdMakeCDPos() { return ::SdMakeCDPos(); }
int Sound::SdFirstLoad() { return ::SdFirstLoad(); }
int Sound::SdLoad(int a, int b) { return ::SdLoad(a, b); }
int Sound::SdGetLoadInfo() { return ::SdGetLoadInfo(); }

int Sound::SdVoiceBusyCheck() { return ::SdVoiceBusyCheck(); }
int Sound::SdVoiceBusyCheckEx(int n) { return ::SdVoiceBusyCheckEx(n); }
int Sound::SdVoiceReadCheck() { return ::SdVoiceReadCheck(); }
int Sound::SdGetPlayBgm() { return ::SdGetPlayBgm(); }
int Sound::SdPlayBackCheck(uint16_t id) { return ::SdPlayBackCheck(id); }

void Sound::Reset() {
  s_nVoiceReadWaitTime = 0;
  s_nBGMReadWaitTime = 0;
}

bool Sound::CheckVoiceRead() {
  // A single idle answer clears the count, so only an unbroken run of pending reads reaches the
  // limit.
  if (SdVoiceReadCheck() == 0) {
    s_nVoiceReadWaitTime = 0;
    return false;
  }
  // Calls 1 to 149 of a run return here. Call 150 restarts the count and sends the request, yet
  // still returns true because the read is pending.
  if (++s_nVoiceReadWaitTime < kWatchdogFrames) return true;
  s_nVoiceReadWaitTime = 0;
  SdSet(kVoiceReadRequest);
  return true;
}

uint32_t Sound::WaitFirstLoad() {
  // Starts at 1 because a blank passes before the first poll, so even a load already finished
  // returns 1.
  for (uint32_t blanks = 1;; ++blanks) {
    platform::Clock::SyncV();
    int info = SdGetLoadInfo();
    if (info == 0) return blanks;
    if (info == kSdLoadFailed) {
      platform::Fatal(SdIsInterfaceReady()
                          ? "the first sound load failed: the sound driver could not read its data (its reason is printed above "
                            "and kept in the sound record)"
                          : "the first sound load was never sent: the sound driver interface is not bound");
    }
    // Tested after the success check, so a load that finishes on blank 1800 still returns
    // normally.
    if (blanks >= kFirstLoadBlanks) {
      platform::Fatal("the first sound load did not finish in %u blanks (the driver still answers %d)", kFirstLoadBlanks,
                      info);
    }
  }
}
