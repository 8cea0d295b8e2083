#pragma once
// The lure's collision shape for the lake-bed queries: the front and the back
// of the lure as the two sweeping points and one foot point below it, walked
// with one counter (the contract of every body's outline, outline.h). The
// lure operator sets the three offsets from the model's outline table when
// the lure changes and moves the outline every frame before its collision
// checks.
#include <cstdint>

#include "system/collision/outline.h"

class LureOutline : public Outline {
 public:
  // Null without heap room.
  static LureOutline* Create();
  // Null is ignored; always true.
  static bool Destroy(LureOutline* lpOutline);

  // The front and back become sweeping points, the foot a foot point; every
  // world position starts again at (0, 0, 0, 1).
  void SetRectangular(const POINT3D& front, const POINT3D& back, const POINT3D& foot);

  void BeginIterator() override { m_nCounter = 0; }
  // Front, back, then null.
  OutlinePoint* GetNextOutlinePoint() override;
  // The foot point once after BeginIterator (and not after a sweeping walk).
  OutlinePoint* GetNextFootOutlinePoint() override;
  void SetGlobalPos(const POINT3D& center) override;
  // The lure turns in X, Z, Y order, so its outline takes the transposed
  // XZY rotation rather than the base's order.
  void SetAngle(const FANGLE& angle) override;
  void Pass() override;
  // The operator already holds the lure's matrix: copied as it is.
  void SetRotMatrix(const float (*m)[4]);

  OutlinePoint m_OutlinePoint[2];
  OutlinePoint m_FootPoint;
  int32_t m_nCounter = 0;
};
