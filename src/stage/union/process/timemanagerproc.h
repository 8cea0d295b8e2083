#pragma once
// The process that makes the lake's time of day run: once per frame it
// advances the game clock held in GameWork (m_gametime), unless stopped. It
// is that clock's only per-frame writer; the weather, the sun and the fish
// read it. A new process stands still until SetTimeStop(false).
//
// The clock advances at this process's place among its siblings, so a
// process walked before it in a frame sees the previous step.
#include "system/process.h"

class TimeManagerProc : public Process {
 public:
  TimeManagerProc();
  ~TimeManagerProc() override = default;

  // New process, entered under lpParentProcess at PRI_NORMAL, tail.
  static TimeManagerProc* CreateTimeManagerProc(Process* lpParentProcess);

  // true stops the clock (its value stays), false lets it run.
  void SetTimeStop(bool enable) { m_bStop = enable; }
  // The shared clock's time (normalised, see GameTime) and speed; both work
  // stopped or running and take effect on the next running step.
  static void SetTime(unsigned char uchHour, unsigned char uchMin, unsigned char uchSec);
  static void SetTimeSpeed(float speed);

  bool OnCreate() override { return true; }
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // One clock step unless stopped; always true.
  bool Entry();

  float m_fTimer = 0.0f;  // kept for layout; nothing reads it
  bool m_bStop = true;
};
