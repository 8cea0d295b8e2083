#pragma once
// The lake's sky: one flat colour over the whole screen of the sky camera
// (and of the water camera's reflection when there is one), drawn as a
// four-corner box of a primitive surface frame. The weather process shows
// and hides it (Enable) and gives it its colour every frame (SetSkyColor);
// the colour takes effect at the next enabled frame.
//
// Enable reaches only the sky camera's box: the water camera's keeps its
// own state and its last colour.
#include <cstdint>

#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/type.h"

class Camera;
// Held by pointer only: its header's blend names clash with the material's
// in the files that include both processes.
class PrimSurfaceFrame;

class SkyProc : public Process {
 public:
  SkyProc(Camera* lpSkyCamera, Camera* lpWaterCamera);
  ~SkyProc() override;

  // New process under lpProcess at PRI_NORMAL, tail.
  static SkyProc* CreateSkyProc(Process* lpProcess, Camera* lpSkyCamera, Camera* lpWaterCamera);

  // The boxes, then hidden.
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  void CreateSky();
  void SetSkyColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { m_SkyColor = COLOR(r, g, b, a); }
  void Enable(bool enable);
  // While enabled: both boxes filled with the colour; always true.
  bool Entry();
  // Whether the sky camera's box (or the water camera's) is shown; false
  // for a box that does not exist.
  bool IsBoxShown(bool water) const;

  bool m_bEnable = false;
  Camera* m_lpSkyCamera;
  Camera* m_lpWaterCamera;
  COLOR m_SkyColor{96, 96, 160, 255};
  orvane::auto_shared_ptr<PrimSurfaceFrame> m_smpPrimSurfaceFrame;
  orvane::auto_shared_ptr<PrimSurfaceFrame> m_smpPrimSurfaceFrame2;
};
