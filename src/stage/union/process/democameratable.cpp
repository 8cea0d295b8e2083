// The 32 demo camera paths, compiled in (docs/camera.md says how the lists
// were made). Each list is pairs of keys (start, end) and one closing
// record: all zero ends the path, fPlayFrame -1 loops it. Fields in record
// order: fPlayFrame, fRotY, fRotXZ, fRadius, fFovy, fXOffset, fZOffset,
// fYOffset.
//
// Landing paths (left side 00-08, right side 10-18) orbit a look-at point
// beside and above the base point with a field of view of 0.8; the right
// side mirrors the left across the base frame's forward axis. The looping
// paths (200-211) circle higher and lower views and zoom (0.1 to 0.8); the
// live-well paths (220-222) look down beside the boat; the tournament
// starts (30-34) sweep in from far over the lake; the versus paths (40, 41)
// circle the boat in four segments of 180 frames and loop.
#include "gamecameraproc.h"

namespace {

// In these lists the meaning of fPlayFrame depends on position. A pair's first key holds the
// segment's length in frames, its second key holds -1, and the closing record sits at an even
// index. Here indexes 0, 2 and 4 give 65 + 150 + 50 = 265 frames and index 6 closes the path. The
// -1 at indexes 1, 3 and 5 is not the loop mark, so keys must be added or removed in pairs.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera00[] = {
    {65.0f, 41.7f, -19.6f, 27.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 15.5f, -20.7f, 21.5f, 0.8f, 4.5f, 4.5f, 9.0f},
    {150.0f, 349.0f, 8.3f, 8.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 325.8f, 8.3f, 8.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {50.0f, 355.5f, 15.2f, 19.5f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 2.5f, 0.9f, 15.0f, 0.8f, 5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera01[] = {
    {90.0f, 35.0f, -12.5f, 24.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {-1.0f, 12.0f, -8.0f, 18.5f, 0.8f, 4.5f, 4.5f, 9.5f},
    {120.0f, 340.5f, 6.5f, 10.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 318.0f, 6.5f, 9.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {60.0f, 352.0f, 14.0f, 21.0f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 4.0f, 2.0f, 16.0f, 0.8f, 5.0f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// Four pairs instead of three, 80 + 140 + 45 + 70 = 335 frames. Lists may differ in length because
// Path records each one's own count.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera02[] = {
    {80.0f, 48.0f, -18.0f, 30.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 20.5f, -16.5f, 22.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {140.0f, 345.0f, 9.0f, 8.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 322.5f, 9.5f, 7.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {45.0f, 330.0f, 12.0f, 12.0f, 0.8f, 4.5f, 4.5f, 11.5f},
    {-1.0f, 300.5f, 18.0f, 14.5f, 0.8f, 4.5f, 4.5f, 11.5f},
    {70.0f, 354.0f, 16.0f, 22.5f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 1.5f, 1.0f, 15.5f, 0.8f, 5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The third pair starts at the fRotY of 318.5 and radius of 6 where the second ended, while fRotXZ
// steps from 7.5 to 10. At the other joins the view cuts to a new place.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera03[] = {
    {100.0f, 55.0f, -21.0f, 36.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 24.0f, -19.5f, 26.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {180.0f, 350.0f, 7.5f, 6.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 318.5f, 7.5f, 6.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {60.0f, 318.5f, 10.0f, 6.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 280.0f, 22.0f, 11.0f, 0.8f, 4.5f, 4.5f, 11.5f},
    {90.0f, 350.0f, 18.0f, 26.5f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 0.5f, 0.5f, 16.5f, 0.8f, 5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera04[] = {
    {75.0f, 40.0f, -15.0f, 28.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 16.0f, -14.0f, 20.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {160.0f, 338.0f, 10.5f, 7.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 355.5f, 11.5f, 7.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {55.0f, 2.0f, 13.0f, 18.0f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 8.5f, 3.0f, 14.0f, 0.8f, 5.0f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// A single pair of 270 frames that pulls away: the radius grows from 16 to 34 while fRotY turns by
// 42.5.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera05[] = {
    {270.0f, 20.0f, 4.5f, 16.0f, 0.8f, 4.5f, 4.5f, 10.0f},
    {-1.0f, 62.5f, 10.5f, 34.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera06[] = {
    {210.0f, 345.0f, 3.5f, 14.0f, 0.8f, 4.5f, 4.5f, 10.0f},
    {-1.0f, 300.0f, 12.0f, 38.5f, 0.8f, 4.5f, 4.5f, 9.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The second pair ends at 366.5 rather than 6.5 so that the plain difference from 347 is a turn of
// 19.5; with 6.5 it would be -340.5. The third pair then starts at 6.5, the same direction.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera07[] = {
    {85.0f, 44.0f, -17.0f, 29.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 18.5f, -15.0f, 21.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {150.0f, 347.0f, 8.5f, 8.0f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 366.5f, 9.0f, 8.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {50.0f, 6.5f, 14.5f, 19.0f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 12.0f, 2.5f, 15.0f, 0.8f, 5.0f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The third pair opens with the exact values that closed the second (324.5, 6.5, 4.5), so the two
// join without a cut. Change both records together, or a jump appears at frame 310.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera08[] = {
    {110.0f, 58.0f, -22.0f, 40.0f, 0.8f, 4.5f, 4.5f, 8.5f},
    {-1.0f, 26.5f, -20.5f, 28.0f, 0.8f, 4.5f, 4.5f, 9.0f},
    {200.0f, 352.0f, 6.5f, 5.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 324.5f, 6.5f, 4.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {30.0f, 324.5f, 6.5f, 4.5f, 0.8f, 4.5f, 4.5f, 11.0f},
    {-1.0f, 310.0f, 12.5f, 7.0f, 0.8f, 4.5f, 4.5f, 11.5f},
    {100.0f, 348.0f, 20.0f, 30.0f, 0.8f, 4.5f, 4.5f, 12.0f},
    {-1.0f, 359.0f, 1.0f, 18.0f, 0.8f, 5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// Mirrors path 00 by two changes: fRotY becomes 360 - fRotY and fXOffset changes sign. In the
// first key 41.7 becomes 318.3 and 4.5 becomes -4.5; the other fields stay the same. An edit to
// path 00 has to be repeated here by this rule to keep the sides matched.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera10[] = {
    {65.0f, 318.3f, -19.6f, 27.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 344.5f, -20.7f, 21.5f, 0.8f, -4.5f, 4.5f, 9.0f},
    {150.0f, 11.0f, 8.3f, 8.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 34.2f, 8.3f, 8.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {50.0f, 4.5f, 15.2f, 19.5f, 0.8f, -4.5f, 4.5f, 12.0f},
    {-1.0f, 357.5f, 0.9f, 15.0f, 0.8f, -5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// Path 01 under the same rule: 340.5 to 318 becomes 19.5 to 42, so the turn of 22.5 runs the
// opposite way.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera11[] = {
    {90.0f, 325.0f, -12.5f, 24.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {-1.0f, 348.0f, -8.0f, 18.5f, 0.8f, -4.5f, 4.5f, 9.5f},
    {120.0f, 19.5f, 6.5f, 10.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 42.0f, 6.5f, 9.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {60.0f, 8.0f, 14.0f, 21.0f, 0.8f, -4.5f, 4.5f, 12.0f},
    {-1.0f, 356.0f, 2.0f, 16.0f, 0.8f, -5.0f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera12[] = {
    {80.0f, 312.0f, -18.0f, 30.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 339.5f, -16.5f, 22.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {140.0f, 15.0f, 9.0f, 8.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 37.5f, 9.5f, 7.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {45.0f, 30.0f, 12.0f, 12.0f, 0.8f, -4.5f, 4.5f, 11.5f},
    {-1.0f, 59.5f, 18.0f, 14.5f, 0.8f, -4.5f, 4.5f, 11.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera13[] = {
    {100.0f, 305.0f, -21.0f, 36.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 336.0f, -19.5f, 26.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {180.0f, 10.0f, 7.5f, 6.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 41.5f, 7.5f, 6.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {60.0f, 41.5f, 10.0f, 6.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 80.0f, 22.0f, 11.0f, 0.8f, -4.5f, 4.5f, 11.5f},
    {90.0f, 10.0f, 18.0f, 26.5f, 0.8f, -4.5f, 4.5f, 12.0f},
    {-1.0f, 359.5f, 0.5f, 16.5f, 0.8f, -5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera14[] = {
    {75.0f, 320.0f, -15.0f, 28.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 344.0f, -14.0f, 20.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {160.0f, 22.0f, 10.5f, 7.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 4.5f, 11.5f, 7.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera15[] = {
    {270.0f, 340.0f, 4.5f, 16.0f, 0.8f, -4.5f, 4.5f, 10.0f},
    {-1.0f, 297.5f, 10.5f, 34.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera16[] = {
    {210.0f, 15.0f, 3.5f, 14.0f, 0.8f, -4.5f, 4.5f, 10.0f},
    {-1.0f, 60.0f, 12.0f, 38.5f, 0.8f, -4.5f, 4.5f, 9.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera17[] = {
    {85.0f, 316.0f, -17.0f, 29.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 341.5f, -15.0f, 21.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {150.0f, 13.0f, 8.5f, 8.0f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 353.5f, 9.0f, 8.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// Path 08 mirrored, with its unbroken join kept: records 3 and 4 both hold 35.5, 6.5 and 4.5 and
// must stay equal.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera18[] = {
    {110.0f, 302.0f, -22.0f, 40.0f, 0.8f, -4.5f, 4.5f, 8.5f},
    {-1.0f, 333.5f, -20.5f, 28.0f, 0.8f, -4.5f, 4.5f, 9.0f},
    {200.0f, 8.0f, 6.5f, 5.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 35.5f, 6.5f, 4.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {30.0f, 35.5f, 6.5f, 4.5f, 0.8f, -4.5f, 4.5f, 11.0f},
    {-1.0f, 50.0f, 12.5f, 7.0f, 0.8f, -4.5f, 4.5f, 11.5f},
    {100.0f, 12.0f, 20.0f, 30.0f, 0.8f, -4.5f, 4.5f, 12.0f},
    {-1.0f, 1.0f, 1.0f, 18.0f, 0.8f, -5.5f, 4.5f, 12.0f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera200[] = {
    {220.0f, 11.7f, 23.9f, 23.0f, 0.8f, -1.5f, 5.5f, 9.0f},
    {-1.0f, 8.5f, 23.9f, 23.0f, 0.4f, -1.5f, 5.5f, 9.5f},
    {300.0f, 67.1f, -15.4f, 13.0f, 0.5f, 0.0f, 11.5f, 14.0f},
    {-1.0f, 7.9f, -30.2f, 12.0f, 0.5f, 0.0f, 11.5f, 14.0f},
    {220.0f, 327.1f, 42.9f, 8.5f, 0.5f, -0.5f, 14.0f, 14.0f},
    {-1.0f, 49.9f, 39.3f, 8.5f, 0.5f, 0.5f, 14.0f, 14.0f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera201[] = {
    {240.0f, 200.0f, 25.0f, 30.0f, 0.7f, 0.0f, 6.0f, 9.0f},
    {-1.0f, 170.5f, 22.0f, 30.0f, 0.5f, 0.0f, 6.0f, 9.5f},
    {260.0f, 110.0f, -10.0f, 15.0f, 0.5f, 1.0f, 10.0f, 13.0f},
    {-1.0f, 160.0f, -24.0f, 13.5f, 0.4f, 1.0f, 10.0f, 13.5f},
    {200.0f, 90.0f, 38.0f, 9.5f, 0.3f, 0.5f, 13.0f, 14.0f},
    {-1.0f, 20.0f, 35.0f, 9.5f, 0.5f, -0.5f, 13.0f, 14.0f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The second pair narrows fFovy from 0.2 to 0.1, the smallest value in these lists. At that zoom a
// small change of angle or offset shifts the picture far more than at 0.8.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera210[] = {
    {280.0f, 30.0f, -6.0f, 18.0f, 0.6f, 0.0f, 8.0f, 6.0f},
    {-1.0f, 75.5f, -4.0f, 16.0f, 0.6f, 0.0f, 8.0f, 6.0f},
    {200.0f, 120.0f, 2.0f, 12.0f, 0.2f, 0.0f, 9.0f, 7.0f},
    {-1.0f, 95.0f, 1.0f, 11.0f, 0.1f, 0.0f, 9.0f, 7.0f},
    {240.0f, 350.0f, -8.0f, 20.0f, 0.6f, -1.0f, 7.0f, 6.5f},
    {-1.0f, 12.5f, -5.5f, 19.0f, 0.8f, 1.0f, 7.0f, 6.5f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The last key leaves fRotY at 275 and the first starts at 250, so the loop returns with a cut, as
// it does in paths 200, 201 and 210.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera211[] = {
    {260.0f, 250.0f, -4.0f, 17.0f, 0.7f, 0.0f, 8.0f, 6.0f},
    {-1.0f, 205.0f, -6.5f, 15.0f, 0.6f, 0.0f, 8.0f, 6.0f},
    {220.0f, 180.0f, 3.0f, 11.0f, 0.3f, 0.0f, 9.0f, 7.0f},
    {-1.0f, 210.0f, 2.0f, 10.0f, 0.2f, 0.0f, 9.0f, 7.0f},
    {250.0f, 300.0f, -9.0f, 22.0f, 0.5f, 1.0f, 7.0f, 6.5f},
    {-1.0f, 275.0f, -6.0f, 21.0f, 0.7f, -1.0f, 7.0f, 6.5f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera220[] = {
    {120.0f, 90.0f, 35.0f, 9.0f, 0.8f, -2.0f, 1.0f, 4.0f},
    {-1.0f, 110.0f, 55.0f, 6.5f, 0.8f, -2.0f, 1.0f, 3.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera221[] = {
    {150.0f, 270.0f, 40.0f, 10.0f, 0.8f, 2.0f, 1.0f, 4.0f},
    {-1.0f, 245.5f, 60.0f, 7.0f, 0.8f, 2.0f, 1.0f, 3.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The second pair starts on the values that ended the first (150, 45, radius 10), so the 90 and
// 100 frames play as one move of 190.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera222[] = {
    {90.0f, 180.0f, 30.0f, 14.0f, 0.8f, 0.0f, -1.5f, 4.5f},
    {-1.0f, 150.0f, 45.0f, 10.0f, 0.8f, 0.0f, -1.5f, 4.0f},
    {100.0f, 150.0f, 45.0f, 10.0f, 0.8f, 0.0f, -1.5f, 4.0f},
    {-1.0f, 120.0f, 70.0f, 7.5f, 0.8f, 0.0f, -1.5f, 3.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The first pair covers the distance, radius 602 to 420; then the view cuts to 95 and closes to
// 38. Paths 30 to 34 all end on the offsets 3, 10 and 13.5, so they share one final look-at point
// relative to the base.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera30[] = {
    {180.0f, 120.0f, 18.0f, 602.0f, 0.8f, -300.0f, -250.0f, 60.0f},
    {-1.0f, 80.5f, 12.0f, 420.0f, 0.8f, -180.0f, -150.0f, 40.0f},
    {150.0f, 200.0f, 30.0f, 95.0f, 0.6f, 0.0f, -10.0f, 15.0f},
    {-1.0f, 40.0f, 6.0f, 38.0f, 0.6f, 3.0f, 10.0f, 13.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The radius stays 254 through the first pair. The approach comes from fXOffset, which goes from
// -240.5 to -95.5, 145 units in 165 frames.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera31[] = {
    {165.0f, 40.8f, 0.8f, 254.0f, 0.7f, -240.5f, -104.5f, 29.0f},
    {-1.0f, 31.1f, -0.7f, 254.0f, 0.7f, -95.5f, -104.5f, 29.0f},
    {165.0f, 168.1f, 43.0f, 86.5f, 0.7f, 3.0f, -12.5f, 13.5f},
    {-1.0f, 29.3f, 1.3f, 36.0f, 0.7f, 3.0f, 10.0f, 13.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera32[] = {
    {200.0f, 300.0f, 10.0f, 480.0f, 0.8f, 200.0f, -300.0f, 45.0f},
    {-1.0f, 330.0f, 6.0f, 300.0f, 0.7f, 120.0f, -180.0f, 30.0f},
    {150.0f, 150.0f, 35.0f, 70.0f, 0.5f, 0.0f, -8.0f, 14.0f},
    {-1.0f, 20.0f, 3.0f, 33.5f, 0.5f, 3.0f, 10.0f, 13.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera33[] = {
    {170.0f, 60.0f, 8.0f, 350.0f, 0.7f, -150.0f, 200.0f, 35.0f},
    {-1.0f, 20.0f, 4.0f, 220.0f, 0.7f, -60.0f, 100.0f, 25.0f},
    {140.0f, 180.0f, 40.0f, 80.0f, 0.6f, 0.0f, -10.0f, 13.5f},
    {-1.0f, 335.0f, 2.0f, 36.0f, 0.6f, 3.0f, 10.0f, 13.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera34[] = {
    {190.0f, 240.0f, 12.0f, 520.0f, 0.8f, 250.0f, 150.0f, 50.0f},
    {-1.0f, 275.0f, 8.0f, 330.0f, 0.8f, 140.0f, 60.0f, 32.0f},
    {160.0f, 160.0f, 38.0f, 90.0f, 0.5f, 0.0f, -12.0f, 14.0f},
    {-1.0f, 30.0f, 1.5f, 35.0f, 0.5f, 3.0f, 10.0f, 13.5f},
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The round closes on itself: the last key repeats the first except that fRotY is 360 instead of
// 0. That keeps the last segment a turn of 90 from 270; a 0 there would make the difference -270.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera40[] = {
    {180.0f, 0.0f, 10.0f, 20.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {-1.0f, 90.0f, 14.0f, 18.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {180.0f, 90.0f, 14.0f, 18.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {-1.0f, 180.0f, 20.0f, 16.0f, 0.5f, 0.0f, 4.0f, 9.5f},
    {180.0f, 180.0f, 20.0f, 16.0f, 0.5f, 0.0f, 4.0f, 9.5f},
    {-1.0f, 270.0f, 14.0f, 18.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {180.0f, 270.0f, 14.0f, 18.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {-1.0f, 360.0f, 10.0f, 20.0f, 0.5f, 0.0f, 4.0f, 9.0f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};
// The pairs join without a cut, so the 720 frames form one half turn from 180 down to 0. At the
// loop fRotXZ and the radius match again (-5 and 30), while fRotY goes from 0 back to 180.
const GameCameraProc::DEMO_CAMERA_POS s_LandingDemoCamera41[] = {
    {180.0f, 180.0f, -5.0f, 30.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {-1.0f, 135.0f, -2.0f, 44.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {180.0f, 135.0f, -2.0f, 44.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {-1.0f, 90.0f, 4.0f, 52.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {180.0f, 90.0f, 4.0f, 52.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {-1.0f, 45.0f, -2.0f, 44.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {180.0f, 45.0f, -2.0f, 44.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {-1.0f, 0.0f, -5.0f, 30.0f, 0.5f, 0.0f, 4.0f, 8.0f},
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

// Taking the array by reference lets the compiler deduce N, so the stored length follows the list
// when records change. N includes the closing record: path 05 with one pair gives 3, path 00 with
// three pairs gives 7.
template <int N>
constexpr GameCameraProc::DemoCameraPath Path(const GameCameraProc::DEMO_CAMERA_POS (&keys)[N]) {
  return GameCameraProc::DemoCameraPath{keys, N};
}

}  // namespace

// A path's slot is its place in this list, not the number in its name: 00-08 take slots 0-8, 10-18
// take 9-17, 200, 201, 210 and 211 take 18-21, 220-222 take 22-24, 30-34 take 25-29, and 40 and 41
// take 30 and 31. Inserting a path in the middle moves each later one, so code that picks slots by
// index must change with it. A surplus entry fails to compile, but a missing one leaves an empty
// last slot without an error.
const GameCameraProc::DemoCameraPath GameCameraProc::s_DemoCameraTable[DEMO_CAMERA_ALL_NUM] = {
    Path(s_LandingDemoCamera00),
    Path(s_LandingDemoCamera01),
    Path(s_LandingDemoCamera02),
    Path(s_LandingDemoCamera03),
    Path(s_LandingDemoCamera04),
    Path(s_LandingDemoCamera05),
    Path(s_LandingDemoCamera06),
    Path(s_LandingDemoCamera07),
    Path(s_LandingDemoCamera08),
    Path(s_LandingDemoCamera10),
    Path(s_LandingDemoCamera11),
    Path(s_LandingDemoCamera12),
    Path(s_LandingDemoCamera13),
    Path(s_LandingDemoCamera14),
    Path(s_LandingDemoCamera15),
    Path(s_LandingDemoCamera16),
    Path(s_LandingDemoCamera17),
    Path(s_LandingDemoCamera18),
    Path(s_LandingDemoCamera200),
    Path(s_LandingDemoCamera201),
    Path(s_LandingDemoCamera210),
    Path(s_LandingDemoCamera211),
    Path(s_LandingDemoCamera220),
    Path(s_LandingDemoCamera221),
    Path(s_LandingDemoCamera222),
    Path(s_LandingDemoCamera30),
    Path(s_LandingDemoCamera31),
    Path(s_LandingDemoCamera32),
    Path(s_LandingDemoCamera33),
    Path(s_LandingDemoCamera34),
    Path(s_LandingDemoCamera40),
    Path(s_LandingDemoCamera41),
};
