#pragma once
// The renderer's state for the benchmarks that draw pictures without a
// whole engine run: a display list and the scratchpad its packets are built
// on, a screen mode, the video-memory heap and the texture cache, and
// (unless `sprites` is false) the surface cache and the sprite tree under a
// root camera. Owners declare it before the textures, frames and processes
// they make on it, so it is torn down after them, in reverse of its set-up.
#include <cstdint>

#include "platform/gs/dma.h"
#include "system/camera.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/scratchpad.h"
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

extern DisplayList* lpDL;

namespace benchsupport {

class Render2D {
 public:
  explicit Render2D(SCREENMODE mode = SM_640x448_RGB32_Z24, bool sprites = true) : m_sprites(sprites) {
    lpDL = &m_dl;
    SetSPR(&m_spr);
    GraphSetting::SetScreenMode(mode);
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(mode));
    Texture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    if (m_sprites) {
      Surface::Init();
      Camera::m_lpRootCamera = &m_camera;
      SurfaceFrame::Reserve(1024);
    }
  }
  ~Render2D() {
    if (m_sprites) {
      DestroySprites();
      SurfaceFrame::Release();
      Camera::m_lpRootCamera = nullptr;
      Surface::Exit();
    }
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    SetSPR(nullptr);
    lpDL = nullptr;
  }
  Render2D(const Render2D&) = delete;
  Render2D& operator=(const Render2D&) = delete;

  // Destroys every frame in the sprite tree: an owner does so before it
  // releases the surfaces they draw; whatever is left goes with the stage.
  static void DestroySprites() {
    while (SurfaceFrame::GetRoot()->m_lpChild != nullptr) SurfaceFrame::Destroy(SurfaceFrame::GetRoot()->m_lpChild);
  }

  // The sprite part of one picture's drawing pass for `camera`: the tree
  // entered on it and every entered frame's packets written into the list,
  // the images going up again as at the start of every picture.
  void BuildSprites(Camera* camera) {
    m_dl.Open();
    TextureImage::InvalidateTMem();
    orvane::array<Camera*, 256> cameras;
    cameras.push_back(camera);
    camera->m_sfVector.m_nNumElement = 0;
    SurfaceFrame::EntryAllOnCamera(&cameras);
    for (uint32_t i = 0; i < camera->m_sfVector.m_nNumElement; ++i) camera->m_sfVector[i]->FillDisplayList();
    m_dl.Close();
  }
  // The list through the packet front end and the chip, as a flip sends it.
  void Execute() {
    GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);
    m_dl.SendToVU();
  }
  // Whether the last list ran to its end.
  static bool ExecutedWhole() { return platform::gs::TheDma().LastResult().ok(); }

  DisplayList& dl() { return m_dl; }
  // The root camera (with sprites); a plain camera to hang frames on
  // otherwise.
  Camera* camera() { return &m_camera; }

 private:
  bool m_sprites;
  DisplayList m_dl;
  ScratchPad m_spr;
  Camera m_camera;
};

}  // namespace benchsupport
