/*
 * Runs scripted motion changes on animated parts, and builds and tears down the parts as
 * scene-graph frames. A script is a run of packets walked through a MotionWork: each change copies
 * the current motion into the blend partner, loads the new data, lowers the blend weight call by
 * call, and then takes its next step from the following packet's label. The builders check chunk
 * blocks before using them, then assemble images, texture, material, mesh and frame in that order.
 * Teardown reads the material from the mesh before freeing the mesh, then frees what hangs on the
 * material.
 */
#include "stage/union/human/obj3d.h"

#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fogvalue.h"
#include "system/fogmesh.h"
#include "system/inhmotmeshframe.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system/orientationmeshframe.h"
#include "system/stencilshadowmeshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

// Fills one packet of a script. When the label is an O3D_CODE, ExecuteMotion reads only the label;
// the frame, rate and blend speed matter only for a packet that names a motion to change to.
void Obj3d::SetMotionPacket(MotionPacket* pPacket, unsigned int wMotionLabel, float fFrameCtr, float fRate,
                            float fBlendSpeed) {
  if (pPacket == nullptr) return;
  pPacket->m_wMotionLabel = wMotionLabel;
  pPacket->m_fFrameCtr = fFrameCtr;
  pPacket->m_fRate = fRate;
  pPacket->m_fBlendSpeed = fBlendSpeed;
}

// Only the pointer is kept, so the whole run of packets must stay alive and in place while the
// script runs. The blend weight is not reset here because ExecuteMotion sets it to 1 when it makes
// the change. Calling this in the middle of a blend is allowed: the next step copies the main
// motion as it stands then into the partner.
void Obj3d::ChangeMotionPacket(MotionWork& MotionW, MotionPacket* pMP) {
  MotionW.m_pMP = pMP;
  MotionW.m_wStep = static_cast<unsigned int>(O3D_CHANGE_MOTION);
}

void Obj3d::ChangeBlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MOTION_DATA* pNextMD,
                              std::size_t mdSize, float fFrameCtr, float fRate, float /*fBlendSpeed*/,
                              bool bEnableTransNext, bool bEnableTransPrev) {
  *pBlendMotionEx = *pMotionEx;
  // The copy into the partner has to come before this switch. Once the main motion holds the new
  // data, the pose being left exists only in the partner.
  pMotionEx->SwitchMotionData(pNextMD, mdSize);
  pMotionEx->SetFrameCtr(fFrameCtr);
  pMotionEx->m_fFrameRate = fRate;
  // Weight 1 is all partner, so the first picture after the change still shows the old pose;
  // BlendMotion then moves it towards the new one.
  pMotionEx->QuatBlendPlay(bEnableTransNext, pBlendMotionEx, bEnableTransPrev, 1.0f);
}

bool Obj3d::BlendMotion(MotionEx* pMotionEx, MotionEx* pBlendMotionEx, float fBlendRate, bool bEnableTransNext,
                        bool bEnableTransPrev) {
  // The weight is the partner's share, so it runs down from 1 to 0. A weight of -0.1, left when
  // the blend speed does not divide 1 evenly, is played as 0 and ends the blend.
  const float rate = fBlendRate > 0.0f ? (fBlendRate < 1.0f ? fBlendRate : 1.0f) : 0.0f;  // NaN gives 0
  pMotionEx->QuatBlendPlay(bEnableTransNext, pBlendMotionEx, bEnableTransPrev, rate);
  return rate <= 0.0f;
}

// The pose jumps to the new motion at once, and no partner is involved. Note that the rate comes
// before the frame here, the reverse of ChangeBlendMotion.
void Obj3d::ChangeMotion(MotionEx* pMotionEx, MOTION_DATA* pNextMD, std::size_t mdSize, float fRate,
                         float fFrameCtr) {
  pMotionEx->SwitchMotionData(pNextMD, mdSize);
  pMotionEx->SetFrameCtr(fFrameCtr);
  pMotionEx->m_fFrameRate = fRate;
}

