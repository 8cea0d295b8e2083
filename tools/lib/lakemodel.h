#pragma once
// The lake's drawn model for the sample disc (layout in
// src/stage/union/classes/lakemodelchunk.h): the generated lake bed as an
// unlit lake-bottom mesh following the same heights as its collision set,
// its texture, and the water surface's sphere map; and the common chunk's
// scrolling image and palette that the lake-bottom mesh lays over the bed.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/meshwriter.h"

namespace tools {

// The bed's strips: positions on the collision set's heights, normals from
// their slope, texture coordinates one repeat per 64 units, and the
// shading (a fixed sun, tinted by height: grass above the water, sand at
// the shore, darker with depth) baked into the vertex colours. The whole
// grid, or without the banks' cells (the drawn bed: the banks mesh covers
// those).
std::vector<std::vector<MeshVertex>> LakeBedRuns(bool withBanks = true);
// The banks' strips: the grid's cells with a corner at the banks' level or
// higher (the ring along the rim), at the bed's heights, lit by the bed's normals, with the
// grass layer at the bed texture's repeat and the clover layer at four
// times it.
std::vector<std::vector<MeshVertex>> LakeBanksRuns();
// The bed mesh block ("LAKEBED"), its texture ("BEDTEX"), the banks' mesh
// block ("BANKS") and the whole chunk file.
Bytes LakeBedMesh();
Bytes LakeBanksMesh();
Bytes LakeBedTexture();
Bytes LakeModelChunk();
// A 64 x 64 16-bit texture (5 bits a colour, 1 bit alpha: a cut-out needs
// no more; small enough for the fuzz targets' seeds) from a texel function
// giving 0xAABBGGRR, alpha 0 clear; with bits32 a 32-bit texture keeping
// the texel's every bit (a layer blended by its alpha).
Bytes Texture64(const std::string& name, uint32_t (*texel)(int x, int y), bool bits32 = false);
// A texel's grain, 0 to 1, hashed from its place and a salt: the lake's
// textures (bed, shore scenery) are speckled with it.
float Grain(int x, int y, uint32_t salt);
// The block written at common index `index` for the lake bed's scrolling
// pass (image 91, palette 94); empty for any other index.
Bytes LakeBedCommonBlock(int index);

template <class FileList>
void AddLakeModelFiles(FileList& files);

}  // namespace tools

#include "stage/union/classes/lakemodelchunk.h"

namespace tools {
template <class FileList>
void AddLakeModelFiles(FileList& files) {
  files.push_back({lakemodel::kChunkFile, LakeModelChunk()});
}
}  // namespace tools
