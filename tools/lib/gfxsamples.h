#pragma once
// The sample textures and meshes of the sample disc: one chunk file,
// "GFXSMPL.CHK", holding a "PS2TEX" image of every pixel storage mode (with
// palettes, mip levels and a 32-bit-mode image) and "PS2MESH " models for
// the mesh programs (lit and unlit, textured, vertex-coloured, clipped and
// culled, multi-textured, lake bed, cascade, shadow volume, line), plus the
// fuzz seeds of the mesh walks and programs.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct GfxBlock {
  std::string label;  // chunk block name, at most 8 characters
  std::vector<uint8_t> data;
};

struct GfxSampleMesh {
  std::string label;
  uint32_t format;
};

inline constexpr const char* kGfxSampleChunkName = "GFXSMPL.CHK";

std::vector<GfxBlock> SampleTextureBlocks();
std::vector<GfxBlock> SampleMeshBlocks();
// The labels and formats of the sample meshes, in block order.
std::vector<GfxSampleMesh> SampleMeshFormats();

// A chunk file ("CHK ", 16-byte tags, blocks aligned to 16, "CHUNKEND")
// holding the blocks. Same layout as the chunk writer of the disc tools;
// once that writer is on every branch this becomes a call of it.
std::vector<uint8_t> WrapChunkFile(const std::vector<GfxBlock>& blocks);

// The sample chunk file with every sample texture and mesh.
std::vector<uint8_t> GfxSampleChunkFile();

// Appends the graphics sample files to a disc or archive file list whose
// entries are built from {name, bytes} (for instance the archive's
// BinderFile list).
template <class FileList>
void AddGfxSampleFiles(FileList& files) {
  files.push_back({kGfxSampleChunkName, GfxSampleChunkFile()});
}

// Fuzz seeds: dir/meshwalk/ (model data of every sample mesh and its broken
// variants), dir/meshprogram/ (a format byte and a VU1 memory image) and
// dir/meshclip/ (vertices crossing the near plane and the guard band).
// False on an I/O failure.
bool WriteGfxSeeds(const std::string& dir);

}  // namespace tools
