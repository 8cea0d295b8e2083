#pragma once
// The abstract drawable node. Every object that puts something on the
// screen each frame is a Frame: it carries a position, rotation and scale,
// the cameras that may draw it, and an enable flag. Each frame, the drawing
// pass calls FillDisplayList on every frame entered on a camera, and the
// frame appends its own packets to the display list.
#include "heap.h"
#include "system/templatelib/vector.h"
#include "type.h"

class Camera;

class Frame : public HeapObject {
 public:
  explicit Frame(Camera* camera);
  virtual void Update() = 0;
  // Derived frames call this body at the end of theirs.
  virtual void FillDisplayList() = 0;
  virtual void SetCamera(Camera* camera);
  virtual ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  bool IsEnabled() const { return m_bEnabled != 0; }
  void Enable(bool enable) { m_bEnabled = enable ? 1 : 0; }

  bool QueryCamera(Camera* camera) const;
  // The entry at index (may be null: a removed camera), null past the end.
  Camera* GetCamera(unsigned int index) const;
  // Stores camera in the first free (null) entry unless it is held already;
  // appends when there is no free entry. A null camera is not stored.
  void AppendCamera(Camera* camera);
  // Clears the first entry holding camera; false when it is not held.
  bool RemoveCamera(Camera* camera);
  unsigned int GetNumCameraEntry() const { return m_cameraVector.size(); }

  POINT3D t;
  FANGLE r;
  POINT3D s;

 protected:
  orvane::vector<Camera*> m_cameraVector;
  unsigned char m_bEnabled;
};
