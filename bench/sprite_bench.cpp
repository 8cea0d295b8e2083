// Sprites per second: the sprite tree entered on a camera and drawn into the
// display list (the packet of every sprite rebuilt each picture), and the
// same list run through the packet front end and the rasteriser. Plain
// sprite frames (unrotated and rotated), one multi-sprite frame holding all
// the sprites, and filled boxes of a primitive frame, 256 of each, 32 x 32
// pixels, in the 640 x 448 mode.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "camera.h"
#include "displaylist.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "lib/texwriter.h"
#include "multisurfaceframe.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "primsurfaceframe.h"
#include "scratchpad.h"
#include "surface.h"
#include "surfaceframe.h"
#include "texture.h"
#include "textureimage.h"

extern DisplayList* lpDL;

namespace {

constexpr int kSprites = 256;

enum class Kind { kSprite, kRotatedSprite, kMultiSprite, kFilledBox };

class SpriteScene {
 public:
  explicit SpriteScene(Kind kind) {
    lpDL = &m_dl;
    SetSPR(&m_spr);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
    Texture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    Surface::Init();
    Camera::m_lpRootCamera = &m_camera;
    SurfaceFrame::Reserve(1024);

    tools::TexImage img = tools::MakePatternTexture("bench", tools::kPsmCt32, 64, 32, 1);
    const std::vector<uint8_t> bytes = tools::WriteTexImage(img);
    m_header = static_cast<unsigned char*>(HeapObject::operator new[](bytes.size()));
    std::memcpy(m_header, bytes.data(), bytes.size());
    m_image = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(m_header), true, -1);
    m_texture = Texture::Create(m_image, nullptr);
    m_surface = Surface::Create(m_texture);

    auto x = [](int i) { return static_cast<float>((i * 37) % 600); };
    auto y = [](int i) { return static_cast<float>((i * 53) % 410); };
    switch (kind) {
      case Kind::kSprite:
      case Kind::kRotatedSprite:
        for (int i = 0; i < kSprites; ++i) {
          SurfaceFrame* f = SurfaceFrame::Create(&m_camera, nullptr, SurfaceFrame::PRI_NORMAL,
                                                 SurfaceFrame::PP_TAIL);
          f->SetSurface(m_surface);
          f->u1 = 31;
          f->v1 = 31;
          f->t = POINT3D(x(i), y(i), 0.0f);
          if (kind == Kind::kRotatedSprite) {
            f->m_center = POINT2D(16.0f, 16.0f);
            f->r.z = 0.01f * static_cast<float>(i);
          }
        }
        break;
      case Kind::kMultiSprite: {
        MultiSurfaceFrame* m = MultiSurfaceFrame::Create(kSprites, &m_camera, nullptr,
                                                         SurfaceFrame::PRI_NORMAL,
                                                         SurfaceFrame::PP_TAIL);
        m->SetSurface(m_surface);
        m->CreateObjectAll();
        for (int i = 0; i < kSprites; ++i) {
          const POINT3D pos(x(i), y(i), 0.0f);
          m->SetPosition(i, &pos);
          m->SetUV(i, 0, 0, 31, 31);
        }
        break;
      }
      case Kind::kFilledBox: {
        PrimSurfaceFrame* p = PrimSurfaceFrame::Create(kSprites, &m_camera, nullptr,
                                                       SurfaceFrame::PRI_NORMAL,
                                                       SurfaceFrame::PP_TAIL);
        for (int i = 0; i < kSprites; ++i) {
          const int x0 = static_cast<int>(x(i)), y0 = static_cast<int>(y(i));
          p->DrawFillBox(i, x0, y0, x0 + 31, y0 + 31, i & 0xFF, 128, 64, 128);
        }
        break;
      }
    }
  }
  ~SpriteScene() {
    while (SurfaceFrame::GetRoot()->m_lpChild != nullptr) {
      SurfaceFrame::Destroy(SurfaceFrame::GetRoot()->m_lpChild);
    }
    SurfaceFrame::Release();
    Camera::m_lpRootCamera = nullptr;
    Surface::Destroy(m_surface);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_image);
    HeapObject::operator delete[](m_header);
    Surface::Exit();
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    SetSPR(nullptr);
    lpDL = nullptr;
  }
  SpriteScene(const SpriteScene&) = delete;
  SpriteScene& operator=(const SpriteScene&) = delete;

  // The surface part of one picture's drawing pass.
  void Build() {
    m_dl.Open();
    TextureImage::InvalidateTMem();  // the image goes up again every picture
    orvane::array<Camera*, 256> cameras;
    cameras.push_back(&m_camera);
    m_camera.m_sfVector.m_nNumElement = 0;
    SurfaceFrame::EntryAllOnCamera(&cameras);
    for (uint32_t i = 0; i < m_camera.m_sfVector.m_nNumElement; ++i) {
      m_camera.m_sfVector[i]->FillDisplayList();
    }
    m_dl.Close();
  }
  void Execute() {
    GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);
    m_dl.SendToVU();
  }
  DisplayList& dl() { return m_dl; }

 private:
  DisplayList m_dl;
  ScratchPad m_spr;
  Camera m_camera;
  unsigned char* m_header = nullptr;
  TextureImage* m_image = nullptr;
  Texture* m_texture = nullptr;
  Surface* m_surface = nullptr;
};

void BM_SpriteList(benchmark::State& state) {
  SpriteScene scene(static_cast<Kind>(state.range(0)));
  for (auto _ : state) {
    scene.Build();
    benchmark::DoNotOptimize(scene.dl().GetCurrentPtr());
  }
  if (scene.dl().IsOverflowed()) state.SkipWithError("the list overflowed");
  state.SetItemsProcessed(state.iterations() * kSprites);
  state.counters["list_bytes"] = scene.dl().GetUsedBytes();
}
BENCHMARK(BM_SpriteList)
    ->ArgName("kind")  // 0 sprite, 1 rotated sprite, 2 multi-sprite, 3 filled box
    ->Arg(static_cast<int>(Kind::kSprite))
    ->Arg(static_cast<int>(Kind::kRotatedSprite))
    ->Arg(static_cast<int>(Kind::kMultiSprite))
    ->Arg(static_cast<int>(Kind::kFilledBox));

void BM_SpriteListAndRaster(benchmark::State& state) {
  SpriteScene scene(static_cast<Kind>(state.range(0)));
  for (auto _ : state) {
    scene.Build();
    scene.Execute();
  }
  if (!platform::gs::TheDma().LastResult().ok()) state.SkipWithError("the chain failed");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteListAndRaster)
    ->ArgName("kind")
    ->Arg(static_cast<int>(Kind::kSprite))
    ->Arg(static_cast<int>(Kind::kRotatedSprite))
    ->Arg(static_cast<int>(Kind::kMultiSprite))
    ->Arg(static_cast<int>(Kind::kFilledBox));

}  // namespace