// Example with packets {label 5, frame 0, rate 1, blend speed 0.25} and {O3D_REPEAT_MOTION}: the
// first call makes the change and already blends at 0.75, the next two at 0.5 and 0.25, and the
// fourth reaches 0 and moves on to the second packet. From the fifth call the motion loops. All
// four blending calls return false.
bool Obj3d::ExecuteMotion(ChunkLoad* pChunkLoad, MotionEx* pMotionEx, MotionEx* pBlendMotionEx, MotionWork& MotionW,
                          bool bEnableTrans) {
  const int step = static_cast<int>(MotionW.m_wStep);
  if (step == O3D_STOP_MOTION) return true;
  if (pMotionEx == nullptr || MotionW.m_pMP == nullptr) return true;
  if (step == O3D_CHANGE_MOTION) {
    MotionPacket& mp = *MotionW.m_pMP;
    float frame = mp.m_fFrameCtr, rate = mp.m_fRate;
    // The override lives in locals. The flag is not cleared here, so every change made while it is
    // set, chained ones included, starts at m_fChangeStartFrame. A packet rate of 1.5 with a
    // multiple of 2 plays at 3.
    if (m_bChangeFrameRate) {
      frame = m_fChangeStartFrame;
      rate *= m_fMultipleRate;
    }
    MOTION_DATA* md = pChunkLoad != nullptr ? pChunkLoad->GetMotionData(mp.m_wMotionLabel) : nullptr;
    const std::size_t size = pChunkLoad != nullptr ? pChunkLoad->GetChunkDataSize(mp.m_wMotionLabel) : 0;
    // The joint count comes from the motion now playing, so data made for a different skeleton is
    // refused as well as data that is no motion. Without a partner there is nothing to blend from,
    // and the change is skipped in the same way.
    if (md == nullptr || pBlendMotionEx == nullptr ||
        Motion::CheckMotionData(md, size, pMotionEx->GetNumJoint()) != MotionCheck::kOk) {
      std::fprintf(stderr, "motion script: label %u is not a motion of this part: skipped\n", mp.m_wMotionLabel);
      // The main motion has not been touched, so the following packet's step applies to the old
      // one: after a skipped label, O3D_REPEAT_MOTION loops whatever was playing before. That step
      // first runs on the next call.
      ++MotionW.m_pMP;
      MotionW.m_wStep = MotionW.m_pMP->m_wMotionLabel;
      return false;
    }
    ChangeBlendMotion(pMotionEx, pBlendMotionEx, md, size, frame, rate, mp.m_fBlendSpeed, true, true);
    MotionW.m_fBlendRate = 1.0f;
    // Control goes on into the switch below, so the change and the first blend step fall in the
    // same call. With a blend speed of 1 the blend is over within that call.
    MotionW.m_wStep = static_cast<unsigned int>(O3D_BLEND_MOTION);
  }
  // The step is read again from MotionW because the change above may have replaced it; the local
  // copy would still say O3D_CHANGE_MOTION.
  switch (static_cast<int>(MotionW.m_wStep)) {
    case O3D_BLEND_MOTION:
      // m_pMP stays on the motion's own packet for the whole blend, since its blend speed is
      // needed on each call. It advances only when the weight runs out. A blend speed of 0 would
      // never get there, and the script would stay in this step.
      MotionW.m_fBlendRate -= MotionW.m_pMP->m_fBlendSpeed;
      if (BlendMotion(pMotionEx, pBlendMotionEx, MotionW.m_fBlendRate, bEnableTrans, bEnableTrans)) {
        ++MotionW.m_pMP;
        // The next label becomes the step without being interpreted here. A code selects its case
        // on the next call; a motion label falls to the default case, with m_pMP already on the
        // packet to change to.
        MotionW.m_wStep = MotionW.m_pMP->m_wMotionLabel;
      }
      return false;
    case O3D_REPEAT_MOTION:
      // The step is left alone, so a loop goes on until ChangeMotionPacket starts another script.
      // True here marks a wrap, not the end.
      return pMotionEx->Repeat(bEnableTrans, true);
    case O3D_PLAY_MOTION:
      if (pMotionEx->Play(bEnableTrans, true)) {
        // Stopping the script makes later calls return true at the top without playing the motion
        // any further.
        MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
        return true;
      }
      return false;
    case O3D_REVERSE_MOTION:
      if (pMotionEx->Reverse(bEnableTrans, true)) {
        MotionW.m_wStep = static_cast<unsigned int>(O3D_STOP_MOTION);
        return true;
      }
      return false;
    case O3D_STOP_MOTION:
      return true;
    default:
      // A motion label (or -1): play to the end, then change to the packet
      // m_pMP now points at.
      if (pMotionEx->Play(bEnableTrans, true)) MotionW.m_wStep = static_cast<unsigned int>(O3D_CHANGE_MOTION);
      return false;
  }
}

