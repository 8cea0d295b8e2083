#pragma once
// Turns a texture image header (and optionally a palette header) into a
// ready sprite in one call: the shared texture images, a texture, its
// surface and a surface frame under the root of the sprite tree. The
// builder keeps every frame it made and releases each with what was made
// for it, so the caller positions and shows the frame and never releases
// any of it by itself.
#include <cstddef>

#include "system/heap.h"
#include "system/templatelib/vector.h"

class Camera;
class SurfaceFrame;
struct TEXTUREIMAGEHEADER;

class SimpleSpriteBuilder : public HeapObject {
 public:
  static SimpleSpriteBuilder* Create();
  // Null does nothing.
  static void Destroy(SimpleSpriteBuilder* pBuilder);

  SimpleSpriteBuilder() = default;
  // Releases every frame and its resources.
  virtual ~SimpleSpriteBuilder();
  SimpleSpriteBuilder(const SimpleSpriteBuilder&) = delete;
  SimpleSpriteBuilder& operator=(const SimpleSpriteBuilder&) = delete;

  // A frame at normal priority after its equals under the root, drawing
  // the image (with the palette when given) entered on the camera. The
  // images go to the texture cache.
  SurfaceFrame* CreateSurfaceFrame(Camera* pCamera, TEXTUREIMAGEHEADER* pTexData,
                                   TEXTUREIMAGEHEADER* pPalData);
  // The same, the images cached (bTMem) or resident. Null, with nothing
  // made, when an image cannot be made from its header.
  SurfaceFrame* CreateSurfaceFrame(bool bTMem, Camera* pCamera, TEXTUREIMAGEHEADER* pTexData,
                                   TEXTUREIMAGEHEADER* pPalData);
  // The same with the sizes of the chunk blocks the headers lie in (a
  // loader's GetChunkDataSize): an image whose levels leave its block is
  // refused. The forms above check each image's own consistency only.
  SurfaceFrame* CreateSurfaceFrame(bool bTMem, Camera* pCamera, TEXTUREIMAGEHEADER* pTexData,
                                   std::size_t texBlockSize, TEXTUREIMAGEHEADER* pPalData,
                                   std::size_t palBlockSize);
  void DestroyAllObject();
  // Releases one frame: its images, texture, surface and the frame with its
  // subtree. The frame stays in the list; DestroyAllObject empties it.
  void DestroyObject(SurfaceFrame* pSurfaceFrame);

  orvane::vector<SurfaceFrame*, 64> m_pSurfaceFrameVect;
};
