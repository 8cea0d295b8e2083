/*
 * Draws a fog mesh whose GIF tags carry an A+D slot and whose wrap mode is sent anew with each
 * draw. Create shares meshes through the base class's list, the constructor checks the header and
 * rewrites the register lists in place, and FillDisplayList queues the wrap mode before the base
 * class's own list.
 */
#include "system_davi/lakemultitexfogmesh.h"

#include <cstring>

#include "platform/gs/engine_gsreg.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/displaylist.h"
#include "system/dlptr.h"
#include "system/material.h"
#include "system/scratchpad.h"
#include "system/uprogrampacket.h"

namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;

LakeMultiTexFogMesh* LakeMultiTexFogMesh::Create(MESHHEADER* lpMeshHeader, Material* pMaterial,
                                                 unsigned int meshFormat) {
  return Create(lpMeshHeader, kUnknownBlockSize, pMaterial, meshFormat);
}

LakeMultiTexFogMesh* LakeMultiTexFogMesh::Create(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                                 Material* pMaterial, unsigned int meshFormat) {
  unsigned int* packet = UProgramPacket::PacketFromMeshFormat(meshFormat);
  // The lookup goes by header, material, program packet and kind. blockSize takes no part, so a
  // mesh found here keeps the outcome of the check made when it was constructed.
  if (Mesh* found = AddRefOnCreate(lpMeshHeader, pMaterial, packet, MK_LAKEMULTITEXFOGMESH)) {
    return static_cast<LakeMultiTexFogMesh*>(found);
  }
  auto* mesh = new LakeMultiTexFogMesh(lpMeshHeader, blockSize, pMaterial, meshFormat);
  Enlist(mesh);
  return mesh;
}

LakeMultiTexFogMesh::LakeMultiTexFogMesh(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                         Material* pMaterial, unsigned int meshFormat)
    : FogMesh(lpMeshHeader, pMaterial, meshFormat) {
  SetKind(MK_LAKEMULTITEXFOGMESH);
  if (!IsDrawable()) return;
  const MeshCheck check = CheckHeader(lpMeshHeader, blockSize, true);
  if (check != MeshCheck::kOk) {
    ApplyCheck(check);
    return;
  }
  if (!GifTagModify(reinterpret_cast<uint8_t*>(m_lpnModelAddress),
                    ModelBytes(lpMeshHeader, blockSize), kLakeFogRegsWithTexture)) {
    ApplyCheck(MeshCheck::kBadGifTags);
  }
}

bool LakeMultiTexFogMesh::GifTagModify(uint8_t* lpmodel, std::size_t size, uint32_t giftagz) {
  if (lpmodel == nullptr || size == 0) return false;
  if (md::WalkModelGifTags(lpmodel, size, [](uint8_t*) {}) != md::WalkStatus::kOk) return false;
  md::WalkModelGifTags(lpmodel, size, [&](uint8_t* tag) {
    uint32_t w;
    std::memcpy(&w, tag + 8, 4);
    // Only the third word, the register list, is replaced; NREG and the upper REGS word stay as
    // the data has them. A tag that already matches is not written.
    if (w != giftagz) std::memcpy(tag + 8, &giftagz, 4);
  });
  return true;
}

void LakeMultiTexFogMesh::FillDisplayList(ScratchPad* scratchPad) {
  if (!m_bDrawable || m_lpnModelAddress == nullptr) return;
  ScratchPad* spr = PadOf(scratchPad);
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  // S starts at bit 0 and T at bit 2, so modes 1 and 1 give 5. A mesh without a material is still
  // drawn, with 0 for both.
  const uint32_t w = m_lpMaterial != nullptr
                         ? (uint32_t{m_lpMaterial->m_nLapModeS} | uint32_t{m_lpMaterial->m_nLapModeT} << 2)
                         : 0u;
  p.AddQword(reg::DmaTag(2, reg::kCnt, 0), 0);
  p.AddVif4(0, 0, 0, 0x68010000u | md::kScroll);
  p.AddVif4(w, 0, 8, 0);
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
  FogMesh::FillDisplayList(scratchPad);
}
