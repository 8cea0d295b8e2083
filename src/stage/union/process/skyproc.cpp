/*
 * Fills the screen with one flat colour through one or two primitive frames, the second made only
 * when a water camera is given. Creation builds the frames and then switches drawing off. While
 * enabled, each idle step refills them with the current colour.
 */
#include "skyproc.h"

#include "system/primsurfaceframe.h"

SkyProc::SkyProc(Camera* lpSkyCamera, Camera* lpWaterCamera)
    : m_lpSkyCamera(lpSkyCamera), m_lpWaterCamera(lpWaterCamera) {
  SetProcessName("SkyProc");
}

SkyProc::~SkyProc() {
  m_smpPrimSurfaceFrame2.reset();
  m_smpPrimSurfaceFrame.reset();
}

SkyProc* SkyProc::CreateSkyProc(Process* lpProcess, Camera* lpSkyCamera, Camera* lpWaterCamera) {
  SkyProc* p = new SkyProc(lpSkyCamera, lpWaterCamera);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

bool SkyProc::OnCreate() {
  CreateSky();
  // Follows CreateSky because Enable reaches a frame only once it exists; earlier, it would just
  // clear the flag.
  Enable(false);
  return true;
}

bool SkyProc::OnIdle() {
  // Entry returns true while disabled too, so hiding the sky does not end the process.
  if (!Entry()) DestroyProcess();
  return true;
}

void SkyProc::CreateSky() {
  m_smpPrimSurfaceFrame = PrimSurfaceFrame::Create(1, m_lpSkyCamera, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  if (m_lpWaterCamera != nullptr) {
    m_smpPrimSurfaceFrame2 = PrimSurfaceFrame::Create(1, m_lpWaterCamera, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  }
}

void SkyProc::Enable(bool enable) {
  m_bEnable = enable;
  if (m_smpPrimSurfaceFrame.get() != nullptr) m_smpPrimSurfaceFrame->Enable(enable);
}

bool SkyProc::Entry() {
  if (!m_bEnable) return true;
  const COLOR& c = m_SkyColor;
  for (PrimSurfaceFrame* f : {m_smpPrimSurfaceFrame.get(), m_smpPrimSurfaceFrame2.get()}) {
    if (f == nullptr) continue;
    // All four corners share one colour, so the fill has no gradient.
    f->DrawFillTransformBox(0, 0, 0, c.r, c.g, c.b, c.a, 639, 0, c.r, c.g, c.b, c.a, 0, 479, c.r, c.g, c.b, c.a,
                            639, 479, c.r, c.g, c.b, c.a);
    f->m_bUpdateDLRequest = 1;
  }
  return true;
}

bool SkyProc::IsBoxShown(bool water) const {
  const PrimSurfaceFrame* f = water ? m_smpPrimSurfaceFrame2.get() : m_smpPrimSurfaceFrame.get();
  return f != nullptr && f->IsEnabled();
}