// ---- the model builder

namespace {

// The image of label i, or null with one message when the label is missing
// or not an image (its size and levels are checked against its block).
TextureImage* MakeImage(ChunkLoad* cl, unsigned int i, bool bTMem, const char* what) {
  TEXTUREIMAGEHEADER* h = cl != nullptr ? cl->GetTextureImageHeader(i) : nullptr;
  const std::size_t size = cl != nullptr ? cl->GetChunkDataSize(i) : 0;
  if (h == nullptr || TextureImage::CheckHeader(h, size) != TexCheck::kOk) {
    std::fprintf(stderr, "model part: %s label %u is no image: part left out\n", what, i);
    return nullptr;
  }
  return TextureImage::Create(h, size, bTMem, -1);
}

// The mesh header of label i after its block check, or null with a message.
MESHHEADER* CheckedMesh(ChunkLoad* cl, unsigned int i, std::size_t* size) {
  MESHHEADER* h = cl != nullptr ? cl->GetMeshHeader(i) : nullptr;
  *size = cl != nullptr ? cl->GetChunkDataSize(i) : 0;
  if (h == nullptr || Mesh::CheckHeader(h, *size) != MeshCheck::kOk) {
    std::fprintf(stderr, "model part: label %u is no mesh: part left out\n", i);
    return nullptr;
  }
  return h;
}

// The first three attributes switch something off, the last two switch something on. Attributes of
// 0 give Z test, bilinear and mipmap (0x0E); O3D_ATTR_NOZTEST with O3D_ATTR_SRCALPHA gives 0x0D.
// The status is overwritten whole, so bits set on the material earlier are lost.
void ApplyStatus(Material* m, const Obj3dData* d) {
  const unsigned int a = d->m_wAttr;
  uint16_t st = 0;
  if (!(a & O3D_ATTR_NOZTEST)) st |= Material::kStatusZTest;
  if (!(a & O3D_ATTR_NOBILINEAR)) st |= Material::kStatusBilinear;
  if (!(a & O3D_ATTR_NOMIPMAP)) st |= Material::kStatusMipMap;
  if (a & O3D_ATTR_SRCALPHA) st |= Material::kStatusSourceAlpha;
  if (a & O3D_ATTR_ALPHATEST) st |= Material::kStatusAlphaTest;
  m->m_nStatus = st;
  m->m_color.a = static_cast<uint8_t>(d->m_wAlpha & 0xFF);
  m->m_bModifiedDL = 1;
}

Mesh* MakeMesh(const Obj3dData* d, MESHHEADER* h, std::size_t size, Material* m) {
  if (d->m_wAttr & O3D_ATTR_FOGMESH) return FogMesh::Create(h, size, m, d->m_wMeshFormat);
  return Mesh::Create(h, size, m, d->m_wMeshFormat);
}

// Step 6 and 7 of a part: the frame of the kind the attributes choose, with
// the mesh, enabled.
MeshFrame* MakeFrame(Camera* cam, const Obj3dData* d, MeshFrame* parent, Mesh* mesh) {
  MeshFrame* f = nullptr;
  const unsigned int a = d->m_wAttr;
  // The order decides when several kind bits are set: XZY wins over MATRIX, and MATRIX over
  // INHMOT. A glued part without a parent has no joint to follow and becomes a plain frame.
  if (a & O3D_ATTR_XZY) {
    f = XZYMeshFrame::Create(cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  } else if (a & O3D_ATTR_MATRIX) {
    f = MatrixMeshFrame::Create(cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  } else if ((a & O3D_ATTR_INHMOT) && parent != nullptr) {
    InhMotMeshFrame* im = InhMotMeshFrame::Create(cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    if (im != nullptr) im->SetInhMot(parent, static_cast<unsigned int>(d->m_nPosition));
    f = im;
  } else {
    f = MeshFrame::Create(cam, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  }
  // Nothing has been attached yet, so the mesh and its material still belong to the caller, which
  // must free them.
  if (f == nullptr) return nullptr;
  f->m_lpMesh = mesh;
  f->Enable(true);
  f->m_bWorldCull = (a & O3D_ATTR_NOWORLDCULL) ? 0 : 1;
  return f;
}

void DestroyTexture(Texture* t) {
  if (t == nullptr) return;
  // A multi-texture has to be recognised first, because its images sit in slots and it has its own
  // Destroy. The loop covers every possible slot, so it needs no record of how many were filled.
  if (MultiTexture* mt = t->GetMultiTexture()) {
    for (uint32_t i = 0; i < MultiTexture::kMaxEntry; ++i) {
      TextureImage::Destroy(mt->SetTextureImage(i, nullptr));
      TextureImage::Destroy(mt->SetPaletteImage(i, nullptr));
    }
    MultiTexture::Destroy(mt);
    return;
  }
  TextureImage::Destroy(t->SetTextureImage(nullptr));
  TextureImage::Destroy(t->SetPaletteImage(nullptr));
  Texture::Destroy(t);
}

// Frees the material by its real kind. Only a plain material takes its texture and images with it.
// For a cascade material the stages and images of CreateEnvModel are left to whoever holds those
// pointers.
void DestroyMaterial(Material* m) {
  if (m == nullptr) return;
  if (IndirectMaterial* im = m->GetIndirectMaterial()) {
    IndirectMaterial::Destroy(im);
  } else if (CascadeMaterial* cm = m->GetCascadeMaterial()) {
    CascadeMaterial::Destroy(cm);
  } else {
    DestroyTexture(m->GetTexture());
    m->SetTexture(nullptr);
    Material::Destroy(m);
  }
}

// The base texture of a part (steps 1 to 3), or null with everything made
// for it released.
Texture* MakeTexture(ChunkLoad* cl, ChunkLoad* texCl, const Obj3dData* d, const Obj3dMultiTex* mt) {
  const bool texTMem = !(d->m_wAttr & O3D_ATTR_TEXNOTMEM), palTMem = !(d->m_wAttr & O3D_ATTR_PALNOTMEM);
  // The separate texture chunk serves only the base image and palette. The layers below are read
  // from the part's own chunk, so their labels index that one.
  ChunkLoad* tcl = texCl != nullptr ? texCl : cl;
  TextureImage* ti = MakeImage(tcl, d->m_wTex, texTMem, "texture");
  if (ti == nullptr) return nullptr;
  TextureImage* pi = nullptr;
  if (d->m_wPal != 0 && (pi = MakeImage(tcl, d->m_wPal, palTMem, "palette")) == nullptr) {
    TextureImage::Destroy(ti);
    return nullptr;
  }
  if (mt == nullptr) return Texture::Create(ti, pi);
  // One slot for the base plus one per used layer. Layers {5, 0xFFFFFFFF, 9} give 3 slots: the
  // base in 0, label 5 in 1 and label 9 in 2, with no gap for the empty entry.
  uint32_t n = 1;
  for (unsigned int w : mt->m_wTex) n += (w != 0xFFFFFFFFu) ? 1 : 0;
  MultiTexture* multi = MultiTexture::Create(n);
  // The base images go in before any layer is loaded, so that on a later failure DestroyTexture on
  // the multi-texture releases them together with the layers already placed.
  multi->SetTextureImage(0, ti);
  multi->SetPaletteImage(0, pi);
  uint32_t slot = 1;
  for (int i = 0; i < 3; ++i) {
    if (mt->m_wTex[i] == 0xFFFFFFFFu) continue;
    TextureImage* lt = MakeImage(cl, mt->m_wTex[i], texTMem, "layer texture");
    TextureImage* lp = (lt != nullptr && mt->m_wPal[i] != 0) ? MakeImage(cl, mt->m_wPal[i], palTMem, "layer palette")
                                                              : nullptr;
    // A layer whose palette is named but unusable fails the whole texture. Its image is not in a
    // slot yet, so it has to be freed separately.
    if (lt == nullptr || (mt->m_wPal[i] != 0 && lp == nullptr)) {
      TextureImage::Destroy(lt);
      DestroyTexture(multi);
      return nullptr;
    }
    multi->SetTextureImage(slot, lt);
    multi->SetPaletteImage(slot, lp);
    ++slot;
  }
  return multi;
}

}  // namespace

MeshFrame* Obj3d::CreateModel(Camera* pCamera, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                              MeshFrame* pParentMeshFrame, ChunkLoad* pTexChunkLoad, const Obj3dMultiTex* pMTdata) {
  if (pData == nullptr) return nullptr;
  std::size_t meshSize = 0;
  // The mesh block is checked before anything is created, so a bad one can return with nothing to
  // release.
  MESHHEADER* mh = CheckedMesh(pChunkLoad, pData->m_wStrip, &meshSize);
  if (mh == nullptr) return nullptr;
  Texture* tex = MakeTexture(pChunkLoad, pTexChunkLoad, pData, pMTdata);
  if (tex == nullptr) return nullptr;
  Material* mat = Material::Create();
  ApplyStatus(mat, pData);
  mat->SetTexture(tex);
  Mesh* mesh = MakeMesh(pData, mh, meshSize, mat);
  MeshFrame* f = MakeFrame(pCamera, pData, pParentMeshFrame, mesh);
  // The material carries the texture by now, so DestroyMaterial also frees the images. The null
  // frame is then returned below.
  if (f == nullptr) {
    Mesh::Destroy(mesh);
    DestroyMaterial(mat);
  }
  return f;
}

MeshFrame* Obj3d::CreateEnvModel(Camera* pCamera, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                                 TextureImage** ppTI, TextureImage** ppPI, TextureImage** ppEnvTI,
                                 TextureImage** ppEnvPI, MaterialStage** ppMaterialStage,
                                 MaterialStage** ppEnvMaterialStage, CascadeMaterial** ppCascadeMaterial,
                                 MeshFrame* pParentMeshFrame, const Obj3dMultiTex* /*pMTdata*/) {
  // Cleared before the first check, so every early return leaves the caller with nulls and not
  // with stale pointers. Each of these arguments may itself be null.
  TextureImage** outs[] = {ppTI, ppPI, ppEnvTI, ppEnvPI};
  for (TextureImage** o : outs) {
    if (o != nullptr) *o = nullptr;
  }
  if (ppMaterialStage != nullptr) *ppMaterialStage = nullptr;
  if (ppEnvMaterialStage != nullptr) *ppEnvMaterialStage = nullptr;
  if (ppCascadeMaterial != nullptr) *ppCascadeMaterial = nullptr;
  if (pData == nullptr) return nullptr;
  std::size_t meshSize = 0;
  MESHHEADER* mh = CheckedMesh(pChunkLoad, pData->m_wStrip, &meshSize);
  if (mh == nullptr) return nullptr;
  const bool texTMem = !(pData->m_wAttr & O3D_ATTR_TEXNOTMEM), palTMem = !(pData->m_wAttr & O3D_ATTR_PALNOTMEM);
  // All four images are tried before any is tested, so a part with several bad labels reports each
  // of them. The base palette may be absent (label 0), but the environment palette is required.
  TextureImage* img[4] = {MakeImage(pChunkLoad, pData->m_wTex, texTMem, "texture"),
                          pData->m_wPal != 0 ? MakeImage(pChunkLoad, pData->m_wPal, palTMem, "palette") : nullptr,
                          MakeImage(pChunkLoad, pData->m_wBdb, true, "environment texture"),
                          MakeImage(pChunkLoad, pData->m_wMot, true, "environment palette")};
  if (img[0] == nullptr || (pData->m_wPal != 0 && img[1] == nullptr) || img[2] == nullptr || img[3] == nullptr) {
    for (TextureImage* t : img) TextureImage::Destroy(t);
    return nullptr;
  }
  // Base pass at full weight, then the environment pass added at an
  // eighth of it over the same strip.
  const uint64_t fix[2] = {0x80, 0x20};
  MaterialStage* stage[2] = {MaterialStage::Create(), MaterialStage::Create()};
  for (int i = 0; i < 2; ++i) {
    MaterialStage::Command tex0;
    tex0.m_gsRegAddress = GSRA_TEX0_1;
    tex0.m_gsCommand = 6;
    // The array holds image and palette pairs: stage 0 takes entries 0 and 1, the environment
    // stage takes 2 and 3.
    tex0.m_lpTextureImage = img[2 * i];
    tex0.m_lpPaletteImage = img[2 * i + 1];
    stage[i]->AppendCommand(tex0);
    MaterialStage::Command alpha;
    alpha.m_gsRegAddress = GSRA_ALPHA_1;
    alpha.m_gsCommand = 0x44 | (fix[i] << 32);
    stage[i]->AppendCommand(alpha);
  }
  CascadeMaterial* cm = CascadeMaterial::Create();
  ApplyStatus(cm, pData);
  cm->SetMaterialStage(0, stage[0]);
  cm->SetMaterialStage(1, stage[1]);
  Mesh* mesh = MakeMesh(pData, mh, meshSize, cm);
  if (FogMesh* fm = mesh != nullptr ? mesh->GetFogMesh() : nullptr) {
    fm->m_fFogMin = 0.0f;
    fm->m_fFogMax = 0.0f;
  }
  MeshFrame* f = MakeFrame(pCamera, pData, pParentMeshFrame, mesh);
  // The images and stages are freed one by one here because destroying the cascade material does
  // not reach them. The caller's pointers are still null, as they are filled only after success.
  if (f == nullptr) {
    Mesh::Destroy(mesh);
    CascadeMaterial::Destroy(cm);
    MaterialStage::Destroy(stage[0]);
    MaterialStage::Destroy(stage[1]);
    for (TextureImage* t : img) TextureImage::Destroy(t);
    return nullptr;
  }
  for (int i = 0; i < 4; ++i) {
    if (outs[i] != nullptr) *outs[i] = img[i];
  }
  if (ppMaterialStage != nullptr) *ppMaterialStage = stage[0];
  if (ppEnvMaterialStage != nullptr) *ppEnvMaterialStage = stage[1];
  if (ppCascadeMaterial != nullptr) *ppCascadeMaterial = cm;
  return f;
}

// The frame itself stays, with its place in the graph and any motion attached to it. Attribute
// bits that choose the frame's kind or its world culling therefore have no effect here; only those
// for texture, material and mesh do.
bool Obj3d::ChangeModel(MeshFrame* pMeshFrame, ChunkLoad* pChunkLoad, const Obj3dData* pData,
                        ChunkLoad* pTexChunkLoad) {
  if (pMeshFrame == nullptr || pData == nullptr) return false;
  std::size_t meshSize = 0;
  MESHHEADER* mh = CheckedMesh(pChunkLoad, pData->m_wStrip, &meshSize);
  if (mh == nullptr) return false;
  Texture* tex = MakeTexture(pChunkLoad, pTexChunkLoad, pData, nullptr);
  if (tex == nullptr) return false;
  // The old model is torn down only after the new mesh and texture have passed their checks, which
  // is what leaves the frame intact on failure. The material is fetched first because it is
  // reached through the mesh.
  if (Mesh* old = pMeshFrame->m_lpMesh) {
    Material* oldMat = old->GetMaterial();
    Mesh::Destroy(old);
    DestroyMaterial(oldMat);
  }
  Material* mat = Material::Create();
  ApplyStatus(mat, pData);
  mat->SetTexture(tex);
  pMeshFrame->m_lpMesh = MakeMesh(pData, mh, meshSize, mat);
  return true;
}

StencilShadowMeshFrame* Obj3d::CreateShadowModel(Camera* pCamera, ChunkLoad* pChunkLoad, unsigned int unStrip,
                                                 MeshFrame* pParentMeshFrame) {
  std::size_t meshSize = 0;
  MESHHEADER* mh = CheckedMesh(pChunkLoad, unStrip, &meshSize);
  if (mh == nullptr) return nullptr;
  IndirectMaterial* im = IndirectMaterial::Create();
  // Added to the status the material was created with, unlike ApplyStatus, which replaces it.
  im->m_nStatus |= Material::kStatusZTest;
  im->m_bEnableShadow = 1;
  im->m_nShadowMode = SHADOWMODE_VOLUME;
  im->m_color = COLOR(248, 248, 248, 128);
  im->m_bModifiedDL = 1;
  Mesh* mesh = Mesh::Create(mh, meshSize, im, 0x400);
  StencilShadowMeshFrame* f =
      StencilShadowMeshFrame::Create(pCamera, pParentMeshFrame, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (f == nullptr) {
    Mesh::Destroy(mesh);
    IndirectMaterial::Destroy(im);
    return nullptr;
  }
  // Both fields share one mesh, so it must be freed only once; DestroyShadowMeshFrameAll clears
  // both before freeing it.
  f->m_lpMesh = mesh;
  f->m_lpSvMesh = mesh;
  f->m_bWorldCull = 0;
  f->Enable(true);
  f->m_lpReferMotionMF = pParentMeshFrame;
  f->m_fNearZPlane = -20.0f;
  return f;
}

void Obj3d::CreateMotion(ChunkLoad* pChunkLoad, const Obj3dData* pData, MeshFrame* pMeshFrame, MotionEx*& pMEx,
                         MotionEx*& pBMEx) {
  pMEx = nullptr;
  pBMEx = nullptr;
  if (pChunkLoad == nullptr || pData == nullptr || pMeshFrame == nullptr) return;
  JOINTINFO* ji = pChunkLoad->GetJointInfo(pData->m_wBdb);
  MOTION_DATA* md = pChunkLoad->GetMotionData(pData->m_wMot);
  const std::size_t jiSize = pChunkLoad->GetChunkDataSize(pData->m_wBdb);
  const std::size_t mdSize = pChunkLoad->GetChunkDataSize(pData->m_wMot);
  // The order of the tests matters: numBone is read only after the joint info has passed its own
  // check, and the motion is then checked against that count.
  if (ji == nullptr || md == nullptr || Motion::CheckJointInfo(ji, jiSize) != MotionCheck::kOk ||
      Motion::CheckMotionData(md, mdSize, static_cast<uint32_t>(ji->numBone)) != MotionCheck::kOk) {
    std::fprintf(stderr, "model part: labels %u, %u are no joint info and motion: part moves not\n", pData->m_wBdb,
                 pData->m_wMot);
    return;
  }
  pMEx = pMeshFrame->AttachMotionEx(ji, jiSize, md, mdSize);
  if (pMEx == nullptr) return;
  // Built on the same joints as the main motion, since ChangeBlendMotion copies the main motion
  // over it. It is not attached to the frame, so DestroyMeshFrameAll does not free it.
  pBMEx = MotionEx::Create(ji, jiSize, md, mdSize);
  pMEx->m_fFrameRate = 1.0f;
  pMEx->SetFrameCtr(0.0f);
  // Works out the pose at frame 0 and passes it to the joints, so the part has a pose before its
  // first ExecuteMotion. The frame counter has to be set first.
  pMEx->CalcCurrentMotion(true);
  pMEx->UpdateJoint();
}

bool Obj3d::DestroyMeshFrameAll(MeshFrame*& pMeshFrame) {
  if (pMeshFrame == nullptr) return false;
  if (Mesh* mesh = pMeshFrame->m_lpMesh) {
    Material* mat = mesh->GetMaterial();
    // The frame lets go of the mesh before it is freed, so it never holds a dangling pointer while
    // the rest is taken down.
    pMeshFrame->m_lpMesh = nullptr;
    Mesh::Destroy(mesh);
    DestroyMaterial(mat);
  }
  // The motion attached by CreateMotion is released while the frame still exists. The caller's
  // main motion pointer must not be used after this.
  pMeshFrame->DetachMotion();
  MeshFrame::Destroy(pMeshFrame);
  pMeshFrame = nullptr;
  return true;
}

// The pointer comes by value, so unlike DestroyMeshFrameAll this cannot null the caller's copy;
// the caller has to drop it.
bool Obj3d::DestroyShadowMeshFrameAll(StencilShadowMeshFrame* pMeshFrame) {
  if (pMeshFrame == nullptr) return false;
  Mesh* mesh = pMeshFrame->m_lpMesh != nullptr ? pMeshFrame->m_lpMesh : pMeshFrame->m_lpSvMesh;
  pMeshFrame->m_lpMesh = nullptr;
  pMeshFrame->m_lpSvMesh = nullptr;
  if (mesh != nullptr) {
    Material* mat = mesh->GetMaterial();
    Mesh::Destroy(mesh);
    DestroyMaterial(mat);
  }
  MeshFrame::Destroy(pMeshFrame);
  return true;
}

unsigned int Obj3d::GetPartsNo(unsigned int wPartsBit) {
  for (unsigned int i = 0; i < 5; ++i) {
    // The whole value must equal the bit: 8 gives 3, but 6 (two bits) matches nothing and gives 0.
    // That is also the answer for bit 1, so the result alone does not show whether the input was
    // valid.
    if (wPartsBit == (1u << i)) return i;
  }
  return 0;
}

void Obj3d::SetFogValue(FogMesh* pMesh, const FogParam* pFP) {
  if (pFP == nullptr) return;
  // The braces fill FOGVALUE by position, so this order has to follow its field order. The call
  // below needs its leading :: because the plain name would find this member function instead.
  const FOGVALUE fv{pFP->fMin, pFP->fMax, pFP->fNear, pFP->fFar, pFP->byR, pFP->byG, pFP->byB};
  ::SetFogValue(pMesh, &fv);
}
