#pragma once
// A view of the scene. Only what the drawable frames need exists so far: the
// root camera on which the stage's root frames are entered. The camera list,
// view matrices, viewports and lights complete this class in place.
class Camera {
 public:
  // The root camera of the stage; null outside a stage.
  static Camera* m_lpRootCamera;
};
