/*
 * Builds sprites and multi-sprite frames from image headers and layout tables. FromChunk gathers
 * the block pointers and sizes, a Create checks them, and CreateSurface turns the atlas and
 * optional palette into images, a texture and a surface that is then set on a frame.
 * DestroySurfaceFrame walks that chain back from the frame, so the frame is the only handle a
 * builder has to keep. The Ex kinds also hold two table readers, which turn label indices into
 * rectangles, pivots and positions. Plain sprites go into the base class's array, while a
 * multi-sprite frame is held apart and released by its own destructor.
 */
#include "stage/union/classes/sfbuilder.h"

#include "stage/union/classes/chunkload.h"
#include "system/multisurfaceframe.h"
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

// A skipped block keeps the member defaults: FromChunk(pCL, 3, -1) fills the texture from block 3
// and leaves the palette header null, so CreateSurface makes a texture without a palette. A null
// chunk gives a source with no texture header, which every Create here refuses.
SpriteSource SpriteSource::FromChunk(const ChunkLoad* pCL, int nTex, int nPal, int nTxc, int nPos) {
  SpriteSource s;
  if (pCL == nullptr) return s;
  if (nTex >= 0) {
    s.pTexTIHdr = pCL->GetTextureImageHeader(static_cast<uint32_t>(nTex));
    s.texSize = pCL->GetChunkDataSize(static_cast<uint32_t>(nTex));
  }
  if (nPal >= 0) {
    s.pPalTIHdr = pCL->GetPaletteImageHeader(static_cast<uint32_t>(nPal));
    s.palSize = pCL->GetChunkDataSize(static_cast<uint32_t>(nPal));
  }
  if (nTxc >= 0) {
    s.pBinTxc = static_cast<BIN_TXCINFO*>(pCL->GetChunkData(static_cast<uint32_t>(nTxc)));
    s.txcSize = pCL->GetChunkDataSize(static_cast<uint32_t>(nTxc));
  }
  if (nPos >= 0) {
    s.pPosTxc = static_cast<POSBIN_TXCINFO*>(pCL->GetChunkData(static_cast<uint32_t>(nPos)));
    s.posSize = pCL->GetChunkDataSize(static_cast<uint32_t>(nPos));
  }
  return s;
}

// ---- SFBuilder ----

SFBuilder::SFBuilder(Camera* pCam, const SpriteSource& src) : m_pCam(pCam), m_src(src) {}

SFBuilder* SFBuilder::Create(Camera* pCam, const SpriteSource& src) {
  if (src.pTexTIHdr == nullptr) return nullptr;
  return new SFBuilder(pCam, src);
}

// The destructor is virtual, so the Ex and multi-sprite kinds can forward their own Destroy here
// and still have their readers and frame released.
bool SFBuilder::Destroy(SFBuilder* pBuilder) {
  if (pBuilder == nullptr) return false;
  delete pBuilder;
  return true;
}

SFBuilder::~SFBuilder() {
  for (uint32_t i = 0; i < m_nBuildSFNum; ++i) DestroySurfaceFrame(m_apSF[i]);
  m_nBuildSFNum = 0;
}

// Each call makes its own atlas and palette images through TextureImage::Create, and
// DestroySurfaceFrame answers with one Destroy for each. The two must stay paired, sprite by
// sprite.
Surface* SFBuilder::CreateSurface() {
  TextureImage* image = TextureImage::Create(m_src.pTexTIHdr, m_src.texSize, true, -1);
  if (image == nullptr) return nullptr;
  TextureImage* palette = nullptr;
  if (m_src.pPalTIHdr != nullptr) {
    palette = TextureImage::Create(m_src.pPalTIHdr, m_src.palSize, true, -1);
    // The atlas image already exists here and no texture refers to it yet, so it has to be given
    // back before leaving.
    if (palette == nullptr) {
      TextureImage::Destroy(image);
      return nullptr;
    }
  }
  return Surface::Create(Texture::Create(image, palette));
}

