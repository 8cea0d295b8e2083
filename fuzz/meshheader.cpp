// Checks arbitrary bytes as a "PS2MESH " block the way the meshes do before
// they are drawn, then lets the lake fog meshes rewrite its GIF tags: the
// check, the walk and the rewrite must stay inside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "system/mesh.h"
#include "system_davi/lakebottomfogmesh.h"
#include "system_davi/lakemultitexfogmesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An exact-size heap copy (16-byte aligned, as a chunk block is): the
  // sanitiser sees any step past its end.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  auto* header = reinterpret_cast<MESHHEADER*>(block.get());
  const MeshCheck chain = Mesh::CheckHeader(header, size);
  const MeshCheck tags = Mesh::CheckHeader(header, size, true);
  const std::size_t model = Mesh::ModelBytes(header, size);
  // A passing chain spans its model data inside the block; a failing one none.
  if ((chain == MeshCheck::kOk) != (model != 0)) __builtin_trap();
  if (model != 0 && model > size - Mesh::kModelDataOffset) __builtin_trap();
  if (tags == MeshCheck::kOk) {
    uint8_t* lpmodel = block.get() + Mesh::kModelDataOffset;
    if (!LakeBottomFogMesh::GifTagModify(lpmodel, model, 0x41F2, 0x64)) __builtin_trap();
    // The rewrite keeps the block walkable for the multi-texture kind.
    LakeMultiTexFogMesh::GifTagModify(lpmodel, model, 0x41F2E);
  } else if (model != 0) {
    // A walk that fails is never followed by a rewrite.
    const std::unique_ptr<uint8_t[]> before(new uint8_t[size]);
    std::memcpy(before.get(), block.get(), size);
    LakeBottomFogMesh::GifTagModify(block.get() + Mesh::kModelDataOffset, model, 0x41F2, 0x64);
    if (std::memcmp(before.get(), block.get(), size) != 0) __builtin_trap();
  }
  return 0;
}
