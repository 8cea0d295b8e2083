/*
 * Reserves and releases the 2D frame root without exposing its header.
 */
#pragma once
namespace benchscene {
void ReserveSurfaceRoot();
void ReleaseSurfaceRoot();
}  // namespace benchscene
