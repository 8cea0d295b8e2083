#pragma once
// The lake's drawn model, "LAKEMDL.CHK": what the fishing scene shows of
// the lake besides its collision set ("LAKETOPO.CHK"). Shared by the scene
// that reads it and the generator that writes it, so the two cannot drift.
//
//   0 "LAKEBED"   the bed and banks as a lit mesh, format kLakeBedFormat,
//                 in lake coordinates (x and z 0..1024, the water at y 0)
//   1 "WATERTEX"  the water surface's 64 x 64 32-bit sphere map
#include "stage/union/classes/chunkload.h"

namespace lakemodel {

inline constexpr const char* kChunkFile = "LAKEMDL.CHK";
inline constexpr int kNumLabels = 2;
inline constexpr CHUNKLABEL kLabels[kNumLabels] = {
    {"LAKEBED", CT_MESH},
    {"WATERTEX", CT_TEX},
};
inline constexpr int kLabelBed = 0;
inline constexpr int kLabelWaterTexture = 1;
// Lit, clipped at the near plane: the camera stands inside the bowl.
inline constexpr unsigned int kLakeBedFormat = 0x8;
// The lake's extent and the water level.
inline constexpr float kLakeSize = 1024.0f;
inline constexpr float kWaterY = 0.0f;

}  // namespace lakemodel
