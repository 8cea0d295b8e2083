#pragma once
// A view of the scene: a position and orientation, the view matrix built
// from them, a viewport and an optional clip region, and the per-frame lists
// of the frames entered on it. All cameras of a stage sit in one list headed
// by the root camera, which the stage start creates; scenes create theirs
// with CreateHandle and release them with Destroy. The drawing step (Draw in
// core) updates and draws every enabled camera after the root. See
// docs/cameras.md.
#include <cstdint>

#include "heap.h"
#include "light.h"
#include "matrix.h"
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
  // Rebuilds the view matrix: CT_ROTATE through OnRotateUpdate, CT_LOOKAT
  // through OnLookAtUpdate, any other type value nothing.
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

  // false for the current type or an unknown one. CT_LOOKAT: r = the
  // negated rotation angles that Matrix::ExtractMatrix finds in the view
  // matrix (split on a copy), then the type; CT_ROTATE: the type only.
  bool SetType(CameraType ct);

  // The view from t and m_look with world Y as the up reference: rows side
  // = Y × back, up = back × side, back = t − m_look (normalised), then
  // (t, 1); m_mtx = the inverse of that camera-to-world matrix; the lights
  // follow (Light::Update). m_up plays no part. Degenerate views, which the
  // original left to NaN, get a defined one (docs/cameras.md): back shorter
  // than 0.0001 (the camera on its look-at point) looks along −z, as back
  // = (0, 0, 1); side shorter than 0.0001 (a view parallel to world Y) takes
  // world X as its side.
  void OnLookAtUpdate();
  // m_mtx = CreateTransposedSXYZTMatrix((1, 1, 1), r, t); m_look = the
  // point (0, 0, −1, 1) through it; then OnLookAtUpdate.
  void OnRotateUpdate();

  // p in this camera's view space; with s = the viewport's m_fScrDst:
  // right −s·x − 352·z > 0, left −s·x + 352·z < 0, up s·y + 352·z < 0, down
  // s·y − 352·z > 0; IsVisible tests them in that order. False without a
  // viewport.
  bool IsVisible(POINT3D* p) const;
  bool IsRightSideVisible(POINT3D* p) const;
  bool IsLeftSideVisible(POINT3D* p) const;
  bool IsUpSideVisible(POINT3D* p) const;
  bool IsDownSideVisible(POINT3D* p) const;

  // Appends the camera's view matrix set-up; empty (each mesh frame sends
  // its own model-view matrix).
  void FillCameraMatrix() {}

  POINT3D t;
  FANGLE r;
  // The view matrix (world to camera), rebuilt by Update.
  Matrix m_mtx;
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

  // The camera-to-world rows of OnLookAtUpdate (side, up, back, (t, 1)),
  // with its guards for degenerate views; the bank camera turns them.
  static void LookAtBasis(const POINT3D& t, const POINT3D& look, float (*rows)[4]);

  // A new camera's id (the lowest free one; -1 without) and its place at
  // the tail of the list: the second half of every CreateHandle.
  template <class C>
  static C* Listed(C* lpCamera) {
    GetAvailableCUID(&lpCamera->m_nID);
    InsertList(lpCamera);
    return lpCamera;
  }

  // The root camera of the stage; null outside a stage.
  static Camera* m_lpRootCamera;
  static uint8_t m_bCUIDArray[kNumIDs];
};
