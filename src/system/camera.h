#pragma once
// A view of the scene: a position and orientation, a viewport and an
// optional clip region, and the per-frame lists of the frames entered on it.
// All cameras of a stage sit in one list headed by the root camera, which
// the stage start creates; scenes create theirs with CreateHandle and
// release them with Destroy. The drawing step (Draw in core) updates and
// draws every enabled camera after the root.
//
// What exists so far is what the engine core and the drawable frames need:
// the list, the ids, enumeration, the frame lists, the embedded lights and
// the fields the drawing step reads. The view matrix (Update) and
// visibility complete this class in place with the scene-graph work.
#include <cstdint>

#include "heap.h"
#include "light.h"
#include "system/templatelib/array.h"
#include "type.h"

class ClipRegion;
class ImmediateFrame;
class MeshFrame;
class OffScreenRenderer;
class SurfaceFrame;
class ViewPort;

class Camera : public HeapObject {
 public:
  enum CameraType : uint8_t { CT_ROTATE = 0, CT_LOOKAT = 1 };
  static constexpr int kNumIDs = 64;
  static constexpr int kRootID = -573;
  static constexpr uint32_t kMaxFrames = 256;

  // A rotation-type camera at the origin with no viewport (tests).
  Camera();
  Camera(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  Camera(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up, ViewPort* lpViewPort,
         ClipRegion* lpClipRegion);
  // Recomputes the view; nothing yet (the view matrix comes with the scene
  // graph).
  virtual void Update();
  virtual ~Camera();
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;

  // Stage start: clears the ids, creates the default viewport (640 x 448,
  // centre (320, 224)) and the root camera on it. Stage end: deletes every
  // camera of the list and the root's viewport.
  static void Init();
  static void Exit();

  // A listed camera with the lowest free id (-1 when all 64 are taken).
  static Camera* CreateHandle(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
                              ClipRegion* lpClipRegion);
  static Camera* CreateHandle(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                              ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  // Frees the camera's id, unlinks it and deletes it. Requires a camera.
  static void Destroy(Camera* lpCamera);
  // The first listed camera after the root with this id, or null.
  static Camera* FromID(int nID);
  // true: the first camera after the root; false: the one after the last
  // returned (null at the end, and from then on).
  static Camera* EnumCamera(bool bFirst);
  // Appends the camera at the tail of the list.
  static bool InsertList(Camera* lpCamera);
  static bool GetAvailableCUID(int* lpnID);

  // Appends the camera's view matrix set-up; empty.
  void FillCameraMatrix() {}

  POINT3D t;
  FANGLE r;
  orvane::array<MeshFrame*, kMaxFrames> m_mfVector;
  orvane::array<SurfaceFrame*, kMaxFrames> m_sfVector;
  orvane::array<ImmediateFrame*, kMaxFrames> m_ifVector;
  ViewPort* m_lpViewPort = nullptr;
  ClipRegion* m_lpClipRegion = nullptr;
  POINT3D m_look;
  POINT3D m_up;
  int m_nID = -1;
  uint8_t m_bEnabled = 1;
  uint8_t m_bClearZBuf = 1;
  CameraType m_ct = CT_ROTATE;
  Camera* m_lpNext = nullptr;
  Camera* m_lpPrev = nullptr;
  OffScreenRenderer* m_lpOffScreenRenderer = nullptr;  // owned
  Light m_light;

  // The root camera of the stage; null outside a stage.
  static Camera* m_lpRootCamera;
  static uint8_t m_bCUIDArray[kNumIDs];
};
