#pragma once
// Helpers of the mesh, material and texture tests: a block copied into the
// engine arena (DMA chains may only reference the arena), 16-byte aligned
// as a loaded chunk holds it, and the fixture state the renderer needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "displaylist.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "heap.h"
#include "lib/gfxsamples.h"
#include "mesh.h"
#include "meshframe.h"
#include "texture.h"
#include "textureimage.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "uprogrampacket.h"

namespace meshtest {

class ArenaBlock {
 public:
  explicit ArenaBlock(const std::vector<uint8_t>& bytes) : m_size(bytes.size()) {
    m_raw = static_cast<std::byte*>(HeapObject::operator new[](bytes.size() + 32));
    auto at = (reinterpret_cast<std::uintptr_t>(m_raw) + 15) & ~std::uintptr_t{15};
    m_data = reinterpret_cast<uint8_t*>(at);
    std::memcpy(m_data, bytes.data(), bytes.size());
  }
  ~ArenaBlock() { HeapObject::operator delete[](m_raw); }
  ArenaBlock(const ArenaBlock&) = delete;
  ArenaBlock& operator=(const ArenaBlock&) = delete;

  uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  TEXTUREIMAGEHEADER* tex() const { return reinterpret_cast<TEXTUREIMAGEHEADER*>(m_data); }
  MESHHEADER* mesh() const { return reinterpret_cast<MESHHEADER*>(m_data); }
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_data, m_data + m_size); }

 private:
  std::byte* m_raw;
  uint8_t* m_data;
  std::size_t m_size;
};

// The per-stage state of the renderer: video-memory heap, texture cache,
// the shared lists.
inline void StageStart(unsigned int gsHeapStart = 0x69000) {
  GSHeap::Init(gsHeapStart);
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
}

inline void StageEnd() {
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
}

// The picture of the 3D scene tests: 640 x 448 32-bit double buffers over a
// 24-bit depth buffer, cleared to (20, 30, 50), read circuits' blending off,
// the stage state above the buffers and VU1's memory map sent. False when the
// map's chain fails.
inline bool StartScene640x448() {
  namespace gs = platform::gs;
  namespace reg = platform::gs::reg;
  gs::ResetPath();
  gs::ResetGraph(0, 1, 2, 0);
  GraphSetting::DBuff& db = *GraphSetting::GetDB();
  gs::SetDefaultDoubleBuffer(&db, reg::PSMCT32, 640, 448, 2, reg::PSMZ24, 1);
  for (int page = 0; page < 2; ++page) {
    gs::ClearRecord& c = db.Clear(page);
    c.rgbaq = (c.rgbaq & ~uint64_t{0xFFFFFF}) | 20u | 30u << 8 | 50u << 16;
  }
  db.disp[0].pmode &= ~uint64_t{1};
  db.disp[1].pmode &= ~uint64_t{1};
  // Video memory above the two 640 x 448 buffers and the depth buffer.
  StageStart(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
  UProgramPacket::InvalidateLastLoaded();
  return gs::TheDma().SendChain(1, platform::Arena::Addr32(InitVuMap())).ok();
}

// The generator's sample texture or palette block of that label.
inline std::vector<uint8_t> SampleTexture(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// Runs a closed display list of the scene picture into the back buffer,
// flips, and returns what the display shows.
inline platform::gs::Picture ShowList(const DisplayList& dl) {
  namespace gs = platform::gs;
  EXPECT_FALSE(dl.IsOverflowed());
  GraphSetting::DBuff& db = *GraphSetting::GetDB();
  gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
  gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
  gs::SwapDoubleBuffer(&db, 1);
  const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(dl.GetStartPtr()));
  EXPECT_TRUE(r.ok()) << r.message;
  gs::PutDisplayEnv(db.disp[0]);
  return gs::TheGs().Display();
}

// The picture's walks for one camera, then each entered frame draws itself
// for it, as the drawing step does.
inline void DrawMeshFrames(Camera* cam) {
  MeshFrame::CameraArray cameras;
  cameras.push_back(cam);
  cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cameras);
  for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
    MeshFrame* f = cam->m_mfVector[k];
    f->m_lpViewingCamera = cam;
    f->FillDisplayList();
  }
}

// Closes the 3D scene picture's list, runs it as the frame hand-over does
// and returns the picture shown.
inline platform::gs::Picture ShowScene(DisplayList& dl) {
  dl.Close();
  return ShowList(dl);
}

}  // namespace meshtest
