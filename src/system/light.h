#pragma once
// The lighting set of one camera: an ambient colour and four directional
// lights. The camera hands its view matrix to Update, which turns the
// light directions into view space; FillDisplayList uploads the whole set
// as one 8-quadword block at VU1 0x31C, where the mesh programs read it:
// ambient, the four colours (bytes as floats, 128 = full), then the view
// directions transposed (one row per axis) so one multiply-add per axis
// gives all four dot products with a normal.
#include <cstdint>

#include "heap.h"
#include "type.h"

class Matrix;

class Light : public HeapObject {
 public:
  static constexpr uint32_t kVu1Address = 0x31C;
  static constexpr int kNumDiffuse = 4;

  struct Diffuse {
    Diffuse() : m_color(), m_lookAt(0.0f, 0.0f, 1.0f, 1.0f) {}
    COLOR m_color;
    POINT3D m_lookAt;  // the light's direction: read as pointing toward its source (design.md, Graphics)
  };

  Light();
  virtual ~Light() = default;
  // Normalises the world directions in place and stores their view-space
  // directions. A zero (or non-finite) direction stays zero: it lights
  // nothing instead of feeding NaN to the programs.
  virtual void Update(Matrix* view);
  // Appends the 8-quadword block (through the scratchpad).
  virtual void FillDisplayList();

  // The 32 floats of the block, in upload order.
  void GetBlock(float out[32]) const;

  COLOR m_ambColor;
  Diffuse m_diffuse[kNumDiffuse];
  Diffuse m_updatedDiffuse[kNumDiffuse];
};
