#pragma once
// The renderer's stage state for the benchmarks that draw 3D scenes through
// the whole front end: 640 x 448 double buffers over a 24-bit depth buffer,
// the video-memory heap and texture cache, a textured material, two cameras
// on one viewport with a light from above, and the lists.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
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
#include "system/camera.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"
#include "system/viewport.h"

namespace benchscene {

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

inline std::vector<uint8_t> SampleTexture(const char* label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  return {};
}

// One quadword of VU1 data memory, as four floats.
inline void WriteVuVector(gs::Vu1& vu, uint32_t a, float x, float y, float z, float w) {
  vu.WriteF(a, 0, x);
  vu.WriteF(a, 1, y);
  vu.WriteF(a, 2, z);
  vu.WriteF(a, 3, w);
}

// The camera stand-in of the benchmarks that drive the mesh programs
// without an engine camera: the model-view, screen, canonical and inverse
// scale matrices written straight into VU1 memory (they stay there from
// one list to the next), the eye `height` above the model's origin and 60
// units back, looking along -z.
inline void WriteVuCamera(gs::Vu1& vu, float height) {
  namespace md = platform::gs::meshdata;
  auto q = [&vu](uint32_t a, float x, float y, float z, float w) { WriteVuVector(vu, a, x, y, z, w); };
  q(md::kModelView + 0, 1, 0, 0, 0);
  q(md::kModelView + 1, 0, 1, 0, 0);
  q(md::kModelView + 2, 0, 0, 1, 0);
  q(md::kModelView + 3, 0, -height, -60, 1);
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

}  // namespace benchscene
