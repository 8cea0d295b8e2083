/*
 * Builds a set of scenery models, or copies of one mesh, into a single frame and later frees what
 * it made. For scenery, Build resolves each entry's labels into headers and sizes, CreateModel
 * turns those into images, texture, material and mesh, and the mesh goes into the slot of the same
 * index. The per-slot calls then work on whichever of the two frames exists. Crash runs before
 * each build and on destruction, so a builder can be reused and holds one set at a time.
 */
#include "multigroundbuilder.h"

#include "stage/union/classes/chunkload.h"
#include "system/bgmultimeshframe.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/multimeshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"
#include "system_davi/lakebottomfogmesh.h"
#include "system_davi/lakemultitexfogmesh.h"

namespace {

// The loaders give 0 for an unknown size, while TextureImage::Create takes its own constant for
// that.
std::size_t SizeOrUnknown(uint32_t n) { return n != 0 ? n : TextureImage::kUnknownBlockSize; }

}  // namespace

MultiGroundBuilder::~MultiGroundBuilder() { Crash(); }

MultiGroundInfo MultiGroundBuilder::GetMultiGroundInfo(ChunkLoad* lpMod, ChunkLoad* lpTex,
                                                       const ChunkMGroundInfo* lpInfo) {
  MultiGroundInfo out;
  out.m_nNumTexture = lpInfo->m_nNumTexture;
  out.m_attr = lpInfo->m_attr;
  // The loop stops at the four array places, but the count copied above stays as given, so an
  // entry with 5 textures still reaches CreateModel as 5 and is refused there.
  const uint32_t n = lpInfo->m_nNumTexture < 4 ? lpInfo->m_nNumTexture : 4;
  for (uint32_t i = 0; i < n; ++i) {
    // Each texture picks its own loader: 0 takes the model's chunk, anything else the texture
    // chunk. If that loader is null, the texture's pointers stay null.
    ChunkLoad* from = lpInfo->m_bTexChunkLoad[i] == 0 ? lpMod : lpTex;
    if (from == nullptr) continue;
    out.m_lpTexData[i] = from->GetTextureImageHeader(lpInfo->m_nTexLabel[i]);
    out.m_nTexSize[i] = from->GetChunkDataSize(lpInfo->m_nTexLabel[i]);
    if ((lpInfo->m_attr & MGIA_NOPALETTE) == 0) {
      out.m_lpPalData[i] = from->GetPaletteImageHeader(lpInfo->m_nPalLabel[i]);
      out.m_nPalSize[i] = from->GetChunkDataSize(lpInfo->m_nPalLabel[i]);
    }
  }
  // Without a model loader the mesh header stays null, which makes CreateModel refuse the entry.
  if (lpMod != nullptr) {
    out.m_lpMesh = lpMod->GetMeshHeader(lpInfo->m_nMeshLabel);
    out.m_nMeshSize = lpMod->GetChunkDataSize(lpInfo->m_nMeshLabel);
  }
  return out;
}

