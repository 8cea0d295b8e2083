/*
 * Moves a value along a straight ramp, one step per idle call. OnIdle runs Entry, which steps up
 * or down by m_nStep and, once that step reports its end, turns round or goes idle. Both steps ask
 * Rate for their size and cut an overshoot to the exact limit.
 */
#include "stage/union/process/fadealphaproc.h"

#include <cmath>

FadeAlphaProc* FadeAlphaProc::Create(Process* pParent) {
  auto* p = new FadeAlphaProc;
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

bool FadeAlphaProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool FadeAlphaProc::Entry() {
  switch (m_nStep) {
    case FADEA_IN:
      if (FadeAIn()) m_nStep = m_bRepeat ? FADEA_OUT : FADEA_IDLE;
      break;
    case FADEA_OUT:
      if (FadeAOut()) m_nStep = m_bRepeat ? FADEA_IN : FADEA_IDLE;
      break;
    case FADEA_IDLE:
      break;
  }
  return true;
}

float FadeAlphaProc::Rate() const {
  if (!(m_fFadeSec > 0.0f)) return -1.0f;
  const float rate = (m_fAlphaMax - m_fAlphaMin) / (30.0f * m_fFadeSec);
  return std::isfinite(rate) && rate > 0.0f ? rate : -1.0f;
}

bool FadeAlphaProc::FadeAIn() {
  m_fFadeRate = Rate();
  if (m_fFadeRate > 0.0f) m_fFadeAlpha += m_fFadeRate;
  if (m_fFadeRate > 0.0f && m_fFadeAlpha < m_fAlphaMax) return false;
  m_fFadeAlpha = m_fAlphaMax;
  return true;
}

bool FadeAlphaProc::FadeAOut() {
  m_fFadeRate = Rate();
  if (m_fFadeRate > 0.0f) m_fFadeAlpha -= m_fFadeRate;
  if (m_fFadeRate > 0.0f && m_fFadeAlpha > m_fAlphaMin) return false;
  m_fFadeAlpha = m_fAlphaMin;
  return true;
}

unsigned int FadeAlphaProc::GetFadeAVal() const {
  if (!(m_fFadeAlpha >= 0.0f)) return 0;
  // As a float this limit rounds up to 2^32, the first value the cast below could not hold, so it
  // has to be caught here.
  if (m_fFadeAlpha >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<unsigned int>(m_fFadeAlpha);
}
