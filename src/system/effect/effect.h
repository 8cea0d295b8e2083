#pragma once
// The small abstract base of self-drawing effects (the billboard field, the
// fishing line, the water surface): a 16-bit status and the operations every
// effect answers.
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"

class Effect : public HeapObject {
 public:
  Effect() = default;
  virtual ~Effect() = default;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  virtual void SetPosition(POINT3D* p) = 0;
  virtual POINT3D GetPosition() = 0;
  virtual void Enable(bool /*bEnable*/) {}
  virtual void Update(bool bFlag) = 0;
  virtual Effect* Clone() { return nullptr; }

  uint16_t m_nStatus = 0;
};