bool MultiGroundBuilder::CreateModel(const MultiGroundInfo* lpMGI, MultiGroundModel* lpMGM) {
  const uint32_t n = lpMGI->m_nNumTexture;
  // Tested before anything is allocated, so a refused model keeps only null pointers and Crash can
  // walk over it.
  if (n == 0 || n > 4 || lpMGI->m_lpMesh == nullptr) {
    ++m_nRefused;
    return false;
  }
  const int32_t attr = lpMGI->m_attr;
  const bool transTex = (attr & MGIA_DISABLETRANSTEX) == 0;
  const bool transPal = (attr & MGIA_DISABLETRANSPAL) == 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (lpMGI->m_lpTexData[i] != nullptr) {
      lpMGM->m_lpTI[i] = TextureImage::Create(lpMGI->m_lpTexData[i], SizeOrUnknown(lpMGI->m_nTexSize[i]),
                                              transTex, -1);
    }
    if ((attr & MGIA_NOPALETTE) == 0 && lpMGI->m_lpPalData[i] != nullptr) {
      lpMGM->m_lpPI[i] = TextureImage::Create(lpMGI->m_lpPalData[i], SizeOrUnknown(lpMGI->m_nPalSize[i]),
                                              transPal, -1);
    }
  }
  if (lpMGM->m_lpMaterial == nullptr) lpMGM->m_lpMaterial = Material::Create();
  // Two or more textures share one MultiTexture; a single one uses a plain Texture. With
  // MGIA_DONTSETMULTITEXTURE the MultiTexture is still made and bound to the material, but the
  // images are left for someone else to set.
  if (n >= 2) {
    if (lpMGM->m_lpMultiTex == nullptr) lpMGM->m_lpMultiTex = MultiTexture::Create(n);
    if ((attr & MGIA_DONTSETMULTITEXTURE) == 0) {
      for (uint32_t i = 0; i < n; ++i) {
        lpMGM->m_lpMultiTex->SetTextureImage(i, lpMGM->m_lpTI[i]);
        if (lpMGM->m_lpPI[i] != nullptr) lpMGM->m_lpMultiTex->SetPaletteImage(i, lpMGM->m_lpPI[i]);
      }
    }
    lpMGM->m_lpMaterial->SetTexture(lpMGM->m_lpMultiTex);
  } else {
    if (lpMGM->m_lpTexture == nullptr) lpMGM->m_lpTexture = Texture::Create(nullptr, nullptr);
    lpMGM->m_lpTexture->SetTextureImage(lpMGM->m_lpTI[0]);
    lpMGM->m_lpTexture->SetPaletteImage((attr & MGIA_NOPALETTE) != 0 ? nullptr : lpMGM->m_lpPI[0]);
    lpMGM->m_lpMaterial->SetTexture(lpMGM->m_lpTexture);
  }
  Material* mat = lpMGM->m_lpMaterial;
  mat->m_color.a = 128;
  if ((attr & MGIA_ENABLEVERTEXCOLOR) != 0) {
    mat->m_color.r = 64;
    mat->m_color.g = 64;
    mat->m_color.b = 64;
  }
  ApplyMaterialAttributes(mat, attr);
  const unsigned int f = AnalyzeMeshFormat(attr, true);
  if (UProgramPacket::PacketFromMeshFormat(f) == nullptr) ++m_nNoProgram;
  MESHHEADER* header = lpMGI->m_lpMesh;
  const std::size_t size = lpMGI->m_nMeshSize != 0 ? lpMGI->m_nMeshSize : Mesh::kUnknownBlockSize;
  // The order of these tests decides the mesh class: MGIA_DISABLEFOG wins over both format bits,
  // and a format carrying both 0x800000 and 0x1000000 becomes a lake-bottom mesh.
  if ((attr & MGIA_DISABLEFOG) != 0) {
    lpMGM->m_lpMesh = Mesh::Create(header, size, mat, f);
  } else if ((f & 0x800000) != 0) {
    lpMGM->m_lpMesh = LakeBottomFogMesh::Create(header, size, mat, f);
  } else if ((f & 0x1000000) != 0) {
    if ((attr & MGIA_CLAMP) != 0) {
      mat->m_nLapModeS = WRAP_CLAMP;
      mat->m_nLapModeT = WRAP_CLAMP;
      mat->m_bModifiedDL = 1;
    }
    lpMGM->m_lpMesh = LakeMultiTexFogMesh::Create(header, size, mat, f);
  } else {
    lpMGM->m_lpMesh = FogMesh::Create(header, size, mat, f);
  }
  return true;
}

bool MultiGroundBuilder::Build(ChunkLoad* lpMod, ChunkLoad* lpTex, const ChunkMGroundInfo* lpInfo,
                               unsigned int nModelNum, Camera* lpCamera1, Camera* lpCamera2) {
  // Frees the previous set first. The refused and no-program counts are not reset by it, so they
  // add up over several builds.
  Crash();
  m_nModelNum = nModelNum;
  m_lpBGMMF = BGMultiMeshFrame::Create(nModelNum, lpCamera1, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_lpBGMMF == nullptr) return false;
  if (lpCamera2 != nullptr) m_lpBGMMF->SetCamera(lpCamera2);
  for (unsigned int i = 0; i < nModelNum; ++i) {
    const MultiGroundInfo mgi = GetMultiGroundInfo(lpMod, lpTex, &lpInfo[i]);
    MultiGroundModel mgm;
    // A refused entry gets no mesh but is still pushed below, so model index and slot index stay
    // equal: with entry 1 of 3 refused, GetModel(2) still describes slot 2.
    if (CreateModel(&mgi, &mgm)) m_lpBGMMF->SetMesh(i, mgm.m_lpMesh);
    // The model is a plain set of pointers without a destructor, so this copy takes over the
    // ownership and the local one may simply go out of scope.
    m_gmvect.push_back(mgm);
    // The culling switch belongs to the whole frame, so one entry with this attribute turns it off
    // for the other models too.
    if ((lpInfo[i].m_attr & MGIA_DISABLEWORLDCULL) != 0) m_lpBGMMF->m_bWorldCull = 0;
    m_lpBGMMF->SetBoundingBox(nullptr);
  }
  return true;
}

bool MultiGroundBuilder::Build(Mesh* lpMesh, unsigned int nModelNum, Camera* lpCamera1, Camera* lpCamera2) {
  Crash();
  // Clamped before it is stored, so the index checks against m_nModelNum also keep within the
  // frame's slots.
  if (nModelNum > MultiMeshFrame::kNumSlots) nModelNum = MultiMeshFrame::kNumSlots;
  m_nModelNum = nModelNum;
  m_lpMMF = MultiMeshFrame::Create(lpCamera1, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, true);
  if (m_lpMMF == nullptr) return false;
  if (lpCamera2 != nullptr) m_lpMMF->SetCamera(lpCamera2);
  // The slots share one mesh pointer. It is not entered in m_gmvect, so Crash's model loop does
  // not destroy it.
  for (unsigned int i = 0; i < nModelNum; ++i) m_lpMMF->SetMesh(i, lpMesh);
  return true;
}

