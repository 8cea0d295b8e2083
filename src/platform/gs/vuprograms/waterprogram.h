#pragma once
// The water programs of vector unit 1: plain water (0x400000), the
// cascade water with screen-space refraction (0x88000) and the loading
// screen's fake refraction (0x80002). All read the
// water surface's own batch layout (docs/meshdata.md, "The water
// programs"): one PACKED GIF tag per batch, each vertex NREG quadwords
// taken by position, whatever the register list names:
//   slot 0          (x, y, z, model-matrix slot as an integer in w)
//   slot 1          (S, T, 0, alpha)
//   slots 2 .. n−2  cascade only: (S, T, 0, 128) of material stages 0, 1
//   slot n−1        (normal x, y, z, 0)
// and write ST, RGBAQ and XYZF2 into the slots the register list names.
#include <cstdint>

namespace platform::gs {

class Vu1;

namespace vuprograms {

// Runs one batch at TOP. `refraction` selects the cascade refraction
// program (0x88000), else the plain water program.
void RunWaterBatch(Vu1& vu, bool refraction);

// Runs one batch of the fake refraction program (0x80002) at TOP: the
// water vertex work, with the texture coordinate taken from the screen
// position and the view normal through the refraction block at 0x3F0
// (S, T sent with Q 1), so the surface shows the picture bound to it as if
// seen through the water.
void RunFakeRefractionBatch(Vu1& vu);

// Forgets which log lines were printed (for tests that look for them).
void ResetWaterProgramLog();

// The water programs' vertex work runs four vertices at a time in lanes;
// off (per thread), one vertex at a time. Both give the same words: tests
// switch the lanes off to compare the two paths.
void SetWaterVertexLanes(bool on);

// The guard band of the water programs: a primitive with a vertex outside
// [0, kWaterGuardBand) on either screen axis, behind the camera or not
// finite is sent with the no-drawing bit on its kick.
inline constexpr float kWaterGuardBand = 4096.0f;

}  // namespace vuprograms
}  // namespace platform::gs
