// Mesh frames with meshes: skinned figures played by their motions and
// drawn through the whole front end (motion step, walks, matrix packets,
// material, vertex-weight program, rasteriser), as vertices per second;
// and the walks and display-list fill of a 1,000-frame tree of cubes
// through two cameras (the engine's side of a picture, the list not run).
#include <benchmark/benchmark.h>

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

extern DisplayList* lpDL;

namespace {

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

// A block in the engine arena, 16-byte aligned as a loaded chunk holds it.
class Block {
 public:
  explicit Block(const std::vector<uint8_t>& bytes) : m_size(bytes.size()) {
    m_raw = static_cast<std::byte*>(HeapObject::operator new[](bytes.size() + 32));
    m_data = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(m_raw) + 15) & ~std::uintptr_t{15});
    std::memcpy(m_data, bytes.data(), bytes.size());
  }
  ~Block() { HeapObject::operator delete[](m_raw); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }

 private:
  std::byte* m_raw;
  uint8_t* m_data;
  std::size_t m_size;
};

std::vector<uint8_t> SampleTexture(const char* label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  return {};
}

// The renderer's stage state, a textured material, two cameras on one
// viewport, and the lists; torn down in reverse.
class Stage {
 public:
  Stage() {
    m_savedDL = lpDL;
    lpDL = &m_dl;
    SetSPR(&m_spr);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    gs::TheGs().Reset();
    gs::TheDma().Reset();
    UProgramPacket::InvalidateLastLoaded();
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetDefaultDoubleBuffer(&db, reg::PSMCT32, 640, 448, 2, reg::PSMZ24, 1);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    gs::TheDma().SendChain(1, platform::Arena::Addr32(InitVuMap()));
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
    Texture::Init();
    MultiTexture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    Mesh::Init();
    Camera::Init();
    Motion::ClearFrameDataCache();
    MeshFrame::Reserve(4096);
    m_tex = std::make_unique<Block>(SampleTexture("TXT8"));
    m_pal = std::make_unique<Block>(SampleTexture("PLT8"));
    m_image = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(m_tex->data()), m_tex->size(), true, -1);
    m_palette = TextureImage::Create(reinterpret_cast<TEXTUREIMAGEHEADER*>(m_pal->data()), m_pal->size(), true, -1);
    m_texture = Texture::Create(m_image, m_palette);
    m_material = Material::Create();
    m_material->SetTexture(m_texture);
    m_material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_cameras.push_back(Camera::CreateHandle(POINT3D(0, 25, 60, 1), POINT3D(0, 5, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr));
    m_cameras.push_back(Camera::CreateHandle(POINT3D(45, 12, -20, 1), POINT3D(0, 8, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr));
    for (uint32_t c = 0; c < m_cameras.m_nNumElement; ++c) {
      Light& l = m_cameras[c]->m_light;
      l.m_ambColor = COLOR(48, 48, 48, 0);
      l.m_diffuse[0].m_color = COLOR(160, 150, 140, 0);
      l.m_diffuse[0].m_lookAt = POINT3D(-0.5f, 1.0f, 0.4f);  // toward the source
    }
  }
  ~Stage() {
    MeshFrame::Release();
    for (Mesh* m : m_meshes) Mesh::Destroy(m);
    Material::Destroy(m_material);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_palette);
    TextureImage::Destroy(m_image);
    m_blocks.clear();
    m_tex.reset();
    m_pal.reset();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    Mesh::Exit();
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    Motion::ClearFrameDataCache();
    SetSPR(nullptr);
    lpDL = m_savedDL;
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }

  Mesh* MakeMesh(const tools::MeshModel& model) {
    m_blocks.push_back(std::make_unique<Block>(tools::WriteMeshImage(model)));
    Block& b = *m_blocks.back();
    m_meshes.push_back(Mesh::Create(reinterpret_cast<MESHHEADER*>(b.data()), b.size(), m_material, model.format));
    return m_meshes.back();
  }

  // The picture's walks over every camera, then each camera's part of the
  // list: its blocks and every entered frame's fill, as the drawing step
  // does.
  void Fill(const MeshFrame::CameraArray& cameras) {
    MeshFrame::CameraArray all;
    for (uint32_t c = 0; c < cameras.m_nNumElement; ++c) {
      cameras[c]->Update();
      cameras[c]->m_mfVector.m_nNumElement = 0;
      all.push_back(cameras[c]);
    }
    MeshFrame::EntryAllOnCamera(&all);
    for (uint32_t c = 0; c < cameras.m_nNumElement; ++c) {
      Camera* cam = cameras[c];
      ViewPort* v = cam->m_lpViewPort;
      v->FillScissorDL();
      v->FillScreenMatrix(nullptr);
      cam->FillCameraMatrix();
      cam->m_light.FillDisplayList();
      v->FillCanonicalMatrix(nullptr);
      v->FillViewPortMatrix();
      for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
        MeshFrame* f = cam->m_mfVector[k];
        f->m_lpViewingCamera = cam;
        f->FillDisplayList();
      }
    }
  }

  DisplayList m_dl;
  ScratchPad m_spr;
  DisplayList* m_savedDL;
  std::unique_ptr<Block> m_tex, m_pal;
  std::vector<std::unique_ptr<Block>> m_blocks;
  std::vector<Mesh*> m_meshes;
  TextureImage* m_image;
  TextureImage* m_palette;
  Texture* m_texture;
  Material* m_material;
  ViewPort* m_view;
  MeshFrame::CameraArray m_cameras;
};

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
