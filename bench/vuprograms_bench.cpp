// Vertices per second through the mesh micro programs, the whole front end
// included (DMA walk, UNPACK of the batches, the program, the GIF's PACKED
// conversion), into a port that discards the register writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/meshrun.h"
#include "lib/meshwriter.h"
#include "platform/gs/gs.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "platform/gs/vuprograms/meshprograms.h"
#include "scene_bench.h"

namespace {

namespace md = platform::gs::meshdata;

class NullPort final : public platform::gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { sink += reg ^ value; }
  void WriteImageData(const uint64_t*, std::size_t) override {}
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
  uint64_t sink = 0;
};

// The camera 2 above the grid, the lights, the material colour, the joints
// and empty stage commands.
void SetCamera(platform::gs::Vu1& vu) {
  benchscene::WriteVuCamera(vu, 2.0f);
  auto q = [&vu](uint32_t a, float x, float y, float z, float w) { benchscene::WriteVuVector(vu, a, x, y, z, w); };
  q(md::kLights + 0, 32, 32, 32, 0);
  for (uint32_t l = 1; l <= 4; ++l) q(md::kLights + l, 64, 64, 64, 0);
  // Directions toward the sources; light 0 from above, so that the flat
  // shadow falls.
  q(md::kLights + 5, -0.5f, 0.5f, 0, -0.3f);
  q(md::kLights + 6, 0.7f, 0.5f, 1, 0);
  q(md::kLights + 7, 0.5f, -0.7f, 0, 0.95f);
  q(md::kMaterialColour, 1, 1, 1, 1);
  for (uint32_t j = 0; j < 8; ++j) q(md::kJoints + j, j % 4 == 0, j % 4 == 1, j % 4 == 2, j % 4 == 3);
  const md::GifTag empty = {uint64_t{1} << 15 | uint64_t{1} << 60, 0xF};
  for (uint32_t a : md::kStageCommands) md::StoreGifTag(vu.Qword(a), empty);
}

// Loads a 64 x 64 grid of strips (8320 vertices, 80 x 80 around the model
// origin) in the format; returns its vertex count.
std::size_t LoadGrid(tools::MeshRun& run, uint32_t format) {
  tools::MeshModel m;
  m.fileName = "bench";
  m.format = format;
  m.runs = tools::GridStrips(64, 80.0f);
  std::size_t vertices = 0;
  for (const auto& r : m.runs) vertices += r.size();
  run.Load(tools::WriteMeshImage(m));
  return vertices;
}

// Draws the fogged grid of the format once an iteration.
void DrawGrid(benchmark::State& state, uint32_t format) {
  NullPort port;
  tools::MeshRun run(port);
  SetCamera(run.vu());
  const std::size_t vertices = LoadGrid(run, format);
  const tools::FogBlock fog{0.0f, 255.0f, 255.0f / 180.0f, 283.3f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.Draw(format, &fog).ok());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vertices));
  benchmark::DoNotOptimize(port.sink);
}

// A lit, textured, clipped and fogged 64 x 64 grid (8320 strip vertices).
void BM_LitTexturedMesh(benchmark::State& state, uint32_t format) { DrawGrid(state, format); }

// The same grid with the vertex work in lanes (1) or one vertex at a time
// (0): the two paths paired in one binary.
void BM_MeshVertexLanes(benchmark::State& state, uint32_t format) {
  platform::gs::vuprograms::SetVertexLanes(state.range(0) != 0);
  DrawGrid(state, format);
  platform::gs::vuprograms::SetVertexLanes(true);
}

BENCHMARK_CAPTURE(BM_MeshVertexLanes, lit_textured_0x0, 0x0u)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeshVertexLanes, vertex_colour_clip_0xE, 0xEu)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeshVertexLanes, weights_0x800, 0x800u)->Arg(0)->Arg(1);

BENCHMARK_CAPTURE(BM_LitTexturedMesh, lit_textured_0x0, 0x0u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, lit_textured_clip_0x8, 0x8u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, lakebed_two_passes_0x80000E, 0x80000Eu);
// One per program family.
BENCHMARK_CAPTURE(BM_LitTexturedMesh, unlit_0x2, 0x2u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, vertex_colour_0x6, 0x6u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, multitexture_0x1000009, 0x1000009u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, cascade_env_0x10000, 0x10000u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, shadow_volume_0x400, 0x400u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, flat_shadow_0x200, 0x200u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, highlights_0x1000, 0x1000u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, rim_light_0x4000, 0x4000u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, light_map_two_passes_0x2000, 0x2000u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, vertex_weights_0x800, 0x800u);

// The camera stands 2 above a ground of 80 x 80 that runs under it and
// fills the lower half of the screen: half the grid lies behind the camera
// and the rows around it cross the near plane. Unclipped (0x0, today's path
// for everything), clipped (0x8).
void BM_GroundUnderTheCamera(benchmark::State& state, uint32_t format) {
  NullPort port;
  tools::MeshRun run(port);
  SetCamera(run.vu());
  platform::gs::Vu1& vu = run.vu();
  vu.WriteF(md::kModelView + 3, 1, -2.0f);
  vu.WriteF(md::kModelView + 3, 2, 0.0f);
  const std::size_t vertices = LoadGrid(run, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.Draw(format).ok());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vertices));
  benchmark::DoNotOptimize(port.sink);
}

BENCHMARK_CAPTURE(BM_GroundUnderTheCamera, unclipped_0x0, 0x0u);
BENCHMARK_CAPTURE(BM_GroundUnderTheCamera, clipped_0x8, 0x8u);

}  // namespace
