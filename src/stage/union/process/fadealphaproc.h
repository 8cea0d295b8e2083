#pragma once
// An alpha ramp: a value that runs from its minimum to its maximum (or
// back) over a time in seconds, once or back and forth. It draws nothing;
// its owner reads GetFadeAVal every frame and applies it where it wants.
// The step per frame is recomputed every step from the range and the time
// (a ramp takes seconds x 30 frames), so a new range or time acts at once.
// A time of 0 or less, or a range that gives no finite step, ends the ramp
// on its first step at the end it runs to, instead of dividing by zero or
// running away from that end.
#include <cstdint>

#include "system/process.h"

enum FADEASTEP : uint8_t { FADEA_IDLE = 0, FADEA_IN = 1, FADEA_OUT = 2 };

class FadeAlphaProc : public Process {
 public:
  // Entered under the parent and created at once (OnCreate has run).
  static FadeAlphaProc* Create(Process* pParent);

  bool OnCreate() override { return true; }
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  void SetFadeARange(float fMin, float fMax) {
    m_fAlphaMin = fMin;
    m_fAlphaMax = fMax;
  }
  void SetFadeASec(float fSec) { m_fFadeSec = fSec; }
  float GetFadeASec() const { return m_fFadeSec; }
  // Overwritten by the next ramp step.
  void SetFadeARate(float fRate) { m_fFadeRate = fRate; }
  void EnableFadeARepeat(bool bRepeat) { m_bRepeat = bRepeat ? 1 : 0; }
  bool IsRepeatFadeA() const { return m_bRepeat != 0; }
  // None of these touch the value: a ramp goes on from where it stands.
  void StartFadeAIn() { m_nStep = FADEA_IN; }
  void StartFadeAOut() { m_nStep = FADEA_OUT; }
  void StopFadeA() { m_nStep = FADEA_IDLE; }
  bool IsEndFadeA() const { return m_nStep == FADEA_IDLE; }
  FADEASTEP GetStep() const { return m_nStep; }
  // The value truncated (negative values and NaN read as 0).
  unsigned int GetFadeAVal() const;
  float GetFadeAValF() const { return m_fFadeAlpha; }
  void SetFadeAVal(float a) { m_fFadeAlpha = a; }
  void SetFadeAVal(unsigned char a) { m_fFadeAlpha = static_cast<float>(a); }

  // One step; always true.
  bool Entry();
  // One step up (down); true when the top (bottom) is reached.
  bool FadeAIn();
  bool FadeAOut();

 private:
  FadeAlphaProc() { SetProcessName("FadeAlphaProc"); }
  // The step of this frame, or a negative value when the ramp cannot run.
  float Rate() const;

  float m_fFadeAlpha = 0.0f;
  float m_fFadeRate = 0.0f;
  float m_fFadeSec = 1.0f;
  float m_fAlphaMin = 0.0f;
  float m_fAlphaMax = 128.0f;
  FADEASTEP m_nStep = FADEA_IDLE;
  uint8_t m_bRepeat = 0;
};
