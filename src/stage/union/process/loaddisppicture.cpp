// The loading screen's picture: the loading-picture chunk's image on the
// water surface, drawn by the fake-refraction program so the ripples bend
// it. Apart from loaddispproc.cpp because the material's header cannot
// meet the sprite headers (loaddispproc.h).
#include <cstdio>

#include "stage/union/process/loaddispproc.h"
#include "system/material.h"

void LoadDispProc::CreatePicture() {
  const uint32_t texSize = m_smpCL->GetChunkDataSize(0);
  const uint32_t palSize = m_smpCL->GetChunkDataSize(1);
  TEXTUREIMAGEHEADER* tex = m_smpCL->GetTextureImageHeader(0);
  TEXTUREIMAGEHEADER* pal = m_smpCL->GetPaletteImageHeader(1);
  if (tex == nullptr || pal == nullptr) {
    std::fprintf(stderr, "loading screen: %s holds no picture\n", m_szFilePath);
    return;
  }
  m_smpTexTI = TextureImage::Create(tex, texSize, true, -1);
  m_smpPalTI = TextureImage::Create(pal, palSize, true, -1);
  if (m_smpTexTI == nullptr || m_smpPalTI == nullptr) {
    std::fprintf(stderr, "loading screen: the picture of %s is refused\n", m_szFilePath);
    m_smpPalTI.reset();
    m_smpTexTI.reset();
    return;
  }
  m_smpTexture = Texture::Create(m_smpTexTI, m_smpPalTI);
  m_smpMaterial = Material::Create();
  m_smpMaterial->SetTexture(m_smpTexture);
  // Opaque by the fixed alpha, depth-tested, filtered; no mip levels and
  // no alpha test. Each change marks the state packet for a rebuild.
  Material* m = m_smpMaterial;
  auto setBit = [m](uint16_t bit, bool on) {
    m->m_nStatus = static_cast<uint16_t>(on ? (m->m_nStatus | bit) : (m->m_nStatus & ~bit));
    m->m_bModifiedDL = 1;
  };
  setBit(Material::kStatusSourceAlpha, false);
  setBit(Material::kStatusZTest, true);
  setBit(Material::kStatusBilinear, true);
  setBit(Material::kStatusMipMap, false);
  m->m_color.a = 128;
  m->m_bModifiedDL = 1;
  setBit(Material::kStatusAlphaTest, false);

  m_smpWaterMesh = WaterMesh::Create(m, m_lpCamera, kWaterCellsX, kWaterCellsZ, 1, 0.004f, 0x80002);
  if (m_smpWaterMesh == nullptr) return;
  WaterMesh* w = m_smpWaterMesh;
  w->SetModelSize(kWaterWidth, kWaterDepth);
  w->m_fYRatio = 20.0f / 127.0f;
  w->SetWaveCycle(5.0f);
  w->m_fRefractionRateS = 1.0f;
  w->m_fRefractionRateT = 1.0f;
  w->UpdateRefraction();
  w->SetTransparentAlpha(128, 128);
  w->SetTransparentLutofs(0);
  m_smpMF = MeshFrame::Create(m_lpCamera, nullptr, MeshFrame::PRI_LOW, MeshFrame::PP_TAIL);
  if (m_smpMF == nullptr) return;
  m_smpMF->m_lpMesh = w;
  // Centred under the camera.
  const POINT3D at(-kWaterWidth / 2.0f, 0.0f, -kWaterDepth / 2.0f);
  w->m_p3dPos = at;
  m_smpMF->t = at;
  w->CalculateModelMatrix();
  m_smpMF->r = FANGLE(0, 0, 0);
  m_smpMF->m_bWorldCull = 0;
  w->Update();
}


void LoadDispProc::FadeOutPicture(float t) {
  // The water turns see-through from the centre outward, blending the
  // picture by its alpha over whatever lies behind it.
  if (m_smpMaterial != nullptr) {
    Material* m = m_smpMaterial;
    m->m_nStatus = static_cast<uint16_t>((m->m_nStatus | Material::kStatusSourceAlpha) &
                                         ~Material::kStatusAlphaTest);
    m->m_bModifiedDL = 1;
  }
  if (m_smpWaterMesh != nullptr) {
    m_smpWaterMesh->SetTransparentAlpha(0, 128);
    m_smpWaterMesh->m_fTransparentTanInv = t * m_fFadeAlphaRate;
  }
}

void LoadDispProc::ReleaseMaterial() {
  if (m_smpMaterial != nullptr) Material::Destroy(m_smpMaterial);
  m_smpMaterial = nullptr;
}
