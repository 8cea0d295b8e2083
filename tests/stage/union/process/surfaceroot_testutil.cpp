/*
 * Forwards the 2D tree's root set-up and release to SurfaceFrame for tests.
 */
#include "surfaceroot_testutil.h"

#include "system/surfaceframe.h"

namespace weathertest {
void ReserveSurfaceRoot() { SurfaceFrame::Reserve(4096); }
void ReleaseSurfaceRoot() { SurfaceFrame::Release(); }
}  // namespace weathertest
