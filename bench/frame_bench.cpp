// A whole frame of the renderer: building the display list (packets on the
// scratchpad, fragment calls, program uploads, texture uploads) and running
// it through the packet front end and the chip.
#include <benchmark/benchmark.h>

#include <vector>

#include "dlptr.h"
#include "graphsetting.h"
#include "immediateframe.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "render2d_bench.h"
#include "system_davi/startupwindow.h"
#include "texture.h"
#include "textureimage.h"
#include "uprogrampacket.h"

namespace {

namespace reg = platform::gs::reg;

// The stage of one benchmark: a screen mode, the texture cache, two
// textures, a few hundred sprite packets on immediate frames.
class FrameScene {
 public:
  static constexpr int kSprites = 300;

  FrameScene() {
    m_tex = TextureImage::Create(tex_nowloading(), true, -1);
    m_pal = TextureImage::Create(pal_nowloading(), true, -1);
    m_texture = Texture::Create(m_tex, m_pal);
    // Ten quadwords of 16 bytes are set aside per sprite, 48,000 bytes for all 300, and sprite i
    // starts at byte i * 160. The immediates keep raw pointers into this block, so it has to
    // outlive the frames.
    m_content = static_cast<unsigned char*>(HeapObject::operator new[](kSprites * 10 * 16));
    for (int i = 0; i < kSprites; ++i) {
      unsigned char* at = m_content + i * 10 * 16;
      DLPtr p(at, 10 * 16);
      // Window coordinates in sixteenths of a pixel around the centre 2048. For i = 20, x is (1728
      // + 740 % 600) * 16 = 1868 * 16 = 29888 and y is (1936 + 1060 % 200) * 16 = 1996 * 16 =
      // 31936.
      const uint64_t x = (2048 - 320 + (i * 37) % 600) * 16, y = (2048 - 112 + (i * 53) % 200) * 16;
      p.OpenDmaTag(reg::kCnt);
      p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
      p.OpenDirect();
      p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
      // Primitive 6 is a sprite, so the two XYZ2 writes below are its opposite corners, 24 by 16
      // pixels apart, and the second one starts the drawing.
      p.AddAD(platform::gs::PRIM, 6);
      p.AddAD(platform::gs::RGBAQ, reg::Rgbaq(i & 0xFF, 0x80, 0x40, 0x80, 0x3F800000u));
      p.AddAD(platform::gs::XYZ2, reg::Xyz(x, y, 0));
      p.AddAD(platform::gs::XYZ2, reg::Xyz(x + 24 * 16, y + 16 * 16, 0));
      p.CloseGifTag(true);
      p.CloseDirect();
      p.CloseDmaTag();
      // The fragment is reached by a call from the frame's list, and this tag sends the DMA back
      // to the caller. It is written before Size() is taken, so the size covers it.
      p.OpenDmaTag(reg::kRet);
      m_immediates.push_back(Immediate{p.Size(), at});
    }
    // A second loop, because push_back may move the vector's elements: pointers to them hold only
    // once all 300 are in.
    for (int i = 0; i < kSprites; ++i) {
      auto* f = new ImmediateFrame(m_stage.camera(), ImmediateFrame::PRI_NORMAL);
      f->SetImmediate(&m_immediates[static_cast<std::size_t>(i)]);
      m_frames.push_back(f);
    }
  }
  // Users go before what they use: the frames before the packets they point to, the texture before
  // its two images.
  ~FrameScene() {
    for (ImmediateFrame* f : m_frames) delete f;
    HeapObject::operator delete[](m_content);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_pal);
    TextureImage::Destroy(m_tex);
  }

  // One frame's list, as the drawing pass builds it.
  void Build() {
    m_stage.dl().Open();
    GraphSetting::FillScissorDL(0, 0, 639, 223);
    GraphSetting::ClearZBuffer();
    GraphSetting::FillClearFrameBufferDL(0, 0, 639, 223, 10, 20, 30, false);
    TextureImage::InvalidateTMem();  // the images go up again every frame
    UProgramPacket plain(0x0), clip(0x8);
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
      // Six state changes per frame: plain at sprites 0, 100 and 200, clip at 50, 150 and 250,
      // each followed by the texture.
      if (i % 50 == 0) {
        (i % 100 == 0 ? plain : clip).Load();
        m_texture->FillDisplayList(nullptr);
      }
      m_frames[i]->FillDisplayList();
    }
    GraphSetting::FillScissorDL(0, 0, 639, 223);
    m_stage.dl().Close();
  }
  // Sends the list that the last Build() closed, so Build() must have run at least once.
  void Execute() { m_stage.Execute(); }
  DisplayList& dl() { return m_stage.dl(); }

 private:
  benchsupport::Render2D m_stage{SM_640x224_RGB32_Z24, false};  // first: torn down last
  TextureImage* m_tex = nullptr;
  TextureImage* m_pal = nullptr;
  Texture* m_texture = nullptr;
  unsigned char* m_content = nullptr;
  std::vector<Immediate> m_immediates;
  std::vector<ImmediateFrame*> m_frames;
};

void BM_FrameListBuild(benchmark::State& state) {
  FrameScene scene;
  for (auto _ : state) {
    scene.Build();
    benchmark::DoNotOptimize(scene.dl().GetCurrentPtr());
  }
  state.counters["list_bytes"] = scene.dl().GetUsedBytes();
}
BENCHMARK(BM_FrameListBuild);

void BM_FrameListExecute(benchmark::State& state) {
  FrameScene scene;
  // Built once outside the timed loop, so that only the execution is measured and each iteration
  // runs the same list.
  scene.Build();
  for (auto _ : state) scene.Execute();
  if (!benchsupport::Render2D::ExecutedWhole()) state.SkipWithError("the frame's chain failed");
}
BENCHMARK(BM_FrameListExecute);

void BM_FrameBuildAndExecute(benchmark::State& state) {
  FrameScene scene;
  for (auto _ : state) {
    scene.Build();
    scene.Execute();
  }
  if (!benchsupport::Render2D::ExecutedWhole()) state.SkipWithError("the frame's chain failed");
  // A rate counter divides by the elapsed time: 600 iterations in 2 seconds show as 300 frames per
  // second.
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameBuildAndExecute);

}  // namespace
