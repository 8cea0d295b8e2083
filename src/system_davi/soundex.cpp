/*
 * Forwards sound calls to the global driver interface and adds two polled state machines on static
 * state: a watchdog on the background music and a sound bank load. Callers repeat CheckBGMUttering
 * until it returns false and SdLoad until it returns true. Reset puts both back to their start.
 */
#include "system_davi/soundex.h"

#include "platform/fatal.h"
#include "sound/src/sdinterface.h"

uint8_t SoundEx::s_bBGMReCheck = 0;
int SoundEx::m_nSdLoadState = 0;
int SoundEx::s_nSdLoadID = 0;
int SoundEx::s_nSdLoadPendingA = 0;
int SoundEx::s_nSdLoadPendingB = 0;

// The leading :: in these forwarders matters: without it each would call itself without end.
int SoundEx::SdGetCdStatus() { return ::SdGetCdStatus(); }
int SoundEx::SdSetVolumeModeBgm(int level) { return ::SdSetVolumeModeBgm(level); }
int SoundEx::SdSetVolumeModeSe(int level) { return ::SdSetVolumeModeSe(level); }
int SoundEx::SdSetVolumeModeAnnounce(int level) { return ::SdSetVolumeModeAnnounce(level); }
int SoundEx::SdSetBoatSpeed(int id, int speed) { return ::SdSetBoatSpeed(id, speed); }
int SoundEx::SdSetBoatSpeed_VS1P(int id, int speed) { return ::SdSetBoatSpeed_VS1P(id, speed); }
int SoundEx::SdSetBoatSpeed_VS2P(int id, int speed) { return ::SdSetBoatSpeed_VS2P(id, speed); }
int SoundEx::SdChangeBoatMode_SOLO(int mode) { return ::SdChangeBoatMode_SOLO(mode); }
int SoundEx::SdChangeBoatMode_VS1P(int mode) { return ::SdChangeBoatMode_VS1P(mode); }
int SoundEx::SdChangeBoatMode_VS2P(int mode) { return ::SdChangeBoatMode_VS2P(mode); }
int SoundEx::SdSetPauseVolDown() { return ::SdSetPauseVolDown(); }
int SoundEx::SdSetPauseVolDownClr() { return ::SdSetPauseVolDownClr(); }
int SoundEx::SdSetSurround(int id, uint8_t a, uint8_t b, uint8_t c) { return ::SdSetSurround(id, a, b, c); }

void SoundEx::Reset() {
  Sound::Reset();
  s_bBGMReCheck = 0;
  m_nSdLoadState = 0;
  s_nSdLoadID = 0;
  s_nSdLoadPendingA = 0;
  s_nSdLoadPendingB = 0;
}

bool SoundEx::CheckBGMUttering() {
  if (SdGetPlayBgm() == 0) {
    s_nBGMReadWaitTime = 0;
    s_bBGMReCheck = 0;
    return false;
  }
  // Music that stays busy gets two waits of kWatchdogFrames calls. The first ends by sending the
  // check request and still answers true; the second gives up with false. With a limit of 10, call
  // 10 sends the request and call 20 returns false.
  if (++s_nBGMReadWaitTime < kWatchdogFrames) return true;
  s_nBGMReadWaitTime = 0;
  if (s_bBGMReCheck != 0) {
    s_bBGMReCheck = 0;
    return false;
  }
  SdSet(kMusicCheckRequest);
  s_bBGMReCheck = 1;
  return true;
}

bool SoundEx::SdLoad(int a, int b) {
  switch (m_nSdLoadState) {
    case 0:
      SdSet(kStopAllRequest);
      [[fallthrough]];
    case 1:
    case 2:
      Sound::SdLoad(a, b);
      s_nSdLoadPendingA = a;
      s_nSdLoadPendingB = b;
      m_nSdLoadState = 3;
      [[fallthrough]];
    // Later polls enter here, so the stop and load requests are not sent again while the driver
    // works.
    case 3: {
      int info = SdGetLoadInfo();
      if (info == kSdLoadFailed) {
        platform::Fatal("sound bank %d could not be loaded into slot %d: %s", s_nSdLoadPendingA, s_nSdLoadPendingB,
                        SdIsInterfaceReady() ? "the sound driver reports the load failed (see the sound record)"
                                             : "the sound driver interface is not bound");
      }
      if (info != 0) return false;
      s_nSdLoadID = s_nSdLoadPendingA;
      m_nSdLoadState = 0;
      // If bank 5 was pending for slot 1 and the caller now asks for bank 7, the end of 5 does not
      // count: state 0 makes the nested call request 7.
      if (s_nSdLoadPendingA == a && s_nSdLoadPendingB == b) return true;
      // The load that finished was an earlier request; now this one.
      return SdLoad(a, b);
    }
    default:
      return false;
  }
}
