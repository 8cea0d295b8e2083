#pragma once
// Small vector tests the fish operator's passes share: the tolerance below
// which a direction counts as no direction at all, so every pass agrees on
// when a fish has nowhere to turn.
#include <cmath>

#include "system/type.h"

namespace fishop {

inline constexpr float kEps = 0.0001f;

inline bool NearZero(const POINT3D& v) {
  return std::fabs(v.x) < kEps && std::fabs(v.y) < kEps && std::fabs(v.z) < kEps;
}

}  // namespace fishop
