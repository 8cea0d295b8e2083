#pragma once
// Conversions between world positions and positions on a camera's 640 × 448
// layout screen (the units of the 2D interface, whatever the screen mode):
// the projection of a world point, and the inverse for a point known to lie
// on a horizontal plane. The screen's centre lies at 2048 in the
// rasteriser's coordinates, so with W, H the screen mode's width and height
// (systemMetrics), layout x is rasteriser x = sx × W / 640 + (2048 − W / 2)
// (W / 2 an integer half), and y likewise with H.
#include "type.h"

class Camera;

// Projects a world point through the camera's view matrix and its
// viewport's screen matrix as last computed (the drawing step and
// ViewPort::CalculateScreenMatrix compute it) with RotTransPers: out.x and
// out.y in layout units, out.z the integer depth. True when the point lies
// at least 5 units in front of the camera (view z <= -5); out is filled
// either way. A camera without a viewport gives out = (0, 0, 0) and false.
bool GetTransPersPosition(POINT3D* out, POINT3D* in, Camera* cam);

// The world point on the plane y = h that the world-to-screen matrix m (row
// vectors: screen x = p · column 0 / p · column 3, y with column 1) maps to
// the layout point (sx, sy): the 2 × 2 system in x and z solved by
// Cramer's rule, or, when its determinant is below 0.0001, one unknown at a
// time. No solution: out = (0, h − 1000, 0) and false.
bool Get3DPositionFromTransPers2DCore(POINT3D* out, int sx, int sy, float h, float (*m)[4]);

// The same, restricted to points in front of the camera: a plane point
// behind the camera (the screen point lies beyond the plane's horizon) is
// replaced by the plane point one pixel on the near side of the horizon
// line, found through the point `far` units ahead along the view direction.
// False when no such point exists (the core fails, the far point does not
// project in front, or the horizon has no direction on the screen).
bool Get3DPositionFromTransPers2DFarCore(POINT3D* out, int sx, int sy, float h, float far,
                                         Camera* cam, float (*m)[4]);
