#pragma once
// The drive hand-over hooks of the sound interface: the sound driver's
// streaming takes the disc drive under the same semaphore as file requests.
// The engine's sound requests go through the static operations of Sound,
// which forward to the driver interface. What exists so far is what start-up
// and the stage loop call; the other requests, the watchdogs and SoundEx
// join them here with the sound work.

// Takes the drive semaphore without waiting; true when taken.
bool EnterCDVDAccessSection();
// Gives the drive semaphore back; true when released.
bool LeaveCDVDAccessSection();

class Sound {
 public:
  // The driver interface's initialisation, then the drive hand-over hooks.
  static int SdInterfaceInit();
  static int SdSet(int id);
  static int SdSetCDMode();
  static int SdSetCDHostIo(const char* path);
  static int SdMakeCDPos();
  static int SdFirstLoad();
  static int SdGetLoadInfo();
};
