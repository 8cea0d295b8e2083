#pragma once
// The drawable fishing line. So far only its life cycle: made by Create and
// released by Destroy, as the owners' handles need.
#include "system/heap.h"

class Camera;

class Line : public HeapObject {
 public:
  static Line* Create(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat);
  // Destroys a line (null accepted); always true.
  static bool Destroy(Line* lpLine);
  virtual ~Line();

  Camera* GetCamera() const { return m_lpCamera; }
  // Shows or hides the line (its mesh frame, once the line draws).
  void Enable(bool bEnable) { m_bEnabled = bEnable ? 1 : 0; }
  bool IsEnabled() const { return m_bEnabled != 0; }

 protected:
  explicit Line(Camera* lpCamera);

 private:
  Camera* m_lpCamera;
  unsigned char m_bEnabled = 0;
};
