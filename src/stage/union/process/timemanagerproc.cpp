/*
 * Steps the shared game clock once per idle call unless stopped. The setters for time and speed
 * write straight to the clock in GameWork, so they need no instance and also reach a clock that is
 * standing still.
 */
#include "timemanagerproc.h"

#include "system_davi/gamework.h"

TimeManagerProc::TimeManagerProc() { SetProcessName("TimeManagerProc"); }

TimeManagerProc* TimeManagerProc::CreateTimeManagerProc(Process* lpParentProcess) {
  TimeManagerProc* p = new TimeManagerProc();
  p->Create(lpParentProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

void TimeManagerProc::SetTime(unsigned char uchHour, unsigned char uchMin, unsigned char uchSec) {
  GameWork::Instance()->m_gametime.SetTime(uchHour, uchMin, uchSec);
}

void TimeManagerProc::SetTimeSpeed(float speed) { GameWork::Instance()->m_gametime.m_fTimeSpeed = speed; }

bool TimeManagerProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool TimeManagerProc::Entry() {
  if (!m_bStop) GameWork::Instance()->m_gametime.Update();
  return true;
}
