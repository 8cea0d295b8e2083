#pragma once
// The engine's sound requests. Game code never calls the driver interface
// directly: it goes through these static operations, which forward to the
// driver (src/sound/src/sdinterface) and add the polled voice-read watchdog
// and the bounded wait for the first load.
#include <cstdint>

class Sound {
 public:
  // Frames a voice read or the music may go before its watchdog request.
  static constexpr int kWatchdogFrames = 150;
  // Blanks start-up waits for the first load before it gives up: 30 s of
  // picture, against well under one second for the sample disc's bank.
  static constexpr uint32_t kFirstLoadBlanks = 1800;
  // Control requests of the driver.
  static constexpr int kStopAllRequest = 0x400;
  static constexpr int kMusicCheckRequest = 0x407;
  static constexpr int kVoiceReadRequest = 0x410;

  // Binds the driver and, once it is up, installs the drive hand-over hooks.
  // Returns what the interface returned: 1 when done, -1 when it was
  // already up or the bind failed (then nothing is installed, and every
  // later request goes unsent: SdIsInterfaceReady() is false).
  static int SdInterfaceInit();

  // Requests.
  static int SdSet(int id);
  static int SdSetEx(int id, uint16_t a, uint16_t b, uint16_t c);
  static int SdSetPos(int id, uint8_t pos);
  static int SdSetPosVol(int id, uint8_t pos, uint8_t vol);

  // Streaming set-up and loads.
  static int SdSetCDMode();
  static int SdSetCDHostIo(const char* path);
  static int SdMakeCDPos();
  static int SdFirstLoad();
  static int SdLoad(int a, int b);
  static int SdGetLoadInfo();

  // Queries.
  static int SdVoiceBusyCheck();
  static int SdVoiceBusyCheckEx(int n);
  static int SdVoiceReadCheck();
  static int SdGetPlayBgm();
  static int SdPlayBackCheck(uint16_t id);

  // Once per frame by its user: true while a voice is being read; after
  // 150 such frames in a row it sends the voice-read watchdog request
  // (0x410) and starts counting again.
  static bool CheckVoiceRead();

  // Start-up's wait for the first load (after SdFirstLoad): one blank, then
  // a poll of SdGetLoadInfo per blank until it answers 0. A load the driver
  // reports failed, or one still going after kFirstLoadBlanks, stops the
  // program with a message. Returns the blanks waited.
  static uint32_t WaitFirstLoad();

  // Back to power-on: both watchdog counts at 0. Start-up (InitSound)
  // calls it through SoundEx::Reset before it binds the driver, so a second
  // power-on in one process (a test, a benchmark) counts from 0 as the
  // first did, not from where the last run stopped.
  static void Reset();

  // Polls of CheckVoiceRead while a read is pending, and of
  // SoundEx::CheckBGMUttering while music plays.
  static int s_nVoiceReadWaitTime;
  static int s_nBGMReadWaitTime;
};

// The drive hand-over hooks: take the disc drive lock without waiting (true
// when taken), and give it back (true when released).
bool EnterCDVDAccessSection();
bool LeaveCDVDAccessSection();
