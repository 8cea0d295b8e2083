#pragma once
// A multi-textured lake fog mesh: its model data's GIF tags are rewritten
// for the multi-texture slot list, and each draw hands the material's wrap
// mode to the program. Made for formats with the multi-texture bit
// 0x1000000 and without the lake-bottom bit.
#include <cstddef>
#include <cstdint>

#include "system/fogmesh.h"

// The GIF registers of a textured lake fog packet (A+D ST NOP RGBAQ XYZF2),
// shared with the lake-bottom fog's multi-texture form.
inline constexpr uint32_t kLakeFogRegsWithTexture = 0x41F2E;

class LakeMultiTexFogMesh : public FogMesh {
 public:
  static LakeMultiTexFogMesh* Create(MESHHEADER* lpMeshHeader, Material* pMaterial,
                                     unsigned int meshFormat);
  static LakeMultiTexFogMesh* Create(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                     Material* pMaterial, unsigned int meshFormat);

  LakeMultiTexFogMesh(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* pMaterial,
                      unsigned int meshFormat);
  void FillDisplayList(ScratchPad* scratchPad) override;
  ~LakeMultiTexFogMesh() override = default;

  // Rewrites the register list of every GIF tag of the model data to
  // `giftagz` after a walk that checks every step against `size`; false,
  // with nothing written, when that walk leaves the data.
  static bool GifTagModify(uint8_t* lpmodel, std::size_t size, uint32_t giftagz);
};
