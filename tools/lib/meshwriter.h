#pragma once
// Writer of "PS2MESH " meshes: the 96-byte header and the model data the
// mesh micro programs read (layout in docs/meshdata.md and
// src/platform/gs/vuprograms/meshdata.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gs/vuprograms/meshdata.h"

namespace tools {

inline constexpr std::size_t kMeshHeaderSize = 96;

struct MeshVertex {
  float pos[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  float uv[2] = {0, 0};
  float uv2[4] = {0, 0, 0, 0};  // texture layers 1 and 2 of a multi-texture vertex
  uint8_t rgba[4] = {128, 128, 128, 128};
  // Vertex-weight formats (0x800): pos is the position in the space of
  // joints[0], pos1 the position in the space of joints[1], which takes
  // weight1 (0 to 1) of the vertex; the normal is the same in both.
  uint8_t joints[2] = {0, 0};
  float pos1[3] = {0, 0, 0};
  float weight1 = 0.0f;
};

struct MeshModel {
  std::string fileName;  // at most 31 characters
  uint32_t format = 0;
  uint32_t prim = platform::gs::meshdata::kPrimTriStrip;
  // Runs of vertices: each a strip, fan, list of triangles (lines, ...)
  // of its own; long runs are split into batches.
  std::vector<std::vector<MeshVertex>> runs;
  bool textured = true;
  bool blend = false;       // PRIM ABE on the base pass
  uint32_t layers = 1;      // texture layers of a multi-texture vertex (1 to 4)
  uint32_t cascadePasses = 4;    // cascade formats: base pass + stage passes
                                 // (light-map formats always write two: base, light map)
  uint32_t maxBatchVertices = 0; // 0: as many as a batch holds
  uint64_t storedRegs = 0;  // 0: the layout's register list; else store this one
  bool skinned = false;     // shadow volumes: the weighted vertex layout (NOP RGBAQ XYZF2)
  uint32_t convertSwitch = 0, packetSize = 0, packedPrim = 0;
};

// The slot layout a format's vertices use.
struct MeshLayout {
  uint64_t regs = 0;
  uint32_t nreg = 0;
};
// `skinned` gives a shadow volume the weighted layout of its model.
MeshLayout MeshLayoutOf(uint32_t format, bool textured, bool skinned = false);

// Throws std::invalid_argument for a model no valid file can hold (a name
// too long, a run too short to split, a layer count out of range).
std::vector<uint8_t> WriteMeshImage(const MeshModel& model);

// Broken variants of a valid mesh.
enum class MeshFault {
  kBadSignature,    // "PS2MESH!"
  kBadVersion,      // 0x11
  kTruncated,       // cut inside the last batch
  kNoRet,           // the closing RET tag is gone: the chain runs off the block
  kUnpackPastBlock, // the last UNPACK claims more quadwords than the block holds
  kGifPastBlock,    // the last GIF tag loses EOP and its NLOOP reaches past the block
  kGifPastUnpack,   // the first GIF tag's data runs past its UNPACK
  kZeroTag,         // the first DMA tag is all zero
};
std::vector<uint8_t> BreakMeshImage(std::vector<uint8_t> valid, MeshFault fault);

// Sample geometry: a unit cube as 12 triangles, and a flat n x n grid of
// triangle strips in the x-z plane (normals up, vertex colours by height).
std::vector<std::vector<MeshVertex>> CubeTriangles();
std::vector<std::vector<MeshVertex>> GridStrips(int n, float size);
// A ribbon of one strip along x from -2 to 2 (y from -0.25 to 0.25, facing
// +z) for the vertex-weight formats: joint 0 holds x <= -0.5, joint 1
// x >= 0.5, the middle blends; both joints' origins are the model origin.
std::vector<std::vector<MeshVertex>> SkinnedRibbon(int segments);

}  // namespace tools
