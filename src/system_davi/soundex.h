#pragma once
// The game's sound additions: volumes by channel, boat engines, the pause
// lowering, surround sources, the music watchdog and the staged load a
// scene runs when it starts.
#include <cstdint>

#include "system/sound.h"

class SoundEx : public Sound {
 public:
  static int SdGetCdStatus();
  static int SdSetVolumeModeBgm(int level);
  static int SdSetVolumeModeSe(int level);
  static int SdSetVolumeModeAnnounce(int level);
  static int SdSetBoatSpeed(int id, int speed);
  static int SdSetBoatSpeed_VS1P(int id, int speed);
  static int SdSetBoatSpeed_VS2P(int id, int speed);
  static int SdChangeBoatMode_SOLO(int mode);
  static int SdChangeBoatMode_VS1P(int mode);
  static int SdChangeBoatMode_VS2P(int mode);
  static int SdSetPauseVolDown();
  static int SdSetPauseVolDownClr();
  static int SdSetSurround(int id, uint8_t a, uint8_t b, uint8_t c);

  // Once per frame by its user: true while music plays, except once every
  // 300 calls; every other 150th call sends the music check request (0x407).
  static bool CheckBGMUttering();

  // Once per frame until it returns true: loads (a, b) after stopping every
  // sound. The first call sends the stop request, the load and the first
  // poll; later calls poll. True when the load of these arguments has
  // finished (s_nSdLoadID is then a).
  //
  // Called with other arguments while a load is pending, it first finishes
  // the pending load (recording its a), then starts the new one: a finished
  // load is never reported for arguments that were not loaded. A load the
  // driver reports failed stops the program with a message: the disc's
  // sound data is broken.
  static bool SdLoad(int a, int b);

  // Back to power-on (and Sound::Reset): no staged load pending, no
  // finished one recorded, the music check not sent. A power-on binds a
  // driver with nothing loading, so a load left pending by an earlier run
  // in the same process would otherwise be taken as finished on its first
  // poll (SdGetLoadInfo answers 0) and its bank reported in when it never
  // was.
  static void Reset();

  // The music request was sent in the current 300-call cycle.
  static uint8_t s_bBGMReCheck;
  // The step of SdLoad: 0 idle, 1 and 2 load to request, 3 waiting.
  static int m_nSdLoadState;
  // The a of the last finished SdLoad.
  static int s_nSdLoadID;
  // The arguments of the load being waited for.
  static int s_nSdLoadPendingA;
  static int s_nSdLoadPendingB;
};
