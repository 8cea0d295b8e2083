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

namespace {

namespace md = platform::gs::meshdata;

class NullPort final : public platform::gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override { sink += reg ^ value; }
  void WriteImageData(const uint64_t*, std::size_t) override {}
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
  uint64_t sink = 0;
};

void SetCamera(platform::gs::Vu1& vu) {
  auto q = [&](uint32_t a, float x, float y, float z, float w) {
    vu.WriteF(a, 0, x);
    vu.WriteF(a, 1, y);
    vu.WriteF(a, 2, z);
    vu.WriteF(a, 3, w);
  };
  q(md::kModelView + 0, 1, 0, 0, 0);
  q(md::kModelView + 1, 0, 1, 0, 0);
  q(md::kModelView + 2, 0, 0, 1, 0);
  q(md::kModelView + 3, 0, -2, -60, 1);
  q(md::kScreenMatrix + 0, -553.18f, 0, 0, 0);
  q(md::kScreenMatrix + 1, 0, 553.18f, 0, 0);
  q(md::kScreenMatrix + 2, 2048, 2048, -15938354.0f, 1);
  q(md::kScreenMatrix + 3, 0, 0, -15938355.0f, 0);
  q(md::kCanonicalMatrix + 0, -1.73f, 0, 0, 0);
  q(md::kCanonicalMatrix + 1, 0, -2.47f, 0, 0);
  q(md::kCanonicalMatrix + 2, 0, 0, 1.0f, 1);
  q(md::kCanonicalMatrix + 3, 0, 0, 1.0f, 0);
  for (uint32_t i = 0; i < 3; ++i) q(md::kInverseScale + i, i == 0, i == 1, i == 2, 0);
  q(md::kLights + 0, 32, 32, 32, 0);
  for (uint32_t l = 1; l <= 4; ++l) q(md::kLights + l, 64, 64, 64, 0);
  q(md::kLights + 5, 0.5f, -0.5f, 0, 0.3f);
  q(md::kLights + 6, -0.7f, -0.5f, -1, 0);
  q(md::kLights + 7, -0.5f, 0.7f, 0, -0.95f);
  q(md::kMaterialColour, 1, 1, 1, 1);
}

// A lit, textured, clipped and fogged 64 x 64 grid (8320 strip vertices).
void BM_LitTexturedMesh(benchmark::State& state, uint32_t format) {
  NullPort port;
  tools::MeshRun run(port);
  SetCamera(run.vu());
  tools::MeshModel m;
  m.fileName = "bench";
  m.format = format;
  m.runs = tools::GridStrips(64, 80.0f);
  std::size_t vertices = 0;
  for (const auto& r : m.runs) vertices += r.size();
  run.Load(tools::WriteMeshImage(m));
  const tools::FogBlock fog{0.0f, 255.0f, 255.0f / 180.0f, 283.3f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(run.Draw(format, &fog).ok());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vertices));
  benchmark::DoNotOptimize(port.sink);
}

BENCHMARK_CAPTURE(BM_LitTexturedMesh, lit_textured_0x0, 0x0u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, lit_textured_clip_0x8, 0x8u);
BENCHMARK_CAPTURE(BM_LitTexturedMesh, lakebed_two_passes_0x80000E, 0x80000Eu);

}  // namespace
