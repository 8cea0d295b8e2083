// Mesh frames with meshes: skinned figures played by their motions and
// drawn through the whole front end (motion step, walks, matrix packets,
// material, vertex-weight program, rasteriser), as vertices per second;
// and the walks and display-list fill of a 1,000-frame tree of cubes
// through two cameras (the engine's side of a picture, the list not run).
#include <benchmark/benchmark.h>

#include "scene_bench.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "lib/motionsamples.h"
#include "lib/skinnedfigure.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/camera.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/motionex.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
using benchscene::Stage;

// Sixteen figures, each with its own player of the looping motion, a step
// a picture, drawn through the first camera and run to the rasteriser.
void BM_SkinnedFiguresThroughTheFrontEnd(benchmark::State& state) {
  Stage stage;
  Mesh* figure = stage.MakeMesh(tools::SkinnedFigureModel());
  std::vector<uint8_t> skel = tools::SampleSkeletonBlock();
  std::vector<uint8_t> loop = tools::WriteMotionData(tools::SampleLoopSpec());
  std::size_t vertices = 0;
  for (const auto& run : tools::SkinnedFigureRuns()) vertices += run.size();
  constexpr int kFigures = 16;
  for (int i = 0; i < kFigures; ++i) {
    MeshFrame* f = MeshFrame::Create(stage.m_cameras[0], nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = figure;
    f->m_bWorldCull = 0;
    f->t = POINT3D(static_cast<float>(i % 4) * 12.0f - 18.0f, 0.0f, static_cast<float>(i / 4) * -12.0f);
    MotionEx* m = f->AttachMotionEx(reinterpret_cast<JOINTINFO*>(skel.data()), skel.size(),
                                    reinterpret_cast<MOTION_DATA*>(loop.data()), loop.size());
    if (m == nullptr) {
      state.SkipWithError("the sample motion was refused");
      return;
    }
    m->SetFrameCtr(static_cast<float>(i));
  }
  MeshFrame::CameraArray first;
  first.push_back(stage.m_cameras[0]);
  bool ok = true;
  for (auto _ : state) {
    for (MeshFrame* f = MeshFrame::GetRoot()->m_lpChild; f != nullptr; f = f->m_lpNextSibling) {
      static_cast<MotionEx*>(f->GetMotion())->Repeat(true, true);
    }
    stage.m_dl.Open();
    stage.Fill(first);
    stage.m_dl.Close();
    ok = gs::TheDma().SendChain(1, platform::Arena::Addr32(stage.m_dl.GetStartPtr())).ok() && ok;
  }
  if (!ok) state.SkipWithError("the list did not run");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFigures * static_cast<int64_t>(vertices));
}
BENCHMARK(BM_SkinnedFiguresThroughTheFrontEnd)->Unit(benchmark::kMicrosecond);

// A tree of 1,000 cubes (10 groups of 99 under a group frame, boxes on
// every other one, some behind each camera), walked and filled through two
// cameras a picture: each camera list holds at most 256 frames.
void BM_WalksAndFillOfAThousandFramesThroughTwoCameras(benchmark::State& state) {
  Stage stage;
  tools::MeshModel cube;
  cube.fileName = "cube";
  cube.format = 0x8;
  cube.prim = platform::gs::meshdata::kPrimTriangle;
  cube.runs = tools::CubeTriangles();
  Mesh* mesh = stage.MakeMesh(cube);
  Camera* a = stage.m_cameras[0];
  Camera* b = stage.m_cameras[1];
  for (int g = 0; g < 10; ++g) {
    MeshFrame* group = MeshFrame::Create(a, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    group->SetCamera(b);
    group->t = POINT3D(static_cast<float>(g - 5) * 6.0f, 0, 0);
    group->r = FANGLE(0, 0.3f * static_cast<float>(g), 0);
    for (int i = 0; i < 99; ++i) {
      MeshFrame* f = MeshFrame::Create(a, group, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
      f->SetCamera(b);
      f->m_lpMesh = mesh;
      const float k = static_cast<float>(i);
      f->t = POINT3D(std::cos(k) * k * 0.4f, std::sin(k * 0.7f), std::sin(k) * k * 0.4f);
      if (i % 2 == 0) f->SetBoundingBox(nullptr);  // the mesh header's box
    }
  }
  uint64_t entered = 0;
  for (auto _ : state) {
    stage.m_dl.Open();
    stage.Fill(stage.m_cameras);
    for (uint32_t c = 0; c < stage.m_cameras.m_nNumElement; ++c) entered += stage.m_cameras[c]->m_mfVector.m_nNumElement;
    stage.m_dl.Close();
    benchmark::DoNotOptimize(stage.m_dl.GetCurrentPtr());
  }
  if (stage.m_dl.IsOverflowed()) state.SkipWithError("the display list overflowed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
  state.counters["entered/picture"] =
      benchmark::Counter(static_cast<double>(entered) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WalksAndFillOfAThousandFramesThroughTwoCameras)->Unit(benchmark::kMicrosecond);

}  // namespace
