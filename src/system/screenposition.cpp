/*
 * Projects world points to layout coordinates and solves the way back onto a horizontal plane.
 * GetTransPersPosition applies the camera's view matrix, then its viewport's screen matrix; the
 * core solver inverts a combined matrix supplied by the caller. The Far variant tests the core's
 * answer in view space and, if it lies behind the camera, projects points near the horizon and
 * calls the core again with a shifted screen point. Its m must therefore describe the same view
 * and screen as cam.
 */
#include "screenposition.h"

#include <algorithm>
#include <cmath>

#include "calc.h"
#include "camera.h"
#include "graphsetting.h"
#include "viewport.h"

namespace {

constexpr float kEpsilon = 0.0001f;

int ScreenWidth() { return systemMetrics.m_nMetrics[SystemMetrics::kWidth]; }
int ScreenHeight() { return systemMetrics.m_nMetrics[SystemMetrics::kHeight]; }

// The world-to-view transform of a point (w = 1).
void ToView(const Camera* cam, const POINT3D& p, float v[4]) {
  v[0] = p.x;
  v[1] = p.y;
  v[2] = p.z;
  v[3] = 1.0f;
  cam->m_mtx.MulMatrixVect(v);
}

}  // namespace

bool GetTransPersPosition(POINT3D* out, POINT3D* in, Camera* cam) {
  if (cam->m_lpViewPort == nullptr) {
    out->x = out->y = out->z = 0.0f;
    return false;
  }
  float v[4];
  ToView(cam, *in, v);
  int r[4];
  RotTransPers(r, cam->m_lpViewPort->m_scrMtx.m_element, v, true);
  const int w = ScreenWidth();
  const int h = ScreenHeight();
  // r[0] and r[1] are in sixteenths of a pixel. At width 640 the left edge is (2048 - 320) * 16 =
  // 27648, so r[0] = 32768 gives 5120 / 16 = 320, the layout centre. The subtraction is done in 64
  // bits so that an extreme r cannot overflow.
  out->x = static_cast<float>(int64_t{r[0]} - int64_t{2048 - w / 2} * 16) / 16.0f /
           (static_cast<float>(w) / 640.0f);
  out->y = static_cast<float>(int64_t{r[1]} - int64_t{2048 - h / 2} * 16) / 16.0f /
           (static_cast<float>(h) / 448.0f);
  out->z = static_cast<float>(r[2]);
  return v[2] <= -5.0f;
}

bool Get3DPositionFromTransPers2DCore(POINT3D* out, int sx, int sy, float h, float (*m)[4]) {
  const int w = ScreenWidth();
  const int hgt = ScreenHeight();
  const float X = static_cast<float>(sx) * (static_cast<float>(w) / 640.0f) +
                  static_cast<float>(2048 - w / 2);
  const float Y = static_cast<float>(sy) * (static_cast<float>(hgt) / 448.0f) +
                  static_cast<float>(2048 - hgt / 2);
  // Screen x = X means p · column 0 = X * (p · column 3). With p.y fixed at h this becomes a1 * x
  // + b1 * z + e1 = 0, and the same step for Y gives a2 * x + b2 * z + e2 = 0.
  const float a1 = m[0][0] - X * m[0][3];
  const float b1 = m[2][0] - X * m[2][3];
  const float e1 = h * (m[1][0] - X * m[1][3]) + m[3][0] - X * m[3][3];
  const float a2 = m[0][1] - Y * m[0][3];
  const float b2 = m[2][1] - Y * m[2][3];
  const float e2 = h * (m[1][1] - Y * m[1][3]) + m[3][1] - Y * m[3][3];

  const float det = a1 * b2 - b1 * a2;
  float x = 0.0f, z = 0.0f;
  bool solved = true;
  if (std::fabs(det) >= kEpsilon) {
    x = (b1 * e2 - e1 * b2) / det;
    z = (e1 * a2 - a1 * e2) / det;
  } else if (std::fabs(a1) < kEpsilon) {
    // A small determinant can still have an answer: a1 = b2 = 0 with b1 = a2 = 0.005 gives only
    // -0.000025, yet each equation then fixes one unknown.
    solved = std::fabs(b1) >= kEpsilon && std::fabs(a2) >= kEpsilon;
    if (solved) {
      z = -e1 / b1;
      x = -(e2 + b2 * z) / a2;
    }
  } else if (std::fabs(b1) < kEpsilon) {
    solved = std::fabs(b2) >= kEpsilon;
    if (solved) {
      x = -e1 / a1;
      z = -(e2 + a2 * x) / b2;
    }
  } else if (std::fabs(a2) < kEpsilon) {
    solved = std::fabs(b2) >= kEpsilon;
    if (solved) {
      z = -e2 / b2;
      x = -(e1 + b1 * z) / a1;
    }
  } else {
    solved = std::fabs(b2) < kEpsilon;
    if (solved) {
      x = -e2 / a2;
      z = -(e1 + a1 * x) / b1;
    }
  }
  if (!solved) {
    *out = POINT3D(0.0f, h - 1000.0f, 0.0f, out->w);
    return false;
  }
  out->x = x;
  out->y = h;
  out->z = z;
  return true;
}

