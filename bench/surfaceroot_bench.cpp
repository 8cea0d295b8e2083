// The 2D frame tree's root for the benchmarks whose files hold materials
// (the surface-frame header's blend names clash with the material's).
#include "surfaceroot_bench.h"

#include "system/surfaceframe.h"

namespace benchscene {
void ReserveSurfaceRoot() { SurfaceFrame::Reserve(4096); }
void ReleaseSurfaceRoot() { SurfaceFrame::Release(); }
}  // namespace benchscene
