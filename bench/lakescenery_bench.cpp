// The lake shore's scenery: building it from the sample chunk (table
// checks, textures, meshes, 108 frames, two fields of 256 shrubs), and the
// per-picture work it adds (rebuilding the shrubs for the camera, the walks
// and the display-list fill of what the camera sees). The picture
// benchmark stops at the filled display list: nothing is drawn (the drawn
// lake is in BM_FishingSceneRendered and BM_WholeTour).
#include <benchmark/benchmark.h>

#include "lib/chunkinmemory.h"
#include "lib/lakescenery.h"
#include "scene_bench.h"
#include "stage/union/classes/lakescenery.h"

namespace {

class ShoreScene {
 public:
  ShoreScene()
      : m_file(tools::LakeSceneryChunk()),
        m_load(m_file.data(), static_cast<uint32_t>(m_file.size()), lakescenery::kLabels, lakescenery::kNumLabels) {
    // From a boat on the lake toward its low corner.
    m_cameras.push_back(Camera::CreateHandle(POINT3D(330, 16, 290, 1), POINT3D(60, 22, 40, 1), POINT3D(0, 1, 0, 1),
                                             m_stage.m_view, nullptr));
  }
  LakeScenery* Make() { return LakeScenery::Create(&m_load, m_cameras[0], nullptr, nullptr, 0); }
  // One picture's share of the scenery: its entries, filled.
  uint32_t Picture(LakeScenery* s) {
    s->Update();
    m_stage.m_dl.Open();
    m_stage.Fill(m_cameras);
    return m_cameras[0]->m_mfVector.m_nNumElement;
  }

 private:
  benchscene::Stage m_stage;
  benchscene::Block m_file;
  tools::ChunkLoadInMemory m_load;
  MeshFrame::CameraArray m_cameras;
};

void BM_LakeSceneryBuild(benchmark::State& state) {
  ShoreScene scene;
  for (auto _ : state) {
    LakeScenery* s = scene.Make();
    benchmark::DoNotOptimize(s);
    LakeScenery::Destroy(s);
  }
}
BENCHMARK(BM_LakeSceneryBuild);

void BM_LakeSceneryPictureWithoutDrawing(benchmark::State& state) {
  ShoreScene scene;
  LakeScenery* s = scene.Make();
  uint32_t entered = 0;
  for (auto _ : state) entered = scene.Picture(s);
  state.counters["entered"] = entered;
  LakeScenery::Destroy(s);
}
BENCHMARK(BM_LakeSceneryPictureWithoutDrawing);

}  // namespace
