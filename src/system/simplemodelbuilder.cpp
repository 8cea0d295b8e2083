/*
 * Assembles a textured mesh from a SimpleModelBuilderData, optionally puts it in a frame, and
 * takes both apart again. CreateMesh does the assembly for BuildMesh and Build, and CrashMesh
 * undoes it by following the mesh to its material, texture and images. With bAutoCrash the result
 * is recorded in a vector that the destructor walks; without it, the caller has to release the
 * result through CrashMesh or Crash.
 */
#include "simplemodelbuilder.h"

#include "groundbuilder.h"
#include "material.h"
#include "mesh.h"
#include "meshframe.h"
#include "texture.h"
#include "textureimage.h"

SimpleModelBuilder::~SimpleModelBuilder() {
  // Build records only the frame, whose Crash takes the mesh along, so the two loops do not
  // overlap. Crash and CrashMesh remove nothing from the vectors: a kept object crashed by hand
  // would be released a second time here.
  for (unsigned int i = 0; i < m_meshFrameVect.size(); ++i) Crash(m_meshFrameVect[i]);
  for (unsigned int i = 0; i < m_meshVect.size(); ++i) CrashMesh(m_meshVect[i]);
}

Mesh* SimpleModelBuilder::CreateMesh(const SimpleModelBuilderData* pAP, Camera* /*pCamera*/) {
  if (pAP == nullptr || pAP->lpTexTextureImaget == nullptr || pAP->lpKey == nullptr) return nullptr;
  TextureImage* image = TextureImage::Create(pAP->lpTexTextureImaget, true, -1);
  TextureImage* palette = pAP->lpPalTextureImaget != nullptr
                              ? TextureImage::Create(pAP->lpPalTextureImaget, true, -1)
                              : nullptr;
  Texture* texture = Texture::Create(image, palette);
  Material* material = Material::Create();
  material->SetTexture(texture);
  material->m_color = COLOR(128, 128, 128, AlphaFromPercent(pAP->fAlpha));
  material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  material->m_bModifiedDL = 1;
  return Mesh::Create(pAP->lpKey, material, pAP->eMeshFormat);
}

Mesh* SimpleModelBuilder::BuildMesh(const SimpleModelBuilderData* pAP, Camera* pCamera,
                                    bool bAutoCrash) {
  Mesh* mesh = CreateMesh(pAP, pCamera);
  if (mesh != nullptr && bAutoCrash) m_meshVect.push_back(mesh);
  return mesh;
}

MeshFrame* SimpleModelBuilder::Build(const SimpleModelBuilderData* pAP, Camera* pCamera,
                                     bool bAutoCrash) {
  Mesh* mesh = CreateMesh(pAP, pCamera);
  if (mesh == nullptr) return nullptr;
  MeshFrame* f = MeshFrame::Create(pCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (f == nullptr) {
    // No vector holds the mesh yet and the caller gets null, so this is the last chance to release
    // it.
    CrashMesh(mesh);
    return nullptr;
  }
  f->Enable(true);
  f->m_bWorldCull = 0;
  f->m_lpMesh = mesh;
  if (bAutoCrash) m_meshFrameVect.push_back(f);
  return f;
}

void SimpleModelBuilder::CrashMesh(Mesh* pMesh) {
  if (pMesh == nullptr) return;
  // Each object is reached through the one that refers to it, so the images go before the texture,
  // and the mesh goes last. What is released is whatever the mesh refers to now, including a
  // material set after it was built.
  Material* material = pMesh->GetMaterial();
  Texture* texture = material != nullptr ? material->GetTexture() : nullptr;
  if (texture != nullptr) {
    if (TextureImage* ti = texture->GetTexTextureImage(0); ti != nullptr) TextureImage::Destroy(ti);
    if (TextureImage* pi = texture->GetPalTextureImage(0); pi != nullptr) TextureImage::Destroy(pi);
    Texture::Destroy(texture);
  }
  if (material != nullptr) Material::Destroy(material);
  Mesh::Destroy(pMesh);
}

void SimpleModelBuilder::Crash(MeshFrame* pFrame) {
  if (pFrame == nullptr) return;
  CrashMesh(pFrame->m_lpMesh);
  MeshFrame::Destroy(pFrame);
}
