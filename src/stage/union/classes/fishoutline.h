#pragma once
// The collision shape a fish presents to the lake bed: the front of the
// head and a point of the belly (the two sweeping points) and one foot
// point, fixed offsets in the fish's own frame carried to the world by the
// fish's position and rotation (the contract of every body's outline,
// system/collision/outline.h).
#include "system/collision/outline.h"
#include "system/heap.h"

class FishOutline : public Outline {
 public:
  static FishOutline* Create();
  // Null allowed.
  static void Destroy(FishOutline* lpOutline);
  ~FishOutline() override = default;

  void BeginIterator() override { m_nCounter = 0; }
  OutlinePoint* GetNextOutlinePoint() override;
  OutlinePoint* GetNextFootOutlinePoint() override;
  void SetGlobalPos(const POINT3D& pos) override;
  // The rotation of the angles x, y, z by the transposed XYZ builder.
  void SetAngle(const FANGLE& angle) override;
  void Pass() override;

  void SetRectangular(const POINT3D& FrontPoint, const POINT3D& BottomPoint, const POINT3D& FootPoint);
  void SetRotMatrix(const float (*RotationMatrix)[4]);

  OutlinePoint m_OutlinePoint[2];
  OutlinePoint m_FootPoint;
  int m_nCounter = 0;

 protected:
  FishOutline();
};
