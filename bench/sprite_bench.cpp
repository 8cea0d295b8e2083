// Sprites per second: the sprite tree entered on a camera and drawn into the
// display list (the packet of every sprite rebuilt each picture), and the
// same list run through the packet front end and the rasteriser. Plain
// sprite frames (unrotated and rotated), one multi-sprite frame holding all
// the sprites, and filled boxes of a primitive frame, 256 of each, 32 x 32
// pixels, in the 640 x 448 mode.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/texwriter.h"
#include "multisurfaceframe.h"
#include "primsurfaceframe.h"
#include "render2d_bench.h"

namespace {

// Both multi-object frames are created with this size and every kind draws this many, so the items
// per second of the four kinds compare.
constexpr int kSprites = 256;

// The values travel as the benchmarks' integer argument and are cast back in their bodies, so a
// new order here changes what 0 to 3 mean in the results.
enum class Kind { kSprite, kRotatedSprite, kMultiSprite, kFilledBox };

// One scene of 256 objects of a single kind, built once outside the timed loop. The texture, its
// surface and their bytes are owned here through raw pointers.
class SpriteScene {
 public:
  explicit SpriteScene(Kind kind) {
    tools::TexImage img = tools::MakePatternTexture("bench", tools::kPsmCt32, 64, 32, 1);
    const std::vector<uint8_t> bytes = tools::WriteTexImage(img);
    // The image is created on this engine-heap copy rather than on the vector, whose bytes go when
    // the constructor returns. The copy stays until the destructor has destroyed the image.
    m_header = static_cast<unsigned char*>(HeapObject::operator new[](bytes.size()));
    std::memcpy(m_header, bytes.data(), bytes.size());
    m_image = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(m_header), true, -1);
    m_texture = Texture::Create(m_image, nullptr);
    m_surface = Surface::Create(m_texture);
    Camera* camera = m_stage.camera();

    // Scatters the sprites the same way in every run. Since 37 shares no factor with 600, nor 53
    // with 410, no two of the 256 share an x or a y: sprite 17 lands at 629 % 600 = 29 and 901 %
    // 410 = 81. The largest possible values, 599 and 409, plus 31 give 630 and 440, still inside
    // 640 x 448.
    auto x = [](int i) { return static_cast<float>((i * 37) % 600); };
    auto y = [](int i) { return static_cast<float>((i * 53) % 410); };
    switch (kind) {
      case Kind::kSprite:
      case Kind::kRotatedSprite:
        for (int i = 0; i < kSprites; ++i) {
          SurfaceFrame* f = SurfaceFrame::Create(camera, nullptr, SurfaceFrame::PRI_NORMAL,
                                                 SurfaceFrame::PP_TAIL);
          f->SetSurface(m_surface);
          f->u1 = 31;
          f->v1 = 31;
          f->t = POINT3D(x(i), y(i), 0.0f);
          if (kind == Kind::kRotatedSprite) {
            f->m_center = POINT2D(16.0f, 16.0f);
            // Angles run from 0 for sprite 0 to 2.55 for sprite 255, so the run covers many
            // orientations.
            f->r.z = 0.01f * static_cast<float>(i);
          }
        }
        break;
      case Kind::kMultiSprite: {
        MultiSurfaceFrame* m = MultiSurfaceFrame::Create(kSprites, camera, nullptr,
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
        PrimSurfaceFrame* p = PrimSurfaceFrame::Create(kSprites, camera, nullptr,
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
  // Teardown runs against construction: the frames that use the surface go first, then surface,
  // texture and image, and last the bytes the image was made on.
  ~SpriteScene() {
    benchsupport::Render2D::DestroySprites();
    Surface::Destroy(m_surface);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_image);
    // Pairs with the explicit HeapObject operator new[]; a plain delete[] on an unsigned char
    // pointer would hand the block to the global operator instead.
    HeapObject::operator delete[](m_header);
  }
  SpriteScene(const SpriteScene&) = delete;
  SpriteScene& operator=(const SpriteScene&) = delete;

  // The surface part of one picture's drawing pass.
  void Build() { m_stage.BuildSprites(m_stage.camera()); }
  void Execute() { m_stage.Execute(); }
  DisplayList& dl() { return m_stage.dl(); }

 private:
  benchsupport::Render2D m_stage;  // first: torn down after what is made on it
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
  // Tested once the loop is over, so that the check costs no measured time.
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
  if (!benchsupport::Render2D::ExecutedWhole()) state.SkipWithError("the chain failed");
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteListAndRaster)
    ->ArgName("kind")
    ->Arg(static_cast<int>(Kind::kSprite))
    ->Arg(static_cast<int>(Kind::kRotatedSprite))
    ->Arg(static_cast<int>(Kind::kMultiSprite))
    ->Arg(static_cast<int>(Kind::kFilledBox));

}  // namespace