namespace {

// The integer part, clamped well inside the int range so that the pixel
// steps after it cannot overflow.
int OnScreenInt(float v) { return std::clamp(ClampedFloatToInt(v), -(1 << 30), 1 << 30); }

// value moved one pixel in dir, and once more when that lands on avoid
// (the screen point the caller started from).
int StepOnce(int value, int avoid, int dir) {
  int v = value + dir;
  if (v == avoid) v += dir;
  return v;
}

}  // namespace

bool Get3DPositionFromTransPers2DFarCore(POINT3D* out, int sx, int sy, float h, float far,
                                         Camera* cam, float (*m)[4]) {
  if (!Get3DPositionFromTransPers2DCore(out, sx, sy, h, m)) return false;
  float v[4];
  ToView(cam, *out, v);
  // The view looks down negative z, so a point with v[2] <= 0 is not behind the camera and the
  // first answer stands.
  if (v[2] <= 0.0f) return true;

  // Beyond the horizon: move the screen point onto the plane's horizon line
  // as seen `far` units ahead, one pixel toward the near side.
  POINT3D d = SubPoint3D(cam->m_look, cam->t);
  Normalize(&d);
  POINT3D p = AddPoint3D(cam->t, MulPoint3D(d, far));
  p.y = h;
  POINT3D s0, s1, s2;
  if (!GetTransPersPosition(&s0, &p, cam)) return false;
  POINT3D side;
  // side runs horizontally across the view, so s1 - s0 gives the horizon's slope on the screen and
  // s2 - s0 shows where world up points. The sign of side does not matter, because only the ratio
  // of dx1 and dy1 is used.
  CalcCrossProduct(&side, POINT3D(0, 1, 0), POINT3D(-d.x, -d.y, -d.z));
  Normalize(&side);
  MulPoint3D(&side, 100.0f);
  POINT3D ps = AddPoint3D(p, side);
  POINT3D pu = AddPoint3D(p, POINT3D(0, 100.0f, 0));
  GetTransPersPosition(&s1, &ps, cam);
  GetTransPersPosition(&s2, &pu, cam);
  const float dx1 = s1.x - s0.x, dy1 = s1.y - s0.y;
  const float dx2 = s2.x - s0.x, dy2 = s2.y - s0.y;
  const bool above = cam->t.y > h;
  const bool below = cam->t.y < h;

  // A horizon tilted up to 45 degrees keeps sx and solves for y; a steeper one keeps sy and solves
  // for x. Either way the slope k stays within 1, so a nearly vertical line cannot throw the point
  // far off.
  if (std::fabs(dx1) >= kEpsilon && std::fabs(dy1 / dx1) <= 1.0f) {
    float k = dy1 / dx1;
    if (std::fabs(k) < 0.015f) k = 0.0f;
    const int start = OnScreenInt(s0.y + k * (static_cast<float>(sx) - s0.x));
    // The plane's near side lies opposite world up when the camera is above it, and towards world
    // up when below. Camera above and dy2 < 0 thus means larger y, so dir is 1.
    const int dir = ((dy2 < 0.0f && above) || (dy2 >= 0.0f && below)) ? 1 : -1;
    return Get3DPositionFromTransPers2DCore(out, sx, StepOnce(start, sy, dir), h, m);
  }
  if (!(std::fabs(dy1) >= kEpsilon)) {
    // Neither way: the horizon has no direction on the screen (a view
    // straight down or up), where the original divides 0 by 0.
    return false;
  }
  float k = dx1 / dy1;
  if (std::fabs(k) < 0.015f) k = 0.0f;
  const int start = OnScreenInt(s0.x + k * (static_cast<float>(sy) - s0.y));
  const int dir = ((dx2 >= 0.0f && above) || (dx2 < 0.0f && below)) ? -1 : 1;
  return Get3DPositionFromTransPers2DCore(out, StepOnce(start, sx, dir), sy, h, m);
}
