/*
 * Makes single sprites from image headers and remembers them for a common release. The shorter
 * CreateSurfaceFrame forms only fill in defaults and pass on to the longest one, which builds
 * images, texture, surface and frame in that order and puts the frame on the list.
 * DestroyAllObject walks the list and hands each frame to DestroyObject, which finds the other
 * objects through the frame. The destructor does the same, so frames handed out must not be used
 * once the builder is gone.
 */
#include "stage/union/classes/simplespritebuilder.h"

#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

SimpleSpriteBuilder* SimpleSpriteBuilder::Create() { return new SimpleSpriteBuilder; }

void SimpleSpriteBuilder::Destroy(SimpleSpriteBuilder* pBuilder) { delete pBuilder; }

SimpleSpriteBuilder::~SimpleSpriteBuilder() { DestroyAllObject(); }

SurfaceFrame* SimpleSpriteBuilder::CreateSurfaceFrame(Camera* pCamera,
                                                      TEXTUREIMAGEHEADER* pTexData,
                                                      TEXTUREIMAGEHEADER* pPalData) {
  return CreateSurfaceFrame(true, pCamera, pTexData, pPalData);
}

SurfaceFrame* SimpleSpriteBuilder::CreateSurfaceFrame(bool bTMem, Camera* pCamera,
                                                      TEXTUREIMAGEHEADER* pTexData,
                                                      TEXTUREIMAGEHEADER* pPalData) {
  // With no block size given, both images are passed the marker for an unknown size.
  return CreateSurfaceFrame(bTMem, pCamera, pTexData, TextureImage::kUnknownBlockSize, pPalData,
                            TextureImage::kUnknownBlockSize);
}

SurfaceFrame* SimpleSpriteBuilder::CreateSurfaceFrame(bool bTMem, Camera* pCamera,
                                                      TEXTUREIMAGEHEADER* pTexData,
                                                      std::size_t texBlockSize,
                                                      TEXTUREIMAGEHEADER* pPalData,
                                                      std::size_t palBlockSize) {
  TextureImage* image = TextureImage::Create(pTexData, texBlockSize, bTMem, -1);
  if (image == nullptr) return nullptr;
  TextureImage* palette = nullptr;
  if (pPalData != nullptr) {
    palette = TextureImage::Create(pPalData, palBlockSize, bTMem, -1);
    // Nothing but the atlas image exists at this point, so releasing it undoes the whole call. A
    // null palette header is no failure and simply leaves the palette null.
    if (palette == nullptr) {
      TextureImage::Destroy(image);
      return nullptr;
    }
  }
  Texture* texture = Texture::Create(image, palette);
  Surface* surface = Surface::Create(texture);
  SurfaceFrame* frame =
      SurfaceFrame::Create(pCamera, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  frame->SetSurface(surface);
  m_pSurfaceFrameVect.push_back(frame);
  return frame;
}

void SimpleSpriteBuilder::DestroyAllObject() {
  for (unsigned int i = 0; i < m_pSurfaceFrameVect.size(); ++i) {
    DestroyObject(m_pSurfaceFrameVect[i]);
  }
  // Emptying the list lets the destructor run after an explicit DestroyAllObject without meeting
  // the same frames again.
  m_pSurfaceFrameVect.clear();
}

void SimpleSpriteBuilder::DestroyObject(SurfaceFrame* pSurfaceFrame) {
  if (pSurfaceFrame == nullptr) return;
  Surface* surface = pSurfaceFrame->GetSurface();
  Texture* texture = surface != nullptr ? surface->m_lpTexture : nullptr;
  if (texture != nullptr) {
    // The texture is the only way to the images, so both pointers are taken from it before it is
    // destroyed. The palette is null for a sprite made without one.
    TextureImage* image = texture->GetTexTextureImage(0);
    TextureImage* palette = texture->GetPalTextureImage(0);
    TextureImage::Destroy(image);
    if (palette != nullptr) TextureImage::Destroy(palette);
    Texture::Destroy(texture);
  }
  Surface::Destroy(surface);
  SurfaceFrame::Destroy(pSurfaceFrame);
}
