// Vertices per second of mesh drawing as the engine does it: the light
// block, the material, the fog mesh's draw into the display list, then the
// whole list through the packet front end, the mesh programs and the
// rasteriser of the chip into a 640 x 448 32-bit frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/fogvalue.h"
#include "system/displaylist.h"
#include "system/fogmesh.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/light.h"
#include "system/material.h"
#include "system/matrix.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"
#include "system_davi/lakebottomfogmesh.h"

extern DisplayList* lpDL;

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;
namespace reg = platform::gs::reg;

// A block in the engine arena, 16-byte aligned as a loaded chunk holds it.
struct ArenaCopy {
  explicit ArenaCopy(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
    raw = static_cast<std::byte*>(HeapObject::operator new[](bytes.size() + 32));
    data = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(raw) + 15) & ~std::uintptr_t{15});
    std::memcpy(data, bytes.data(), bytes.size());
  }
  ~ArenaCopy() { HeapObject::operator delete[](raw); }
  std::byte* raw;
  uint8_t* data;
  std::size_t size;
};

std::vector<uint8_t> SampleTex(const char* label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  return {};
}

// The camera stand-in: matrices straight into VU1 memory (they stay there
// from one list to the next).
void SetCamera(gs::Vu1& vu) {
  auto q = [&](uint32_t a, float x, float y, float z, float w) {
    vu.WriteF(a, 0, x);
    vu.WriteF(a, 1, y);
    vu.WriteF(a, 2, z);
    vu.WriteF(a, 3, w);
  };
  q(md::kModelView + 0, 1, 0, 0, 0);
  q(md::kModelView + 1, 0, 1, 0, 0);
  q(md::kModelView + 2, 0, 0, 1, 0);
  q(md::kModelView + 3, 0, -8, -60, 1);
  q(md::kScreenMatrix + 0, -553.18f, 0, 0, 0);
  q(md::kScreenMatrix + 1, 0, 553.18f, 0, 0);
  q(md::kScreenMatrix + 2, 2048, 2048, -15938354.0f, 1);
  q(md::kScreenMatrix + 3, 0, 0, -15938355.0f, 0);
  q(md::kCanonicalMatrix + 0, -1.73f, 0, 0, 0);
  q(md::kCanonicalMatrix + 1, 0, -2.47f, 0, 0);
  q(md::kCanonicalMatrix + 2, 0, 0, 1.0f, 1);
  q(md::kCanonicalMatrix + 3, 0, 0, 1.0f, 0);
  for (uint32_t i = 0; i < 3; ++i) q(md::kInverseScale + i, i == 0, i == 1, i == 2, 0);
}

void BM_MeshDraw(benchmark::State& state, uint32_t format) {
  DisplayList dl;
  ScratchPad spr;
  DisplayList* savedDL = lpDL;
  ScratchPad* savedSPR = GetSPR();
  lpDL = &dl;
  SetSPR(&spr);
  gs::TheGs().Reset();
  gs::TheDma().Reset();
  UProgramPacket::InvalidateLastLoaded();
  GraphSetting::DBuff& db = *GraphSetting::GetDB();
  gs::SetDefaultDoubleBuffer(&db, reg::PSMCT32, 640, 448, 2, reg::PSMZ24, 1);
  gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
  gs::SwapDoubleBuffer(&db, 1);
  gs::TheDma().SendChain(1, platform::Arena::Addr32(InitVuMap()));
  SetCamera(gs::TheDma().vu1());
  GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
  {
    ArenaCopy tex(SampleTex("TXT8")), pal(SampleTex("PLT8"));
    TextureImage* image = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(tex.data), tex.size, true, -1);
    TextureImage* palette = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(pal.data), pal.size, true, -1);
    Texture* texture = Texture::Create(image, palette);
    Material* material = Material::Create();
    material->SetTexture(texture);
    material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;

    tools::MeshModel m;
    m.fileName = "bench";
    m.format = format;
    m.runs = tools::GridStrips(64, 80.0f);
    std::size_t vertices = 0;
    for (const auto& r : m.runs) vertices += r.size();
    ArenaCopy block(tools::WriteMeshImage(m));
    auto* header = reinterpret_cast<MESHHEADER*>(block.data);
    FogMesh* mesh = (format & 0x800000) != 0
                        ? LakeBottomFogMesh::Create(header, block.size, material, format)
                        : FogMesh::Create(header, block.size, material, format);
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
      dl.Open();
      light.FillDisplayList();
      material->FillDisplayList();
      mesh->FillDisplayList(&spr);
      dl.Close();
      ok = gs::TheDma().SendChain(1, platform::Arena::Addr32(dl.GetStartPtr())).ok() && ok;
    }
    if (!ok) state.SkipWithError("the list did not run");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(vertices));

    FogMesh::Destroy(mesh);
    Material::Destroy(material);
    Texture::Destroy(texture);
    TextureImage::Destroy(palette);
    TextureImage::Destroy(image);
  }
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
  lpDL = savedDL;
  SetSPR(savedSPR);
}

// A 64 x 64 strip grid (8320 vertices) seen from above at 60 units.
BENCHMARK_CAPTURE(BM_MeshDraw, fog_lit_textured_clip_0x8, 0x8u);
BENCHMARK_CAPTURE(BM_MeshDraw, lakebed_two_passes_0x80000E, 0x80000Eu);

}  // namespace
