#pragma once
// The 2D frame tree's root for tests whose files cannot include the
// surface-frame header (its blend names clash with the material's).
namespace weathertest {
void ReserveSurfaceRoot();
void ReleaseSurfaceRoot();
}  // namespace weathertest
