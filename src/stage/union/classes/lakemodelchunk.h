#pragma once
// The lake's drawn model, "LAKEMDL.CHK": what the lake scenes show of the
// lake besides its collision set ("LAKETOPO.CHK"). Shared by the scenes
// that read it and the generator that writes it, so the two cannot drift.
//
//   0 "LAKEBED"   the bed and the lower banks as one lake-bottom mesh, format
//                 kLakeBedFormat, in lake coordinates (x and z 0..1024, the
//                 water at y 0): unlit, its shading baked into the vertex
//                 colours, textured with "BEDTEX" and, in a second pass,
//                 the common chunk's scrolling image 91 (palette 94),
//                 blended by that image's alpha
//   1 "WATERTEX"  the water surface's 64 x 64 32-bit sphere map
//   2 "BEDTEX"    the bed's own 64 x 64 16-bit texture (no palette)
//   3 "BANKS"     the grass of the banks above the shore as a lit,
//                 two-layer multi-texture mesh (format kBanksFormat) over
//                 the grid's cells with a corner at kBanksLevel or higher
//                 (the ring along the rim), which the bed leaves out
//   4 "GRASSTEX"  the banks' base layer, a 64 x 64 16-bit texture
//   5 "FLORATEX"  the banks' second layer, a 64 x 64 32-bit texture whose
//                 alpha cuts out clover and flowers, blended over the grass
//
// The ground is built by a MultiGroundBuilder from kGround, so it draws
// through a background multi-mesh frame, which hands the lake-bottom fog
// its camera's position each picture; the banks, with the two-texture
// cascade, become a multi-texture lake fog mesh.
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/multigroundbuilder.h"

namespace lakemodel {

inline constexpr const char* kChunkFile = "LAKEMDL.CHK";
inline constexpr int kNumLabels = 6;
inline constexpr CHUNKLABEL kLabels[kNumLabels] = {
    {"LAKEBED", CT_MESH},  {"WATERTEX", CT_TEX}, {"BEDTEX", CT_TEX},
    {"BANKS", CT_MESH},    {"GRASSTEX", CT_TEX}, {"FLORATEX", CT_TEX},
};
inline constexpr int kLabelBed = 0;
inline constexpr int kLabelWaterTexture = 1;
inline constexpr int kLabelBedTexture = 2;
inline constexpr int kLabelBanks = 3;
inline constexpr int kLabelGrassTexture = 4;
inline constexpr int kLabelFloraTexture = 5;
// The bed's attributes: the lake bottom, clipped at the near plane (the
// camera stands inside the bowl), unlit, the scrolling pass blended by its
// texels' alpha, a texture without palette.
inline constexpr int32_t kLakeBedAttr = MGIA_LAKEBOTTOM | MGIA_ENABLECLIP | MGIA_ENABLETEXA | MGIA_NOPALETTE;
// The format those attributes give: lake bottom, unlit with vertex colour,
// clipped.
inline constexpr unsigned int kLakeBedFormat = 0x80000E;
// The banks' attributes: two textures without palette cascaded (the second
// blended over the first by its alpha), lit by the scene's lights, clipped
// at the near plane.
inline constexpr int32_t kBanksAttr =
    MGIA_MULTITEXTURE | MGIA_2TEXCASCADE | MGIA_LIGHTON | MGIA_ENABLECLIP | MGIA_NOPALETTE;
// The format those attributes give: multi-texture, lit, clipped, cascaded.
inline constexpr unsigned int kBanksFormat = 0x1000009;
// The height above the water from which a grid cell is bank: one of its
// corners stands at least this high.
inline constexpr float kBanksLevel = 4.0f;
// The ground the lake scenes build, from this file: the bed first (the
// scenes find it as model 0), then the banks.
inline constexpr int kNumGround = 2;
inline constexpr ChunkMGroundInfo kGround[kNumGround] = {
    {1, kLakeBedAttr, {0, 0, 0, 0}, {kLabelBedTexture, 0, 0, 0}, {0, 0, 0, 0}, kLabelBed},
    {2, kBanksAttr, {0, 0, 0, 0}, {kLabelGrassTexture, kLabelFloraTexture, 0, 0}, {0, 0, 0, 0}, kLabelBanks},
};
// The lake's extent and the water level.
inline constexpr float kLakeSize = 1024.0f;
inline constexpr float kWaterY = 0.0f;

}  // namespace lakemodel
