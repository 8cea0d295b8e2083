// MFBuilder lives apart from the sprite builders: the material and the
// sprite headers each declare their own blend-mode enumeration.
#include "stage/union/classes/sfbuilder.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

// ---- MFBuilder ----

MFBuilder* MFBuilder::Create(Camera* pCam, MESHHEADER* pMeshHdr, std::size_t meshSize,
                             const SpriteSource& src, uint32_t nMeshFormat) {
  if (pMeshHdr == nullptr || src.pTexTIHdr == nullptr || src.pPalTIHdr == nullptr) return nullptr;
  auto* b = new MFBuilder;
  b->m_pTexTI = TextureImage::Create(src.pTexTIHdr, src.texSize, true, -1);
  // The palette is made only once the texture image exists, so the single null test below catches
  // a failure of either one.
  b->m_pPalTI = b->m_pTexTI != nullptr ? TextureImage::Create(src.pPalTIHdr, src.palSize, true, -1)
                                       : nullptr;
  if (b->m_pPalTI == nullptr) {
    delete b;
    return nullptr;
  }
  b->m_pTexture = Texture::Create(b->m_pTexTI, b->m_pPalTI);
  b->m_pMaterial = Material::Create();
  b->m_pMaterial->SetTexture(b->m_pTexture);
  // The bits are added to the status Material::Create left, and the modified flag is raised with
  // them.
  for (uint16_t bit : {Material::kStatusZTest, Material::kStatusSourceAlpha,
                       Material::kStatusAlphaTest}) {
    b->m_pMaterial->m_nStatus = static_cast<uint16_t>(b->m_pMaterial->m_nStatus | bit);
    b->m_pMaterial->m_bModifiedDL = 1;
  }
  b->m_pMesh = Mesh::Create(pMeshHdr, meshSize, b->m_pMaterial, nMeshFormat);
  b->m_pMF = MeshFrame::Create(pCam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  // Both results are tested together; deleting the builder frees whichever one was made, along
  // with the images, texture and material before them.
  if (b->m_pMesh == nullptr || b->m_pMF == nullptr) {
    delete b;
    return nullptr;
  }
  b->m_pMF->m_lpMesh = b->m_pMesh;
  return b;
}

bool MFBuilder::Destroy(MFBuilder* pBuilder) {
  delete pBuilder;
  return true;
}

MFBuilder::~MFBuilder() {
  // Users go before what they point to: the frame before its mesh, the mesh before its material,
  // the material before its texture, and the texture before its two images. Each null test lets a
  // builder that Create gave up halfway be deleted too.
  if (m_pMF != nullptr) MeshFrame::Destroy(m_pMF);
  if (m_pMesh != nullptr) Mesh::Destroy(m_pMesh);
  if (m_pMaterial != nullptr) Material::Destroy(m_pMaterial);
  if (m_pTexture != nullptr) Texture::Destroy(m_pTexture);
  if (m_pPalTI != nullptr) TextureImage::Destroy(m_pPalTI);
  if (m_pTexTI != nullptr) TextureImage::Destroy(m_pTexTI);
}