// Both Build forms call Crash first, so at most one of the two frames is set; null comes back
// before a build.
MeshFrame* MultiGroundBuilder::GetMeshFrame() const {
  if (m_lpBGMMF != nullptr) return m_lpBGMMF;
  return m_lpMMF;
}

// The placement calls work only after the single-mesh Build; for a scenery set they answer null or
// false.
FANGLE* MultiGroundBuilder::GetMeshRotation(unsigned int i) {
  return m_lpMMF != nullptr && i < m_nModelNum ? m_lpMMF->GetMeshRotation(i) : nullptr;
}

bool MultiGroundBuilder::SetMeshRotation(unsigned int i, FANGLE* r) {
  return m_lpMMF != nullptr && i < m_nModelNum && m_lpMMF->SetMeshRotation(i, r);
}

bool MultiGroundBuilder::SetMeshPosition(unsigned int i, POINT3D* p) {
  return m_lpMMF != nullptr && i < m_nModelNum && m_lpMMF->SetMeshPosition(i, p);
}

bool MultiGroundBuilder::SetMeshScale(unsigned int i, POINT3D* s) {
  return m_lpMMF != nullptr && i < m_nModelNum && m_lpMMF->SetMeshScale(i, s);
}

Mesh* MultiGroundBuilder::SlotMesh(unsigned int i) const {
  if (m_lpBGMMF != nullptr) return m_lpBGMMF->GetMesh(i);
  if (m_lpMMF != nullptr) return m_lpMMF->GetMesh(i);
  return nullptr;
}

void MultiGroundBuilder::SetFogValueAll(const FOGVALUE* fv) {
  for (unsigned int i = 0; i < m_nModelNum; ++i) {
    Mesh* m = SlotMesh(i);
    // Slots of refused entries have no mesh and are passed over.
    if (m != nullptr) SetFogValue(m->GetFogMesh(), fv);
  }
}

void MultiGroundBuilder::SetFogValueAll(float fMin, float fMax, float fNear, float fFar, uint8_t r, uint8_t g,
                                        uint8_t b) {
  const FOGVALUE fv{fMin, fMax, fNear, fFar, r, g, b};
  SetFogValueAll(&fv);
}

void MultiGroundBuilder::AllEnable(bool bEnable) {
  for (unsigned int i = 0; i < m_nModelNum; ++i) Enable(i, bEnable);
}

bool MultiGroundBuilder::Enable(unsigned int i, bool bEnable) {
  // The count is 0 before a build and after Crash, so every index is refused then.
  if (i >= m_nModelNum) return false;
  if (m_lpBGMMF != nullptr) return m_lpBGMMF->EnableMesh(i, bEnable);
  if (m_lpMMF != nullptr) return m_lpMMF->EnableMesh(i, bEnable);
  return false;
}

bool MultiGroundBuilder::Crash() {
  for (unsigned int i = 0; i < m_gmvect.size(); ++i) {
    MultiGroundModel& gm = m_gmvect[i];
    // The mesh first: a lake-bottom mesh hands its material back the
    // texture it replaced as it goes, so the material and that texture
    // must still be there.
    if (gm.m_lpMesh != nullptr) Mesh::Destroy(gm.m_lpMesh);
    for (int k = 0; k < 4; ++k) {
      if (gm.m_lpTI[k] != nullptr) TextureImage::Destroy(gm.m_lpTI[k]);
      if (gm.m_lpPI[k] != nullptr) TextureImage::Destroy(gm.m_lpPI[k]);
    }
    if (gm.m_lpTexture != nullptr) Texture::Destroy(gm.m_lpTexture);
    if (gm.m_lpMultiTex != nullptr) MultiTexture::Destroy(gm.m_lpMultiTex);
    if (gm.m_lpMaterial != nullptr) Material::Destroy(gm.m_lpMaterial);
    // Clears the pointers just freed, so nothing in the vector refers to them any more.
    gm = MultiGroundModel();
  }
  m_gmvect.clear();
  if (m_lpBGMMF != nullptr) MeshFrame::Destroy(m_lpBGMMF);
  if (m_lpMMF != nullptr) MeshFrame::Destroy(m_lpMMF);
  // With the frames null, the vector empty and the count 0, a second Crash does nothing, which
  // lets the destructor follow an explicit call.
  m_lpBGMMF = nullptr;
  m_lpMMF = nullptr;
  m_nModelNum = 0;
  return true;
}
