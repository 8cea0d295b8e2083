// Random sequences over the water surface, the dust box, the drop pool and
// a lake's water effects (landings, moves, strikes, bubbles at any place):
// grid sizes, windows, skips, waves and heights of any float (NaN, huge),
// fog lines, ratios and densities; every packet written between guard
// words and drawn through the real front end with the water programs. No
// crash, hang or write past the page, and nothing but finite numbers in
// the texture coordinates and Q that reach the GS.
//
// Input: bytes 0-4 the grid (width, height 1..48, blank 0..3, format, a
// camera height), then at most 24 records (one input stays small) of 9
// bytes: an operation and two 32-bit arguments. Operations 240 and up drive the lake's effects over a surface
// of their own (8 by 8, made on the first such record: its update follows
// every effect, so a small one keeps the input cheap). The effects are made
// without the lure's nine pools: no operation hands them to a lure, and
// they were most of the instances an input made and tore down.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/fuzzstderr.h"
#include "lib/meshrun.h"
#include "lib/meshwriter.h"
#include "platform/gs/dmastatus.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/watermesh.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectsplashproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/random.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

namespace gs = platform::gs;

// Traps on a texture coordinate or Q that is not finite.
class CheckingPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t reg, uint64_t value) override {
    if (reg == gs::ST || reg == gs::RGBAQ) {
      const uint32_t words[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
      for (int i = reg == gs::ST ? 0 : 1; i < 2; ++i) {
        float f;
        std::memcpy(&f, &words[i], 4);
        if (!std::isfinite(f)) __builtin_trap();
      }
    }
  }
  void WriteImageData(const uint64_t*, std::size_t) override {}
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
};

void Quiet(const char*) {}

constexpr unsigned int kRandSeed = 0x2545F491u;
constexpr int kMaxCells = 48;  // a side of the grid

