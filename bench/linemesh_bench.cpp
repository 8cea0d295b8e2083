// The fishing line per frame: the curve's update (sag, pull-back, the
// Bezier's coefficients and length) and the fragment written for the line
// program, at 33 and 100 samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "stage/union/classes/linemesh.h"
#include "system/gsheap.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

// Engine state for one fishing line. The heap and the registries are initialised before the
// material and line are created, and the destructor tears down in the opposite direction.
struct LineFixture {
  explicit LineFixture(unsigned int samples) {
    GSHeap::Init(0x69000);
    Texture::Init();
    TextureImage::Init();
    Mesh::Init();
    material = Material::Create();
    // Create gets one less than the sample count, so Arg(33) passes 32 and Arg(100) passes 99.
    line = LineMesh::Create(material, nullptr, samples - 1, 0x4000000);
    line->SetStartEndPoint({0, 50, 0}, {400, -20, 100});
    line->m_fLineLength = 600.0f;
    line->m_fGravity = 0.5f;
    line->m_bFog = 1;
    // The buffer takes its size from the line itself, so it can only be sized after Create.
    page.resize(line->m_wDLSize);
  }
  ~LineFixture() {
    // The line goes before the material it was created with.
    LineMesh::Destroy(line);
    Material::Destroy(material);
    Mesh::Exit();
    GSHeap::Clear();
  }
  Material* material;
  LineMesh* line;
  std::vector<unsigned int> page;
};

void BM_LineMeshUpdate(benchmark::State& state) {
  LineFixture f(static_cast<unsigned int>(state.range(0)));
  for (auto _ : state) {
    f.line->Update();
    benchmark::DoNotOptimize(f.line->GetBezier()->GetAllLength());
  }
}
BENCHMARK(BM_LineMeshUpdate)->Arg(33)->Arg(100);

void BM_LineMeshFragment(benchmark::State& state) {
  LineFixture f(static_cast<unsigned int>(state.range(0)));
  // Updated once outside the loop, so the timing covers only the writing of the fragment.
  f.line->Update();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.line->MakeDisplayListLine(f.page.data(), nullptr));
  }
  // Items are samples: 10 iterations at Arg(33) count as 330.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineMeshFragment)->Arg(33)->Arg(100);

}  // namespace
