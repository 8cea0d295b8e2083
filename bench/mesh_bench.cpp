// Vertices per second of mesh drawing as the engine does it: the light
// block, the material, the fog mesh's draw into the display list, then the
// whole list through the packet front end, the mesh programs and the
// rasteriser of the chip into a 640 x 448 32-bit frame buffer.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/meshwriter.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "scene_bench.h"
#include "stage/union/classes/fogvalue.h"
#include "system/fogmesh.h"
#include "system/light.h"
#include "system/matrix.h"
#include "system_davi/lakebottomfogmesh.h"

namespace {

namespace gs = platform::gs;

void BM_MeshDraw(benchmark::State& state, uint32_t format) {
  benchscene::Stage stage;  // the textured material, the lists; the camera below
  benchscene::WriteVuCamera(gs::TheDma().vu1(), 8.0f);
  {
    tools::MeshModel m;
    m.fileName = "bench";
    m.format = format;
    m.runs = tools::GridStrips(64, 80.0f);
    std::size_t vertices = 0;
    for (const auto& r : m.runs) vertices += r.size();
    benchscene::Block block(tools::WriteMeshImage(m));
    auto* header = reinterpret_cast<MESHHEADER*>(block.data());
    FogMesh* mesh = (format & 0x800000) != 0
                        ? LakeBottomFogMesh::Create(header, block.size(), stage.m_material, format)
                        : FogMesh::Create(header, block.size(), stage.m_material, format);
    const FOGVALUE fog{0.0f, 255.0f, -30.0f, -120.0f, 20, 30, 50};
    SetFogValue(mesh, &fog);
    Light light;
    light.m_ambColor = COLOR(48, 48, 48, 0);
    light.m_diffuse[0].m_color = COLOR(160, 160, 160, 0);
    light.m_diffuse[0].m_lookAt = POINT3D(-0.3f, 1.0f, 0.2f);  // toward the source
    Matrix view;
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    view.ImportElement(id);
    light.Update(&view);

    bool ok = true;
    for (auto _ : state) {
      stage.m_dl.Open();
      light.FillDisplayList();
      stage.m_material->FillDisplayList();
      mesh->FillDisplayList(&stage.m_spr);
      stage.m_dl.Close();
      ok = gs::TheDma().SendChain(1, platform::Arena::Addr32(stage.m_dl.GetStartPtr())).ok() && ok;
    }
    if (!ok) state.SkipWithError("the list did not run");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vertices));
    FogMesh::Destroy(mesh);
  }
}

// A 64 x 64 strip grid (8320 vertices) seen from above at 60 units.
BENCHMARK_CAPTURE(BM_MeshDraw, fog_lit_textured_clip_0x8, 0x8u);
BENCHMARK_CAPTURE(BM_MeshDraw, lakebed_two_passes_0x80000E, 0x80000Eu);

}  // namespace