float F(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

struct World {
  World() {
    // Some fifty warnings an input with a lake's effects (every effect
    // model whose shared entries this target does not load).
    tools::BufferStderrWhenDiscarded();
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    GSHeap::Init(0x69000);
    Texture::Init();
    MultiTexture::Init();
    TextureImage::Init();
    Mesh::Init();
    Process::Init();
    Camera::Init();
    MeshFrame::Reserve(4096);
    camera = Camera::CreateHandle(POINT3D(0, 20, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
    gs::SetFrontEndLogSink(Quiet);
    const std::size_t words = WaterMesh::CalculateDisplayListSize(kMaxCells + 1, kMaxCells + 1, true);
    page.reserve(words + 8);
    block.reserve(tools::kMeshHeaderSize + words * 4);
  }
  Camera* camera;
  CheckingPort port;
  tools::MeshRun run{port};
  std::vector<unsigned int> page;
  std::vector<uint8_t> block;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static World* world = new World();
  if (size < 5) return 0;
  // Every input draws from the same random sequence (the dust box's and the
  // bubbles' places), not from where the inputs before it left it.
  SetRandState(kRandSeed);
  const int width = 1 + data[0] % kMaxCells, height = 1 + data[1] % kMaxCells, blank = data[2] % 4;
  const unsigned int formats[3] = {0x400000, 0x88000, 0x480000};
  const unsigned int format = formats[data[3] % 3];
  world->camera->t.y = static_cast<float>(data[4]) - 64.0f;
  WaterMesh* m = WaterMesh::Create(nullptr, world->camera, width, height, blank, 0.0f, format);
  if (m == nullptr) __builtin_trap();
  EffectDustProc* dust = EffectDustProc::CreateEffectDustProc(nullptr, world->camera, 8, POINT3D(0, 0, 0, 1),
                                                              POINT3D(4, 4, 4, 1), nullptr, nullptr);
  EffectSplashProc* drops =
      EffectSplashProc::CreateEffectSplashProc(nullptr, world->camera, 4, nullptr, nullptr, nullptr, nullptr);
  drops->Enable(true);
  Water2* lake = nullptr;
  LakeWaterEffects* effects = nullptr;
  // The page and the mesh block are kept between inputs (a fresh block of
  // this size an input is mapped and faulted in anew under the sanitizers),
  // each reserved once for the largest grid: an input that grew one would
  // allocate more than it frees, and libFuzzer then runs it again with a
  // leak scan of the whole process. The page starts zeroed each time, as a
  // fresh one would.
  std::vector<unsigned int>& page = world->page;
  // Zeroed as one block (assign's element loop, traced for libFuzzer in
  // this file, was a fiftieth of the target's time), and only as far as a
  // draw of the input before wrote: a resize fills what it adds with zeros,
  // so the rest is zero already.
  static std::size_t dirty = 0;
  page.resize(std::size_t{m->m_wDLSize} + 8);
  std::memset(page.data(), 0, std::min(dirty, page.size()) * sizeof(unsigned int));
  dirty = 0;
  constexpr unsigned int kGuard = 0xA5A5A5A5u;
  for (std::size_t at = 5; at + 9 <= size && at < 5 + 9 * 24; at += 9) {
    const uint8_t op = data[at];
    uint32_t a, b;
    std::memcpy(&a, data + at + 1, 4);
    std::memcpy(&b, data + at + 5, 4);
    const int ia = static_cast<int>(a), ib = static_cast<int>(b);
    if (op >= 240) {
      if (effects == nullptr) {
        lake = Water2::Create(world->camera, nullptr, 8, 8, 1, 0.03f, 0x400000);
        effects = LakeWaterEffects::Create(nullptr, world->camera, lake, 0.0f, 1.0f, /*lureSlots=*/false);
        if (lake == nullptr || effects == nullptr) __builtin_trap();
      }
      const POINT3D p(F(a), F(b) * 1e-3f, F(a ^ b), 1), q(F(b), F(a) * 1e-3f, F(b ^ 0x80000000u), 1);
      switch (op % 4) {
        case 0: effects->Touchdown(p, F(b)); break;
        case 1: effects->LureMoved(p, q); break;
        case 2: effects->FishStrike(p); break;
        default: effects->Bubbles(p, ib); break;
      }
      lake->Update();
      continue;
    }
    switch (op % 16) {
      case 0: m->SetPointWave(ia % 64, ib % 64, static_cast<int>(a >> 8)); break;
      case 1: m->AddPointWave(ia % 64, ib % 64, F(b)); break;
      case 2: m->SetPointWave(F(a), F(b), F(a ^ b)); break;
      case 3: m->Update(); break;
      case 4: m->m_nPolygoniseStartX = ia; m->m_nPolygoniseEndZ = ib; break;
      case 5: m->m_nPolygoniseEndX = ia; m->m_nPolygoniseStartZ = ib; break;
      case 6: m->m_nSkipWidth = ia; m->m_nSkipHeight = ib; break;
      case 7: m->m_nNormalEndX = ia; m->m_nNormalEndZ = ib; break;
      case 8: m->SetFog((a & 1) != 0, F(a), F(b), F(a >> 3), F(b >> 3)); break;
      case 9: m->SetWaveCycle(F(a)); m->m_fDensity = F(b); break;
      case 10: m->m_fYRatio = F(a); (void)m->GetModelHeight(F(a), F(b)); break;
      case 11: m->SetModelSize(F(a), F(b)); m->SetTransparentLutofs(b); break;
      case 12: {
        dust->SetCorePos(POINT3D(F(a), F(b), F(a ^ b), 1));
        dust->SetDispArea(POINT3D(F(b), F(a), 1.0f, 1));
        break;
      }
      case 13: {
        POINT3D v(F(a), F(b), 0, 1), p(F(b), 0, F(a), 1);
        drops->SetSplash(F(a ^ 0x3F800000u), F(b), v, p, F(a), ia, ib, ia >> 8, ib >> 8, F(b), ib, ia, 0, 255);
        break;
      }
      case 14: Process::TranslateMessage(); break;
      default: {
        dirty = page.size();
        for (unsigned int i = 0; i < 8; ++i) page[m->m_wDLSize + i] = kGuard;
        const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
        for (unsigned int i = 0; i < 8; ++i) {
          if (page[m->m_wDLSize + i] != kGuard) __builtin_trap();
        }
        if (words > m->m_wDLSize) __builtin_trap();
        std::vector<uint8_t>& block = world->block;
        // Every byte is written just below (the header, then the words).
        block.resize(tools::kMeshHeaderSize + std::size_t{words} * 4);
        static const std::vector<uint8_t> h = [] {
          tools::MeshModel header;
          header.fileName = "water";
          header.format = 2;
          header.runs.push_back(std::vector<tools::MeshVertex>(3));
          return tools::WriteMeshImage(header);
        }();
        std::memcpy(block.data(), h.data(), tools::kMeshHeaderSize);
        std::memcpy(block.data() + tools::kMeshHeaderSize, page.data(), std::size_t{words} * 4);
        world->run.Draw(format == 0x480000 ? 0x400000 : format, block);
        break;
      }
    }
  }
  // Destroyed outside a walk, so deleted here: the walk forgets the dead
  // list of the walk before.
  dust->DestroyProcess();
  drops->DestroyProcess();
  delete dust;
  delete drops;
  if (effects != nullptr) {
    effects->DestroyProcess();
    delete effects;
  }
  Water2::Destroy(lake);
  WaterMesh::Destroy(m);
  return 0;
}
