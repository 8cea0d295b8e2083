#pragma once
// A view of the scene. Only what the drawable frames need exists so far: the
// root camera on which the stage's root frames are entered, and the list of
// surface frames the camera draws this picture. The camera list, view
// matrices, viewports and lights complete this class in place.
#include "system/templatelib/array.h"

class SurfaceFrame;

class Camera {
 public:
  // The surface frames entered on this camera for the current picture, in
  // tree order; emptied before the frames are entered, and frames past the
  // 256th are dropped for that picture.
  orvane::array<SurfaceFrame*, 256> m_sfVector;

  // The root camera of the stage; null outside a stage.
  static Camera* m_lpRootCamera;
};