SurfaceFrame* SFBuilder::BuildSF() {
  // Checked before anything is made, so a full builder creates no images, and Keep can store
  // without a check of its own. With 31 sprites kept, index 31 is still free; with 32 the call is
  // refused.
  if (m_nBuildSFNum >= kMaxSF) return nullptr;
  Surface* surface = CreateSurface();
  if (surface == nullptr) return nullptr;
  SurfaceFrame* frame =
      SurfaceFrame::Create(m_pCam, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  frame->SetSurface(surface);
  Keep(frame);
  return frame;
}

SurfaceFrame* SFBuilder::GetSF(int32_t nIndex) const {
  if (nIndex < 0 || static_cast<uint32_t>(nIndex) >= m_nBuildSFNum) return nullptr;
  return m_apSF[nIndex];
}

bool SFBuilder::DestroySurfaceFrame(SurfaceFrame* pSF) {
  if (pSF == nullptr) return false;
  // The surface, texture and images are reached only through the frame, so all the pointers are
  // read before the first Destroy. A missing surface or texture leaves the later ones null, and
  // their steps are skipped.
  Surface* surface = pSF->GetSurface();
  Texture* texture = surface != nullptr ? surface->m_lpTexture : nullptr;
  TextureImage* image = texture != nullptr ? texture->GetTexTextureImage(0) : nullptr;
  TextureImage* palette = texture != nullptr ? texture->GetPalTextureImage(0) : nullptr;
  SurfaceFrame::Destroy(pSF);
  if (surface != nullptr) Surface::Destroy(surface);
  if (texture != nullptr) Texture::Destroy(texture);
  if (image != nullptr) TextureImage::Destroy(image);
  if (palette != nullptr) TextureImage::Destroy(palette);
  return true;
}

// ---- SFBuilderEx ----

namespace {
// Both readers of a source, or neither (false) when a table is refused.
bool MakeReaders(const SpriteSource& src, Txc** ppTxc, PosTxc** ppPos) {
  TxcBin* txc = TxcBin::Create(src.pBinTxc, src.txcSize);
  PosTxcBin* pos = PosTxcBin::Create(src.pPosTxc, src.posSize);
  // One reader may have been made while the other was refused, so both go back. The caller's
  // pointers are written only on success.
  if (txc == nullptr || pos == nullptr) {
    TxcBin::Destroy(txc);
    PosTxcBin::Destroy(pos);
    return false;
  }
  *ppTxc = txc;
  *ppPos = pos;
  return true;
}
}  // namespace

SFBuilderEx* SFBuilderEx::Create(Camera* pCam, const SpriteSource& src) {
  Txc* txc = nullptr;
  PosTxc* pos = nullptr;
  // MakeReaders comes last in the test, so a missing texture header returns before there are
  // readers to free.
  if (src.pTexTIHdr == nullptr || !MakeReaders(src, &txc, &pos)) return nullptr;
  auto* b = new SFBuilderEx(pCam, src);
  b->m_pTxc = txc;
  b->m_pPosTxc = pos;
  return b;
}

// Runs before the base destructor, so the readers go first and the sprites after them. BuildSF has
// already written the label values into each frame, and the teardown does not use the readers.
SFBuilderEx::~SFBuilderEx() {
  PosTxc::Destroy(m_pPosTxc);
  Txc::Destroy(m_pTxc);
}

SurfaceFrame* SFBuilderEx::BuildSF(int32_t nTxc, int32_t nPos) {
  // Both labels are tested before the base BuildSF, so a refused label uses up none of the 32
  // slots.
  if (m_pTxc->OutOfTxcLabelRange(nTxc) || m_pPosTxc->OutOfTxcLabelRange(nPos)) return nullptr;
  SurfaceFrame* frame = SFBuilder::BuildSF();
  if (frame == nullptr) return nullptr;
  frame->u0 = m_pTxc->GetU0(nTxc);
  frame->v0 = m_pTxc->GetV0(nTxc);
  frame->u1 = m_pTxc->GetU1(nTxc);
  frame->v1 = m_pTxc->GetV1(nTxc);
  frame->m_center = m_pTxc->GetCenter(nTxc);
  // The point is used as it is, without adding the pivot: a point of (100, 50) puts the frame's
  // position at (100, 50) whatever the pivot. BuildMSFObject differs here.
  frame->t.x = m_pPosTxc->GetPosX(nPos);
  frame->t.y = m_pPosTxc->GetPosY(nPos);
  return frame;
}

// ---- MSFBuilder ----

MSFBuilder::MSFBuilder(uint32_t nObjNum, Camera* pCam, const SpriteSource& src)
    : SFBuilder(pCam, src), m_nMSFObjNum(nObjNum) {}

// On failure m_pMSF stays null, which the destructor accepts because DestroySurfaceFrame returns
// false for null.
bool MSFBuilder::Build() {
  Surface* surface = CreateSurface();
  if (surface == nullptr) return false;
  m_pMSF = MultiSurfaceFrame::Create(m_nMSFObjNum, m_pCam, nullptr, SurfaceFrame::PRI_NORMAL,
                                     SurfaceFrame::PP_TAIL);
  m_pMSF->SetSurface(surface);
  m_pMSF->CreateObjectAll();
  return true;
}

MSFBuilder* MSFBuilder::Create(uint32_t nObjNum, Camera* pCam, const SpriteSource& src) {
  if (src.pTexTIHdr == nullptr || nObjNum > MultiSurfaceFrame::kMaxObject) return nullptr;
  auto* b = new MSFBuilder(nObjNum, pCam, src);
  if (!b->Build()) {
    delete b;
    return nullptr;
  }
  return b;
}

MSFBuilder::~MSFBuilder() {
  // The multi-sprite frame is never passed to Keep, so the base destructor's loop does not reach
  // it and it has to be released here.
  DestroySurfaceFrame(m_pMSF);
  m_pMSF = nullptr;
}

void MSFBuilder::EnableAll(bool bEnable) {
  if (m_pMSF == nullptr) return;
  m_pMSF->Enable(bEnable);
  m_pMSF->EnableAll(bEnable);
}

// ---- MSFBuilderEx ----

MSFBuilderEx* MSFBuilderEx::Create(uint32_t nObjNum, Camera* pCam, const SpriteSource& src) {
  Txc* txc = nullptr;
  PosTxc* pos = nullptr;
  if (src.pTexTIHdr == nullptr || nObjNum > MultiSurfaceFrame::kMaxObject ||
      !MakeReaders(src, &txc, &pos)) {
    return nullptr;
  }
  auto* b = new MSFBuilderEx(nObjNum, pCam, src);
  // The readers are handed over before Build, so that deleting the builder after a failed Build
  // frees them too.
  b->m_pTxc = txc;
  b->m_pPosTxc = pos;
  if (!b->Build()) {
    delete b;
    return nullptr;
  }
  return b;
}

MSFBuilderEx::~MSFBuilderEx() {
  PosTxc::Destroy(m_pPosTxc);
  Txc::Destroy(m_pTxc);
}

bool MSFBuilderEx::BuildMSFObject(int32_t nObj, int32_t nTxc, int32_t nPos) {
  if (nObj < 0 || static_cast<uint32_t>(nObj) >= m_nMSFObjNum) return false;
  if (m_pTxc->OutOfTxcLabelRange(nTxc) || m_pPosTxc->OutOfTxcLabelRange(nPos)) return false;
  m_pMSF->SetUV(nObj, m_pTxc->GetU0(nTxc), m_pTxc->GetV0(nTxc), m_pTxc->GetU1(nTxc),
                m_pTxc->GetV1(nTxc));
  POINT2D center = m_pTxc->GetCenter(nTxc);
  m_pMSF->SetCenter(nObj, &center);
  // Adding the pivot moves the object's top-left onto the point: a point of (100, 50) with a pivot
  // of (16, 8) gives the position (116, 58).
  const POINT3D pos(m_pPosTxc->GetPosX(nPos) + center.x, m_pPosTxc->GetPosY(nPos) + center.y,
                    0.0f, 1.0f);
  m_pMSF->SetPosition(nObj, &pos);
  return true;
}
