#pragma once
// The disc drive as the engine sees it: start-up and shut-down, the drive
// semaphore that file requests and the sound driver's streaming share, the
// (unused) disc status and type polling, and the overlay file names.
#include <cstdint>

class Semaphore;

class Cdvd {
 public:
  static constexpr int kNumOverlays = 17;

  static Cdvd* Instance();
  virtual ~Cdvd();

  // Starts the drive (initialise, DVD media). Called by start-up before and
  // again after the input/output processor is rebooted.
  static void Init();
  // Shuts the drive down.
  static void Exit();
  static bool IsReady() { return s_bReady != 0; }

  // Read the drive status / disc type when their flags are set; nothing in
  // the program sets them, so they do nothing in a normal run.
  void PollingStatus();
  void PollingDiskType();
  void SetPollingStatus(bool on) { m_bPollingStatus = on ? 1 : 0; }
  void SetPollingDiskType(bool on) { m_bPollingDiskType = on ? 1 : 0; }
  int GetStatus() const { return m_nStatus; }
  int GetDiskType() const { return m_nDiskType; }

  // The drive lock: maximum 1, free at first. Users poll it with Lock(false)
  // and give it back with Unlock().
  static Semaphore* InstanceCDVDSemaphore();
  // Makes a new, free drive lock (after the kernel was reset under a test).
  static void ResetCDVDSemaphore();

  // The file name of overlay n + 1 (n = 0..16), or null for any other n.
  static const char* OVBNoToOVLFileName(int n);

  static void CallBack(int reason);

 protected:
  virtual void OnFoundUnavailableMedia() {}
  virtual void OnFoundAvailableMedia() {}

 private:
  Cdvd();

  uint8_t m_bPollingStatus = 0;
  int m_nPrevStatus = 0;
  int m_nStatus = 0;
  uint8_t m_bPollingDiskType = 0;
  int m_nPrevDiskType = 0;
  int m_nDiskType = 0;

  static uint8_t s_bReady;
};
