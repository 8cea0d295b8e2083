// The water per picture, in multiples of the 30 pictures a second the game
// needs (counter x30): the ripple update, the packet and the water program
// through the front end from 33 x 26 to 129 x 129 vertices; nine effect
// pools playing; 256 bubbles and 256 motes of dust; a lake scene's effects
// over a retrieve.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/meshrun.h"
#include "lib/meshwriter.h"
#include "lib/sampledisc.h"
#include "platform/gs/dmastatus.h"
#include "platform/gs/gs.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/classes/water2.h"
#include "stage/union/classes/watermesh.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "system/camera.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/scratchpad.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/unionresource.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;

// Call this after the timed loop, when the iteration count is final. One iteration is one picture:
// 3000 of them in 2 seconds give 3000 / 30 / 2 = 50, fifty times the needed rate.
void PerPicture(benchmark::State& state) {
  state.counters["x30"] = benchmark::Counter(static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
}

// Swallows what the front end sends, so that the water program's time holds no rasterising.
class WaterNullPort final : public gs::GsPort {
 public:
  void WriteRegister(uint8_t, uint64_t) override {}
  void WriteImageData(const uint64_t*, std::size_t) override {}
  std::size_t ReadImageData(uint64_t*, std::size_t) override { return 0; }
};

// The engine state the benchmarks below stand on. Each declares it first, so that it is destroyed
// last, after the locals made on it.
struct World {
  World() {
    // Textures made for the effects upload through the list and scratchpad.
    m_savedDL = lpDL;
    // The globals are about to point at members of this object, which die with it, so the earlier
    // values are kept for the destructor to put back.
    m_savedSPR = GetSPR();
    lpDL = &m_dl;
    SetSPR(&m_spr);
    m_dl.Open();
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    GSHeap::Init(0x69000);
    Texture::Init();
    MultiTexture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    Mesh::Init();
    Process::Init();
    Camera::Init();
    MeshFrame::Reserve(4096);
    camera = Camera::CreateHandle(POINT3D(50, 30, 120, 1), POINT3D(50, 0, 50, 1), POINT3D(0, 1, 0, 1), nullptr, nullptr);
  }
  // Processes go first, since the benchmarks leave their effect processes to this teardown; the
  // heap is emptied only after the other systems are closed. The global list and scratchpad are
  // put back last, so both still point at live members during every step before.
  ~World() {
    Process::ShutDown();
    Process::Clear();
    MeshFrame::Release();
    Camera::Exit();
    Mesh::Exit();
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    Heap::Clear();
    lpDL = m_savedDL;
    SetSPR(m_savedSPR);
  }
  Camera* camera;
  DisplayList m_dl;
  ScratchPad m_spr;
  DisplayList* m_savedDL = nullptr;
  ScratchPad* m_savedSPR = nullptr;
};

// A rippling surface of w x h cells with drops in it.
WaterMesh* Surface(World& w, int cells_x, int cells_z) {
  WaterMesh* m = WaterMesh::Create(nullptr, w.camera, cells_x, cells_z, 1, 0.02f, 0x400000);
  // Eight drops along the middle row, an eighth of the width apart: with 32 x 25 cells they fall
  // on columns 0, 4 and so on to 28 of row 12.
  for (int i = 0; i < 8; ++i) m->SetPointWave(cells_x * i / 8, cells_z / 2, 120);
  m->m_bFog = 1;
  // Ten steps let the drops act on the surface before any timing starts.
  for (int i = 0; i < 10; ++i) m->Update();
  return m;
}

void BM_WaterUpdate(benchmark::State& state) {
  World w;
  WaterMesh* m = Surface(w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    m->Update();
    benchmark::DoNotOptimize(m->m_lpNormal[0][1]);
  }
  PerPicture(state);
  WaterMesh::Destroy(m);
}
BENCHMARK(BM_WaterUpdate)->Args({32, 25})->Args({64, 64})->Args({128, 128});

// The surface stands still here: each iteration writes the packet of the same state over the same
// page.
void BM_WaterPacket(benchmark::State& state) {
  World w;
  WaterMesh* m = Surface(w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<unsigned int> page(m->m_wDLSize);
  for (auto _ : state) benchmark::DoNotOptimize(m->MakeDisplayList(page.data(), nullptr));
  PerPicture(state);
  WaterMesh::Destroy(m);
}
BENCHMARK(BM_WaterPacket)->Args({32, 25})->Args({64, 64})->Args({128, 128});

// Makes the packet once and times only its run through the front end and the program.
void BM_WaterProgram(benchmark::State& state) {
  World w;
  WaterMesh* m = Surface(w, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<unsigned int> page(m->m_wDLSize);
  const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
  // A throwaway model of one three-vertex run supplies the mesh header; the data behind that
  // header is then replaced by the water packet.
  tools::MeshModel header;
  header.fileName = "water";
  header.format = 2;
  header.runs.push_back(std::vector<tools::MeshVertex>(3));
  std::vector<uint8_t> block = tools::WriteMeshImage(header);
  block.resize(tools::kMeshHeaderSize + std::size_t{words} * 4);
  std::memcpy(block.data() + tools::kMeshHeaderSize, page.data(), std::size_t{words} * 4);
  WaterNullPort port;
  tools::MeshRun run(port);
  gs::Vu1& vu = run.vu();
  // The surface seen from above: x, z across the screen, w = -(distance).
  const float mv[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {-50, -50, -150, 1}};
  // Taking the rows as the images of x, y, z and 1, a vertex at height y gets the view depth -y -
  // 150, and the 1 in the third row here carries that depth into w: at y = 0, w is -150.
  const float scr[4][4] = {{4, 0, 0, 0}, {0, -4, 0, 0}, {2048, 2048, 0, 1}, {0, 0, -100000, 0}};
  for (uint32_t i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      vu.WriteF(md::kModelView + i, j, mv[i][j]);
      vu.WriteF(md::kScreenMatrix + i, j, scr[i][j]);
      vu.WriteF(md::kJoints + i, j, i == static_cast<uint32_t>(j) ? 1.0f : 0.0f);
    }
  vu.WriteF(md::kLights, 0, 64);
  vu.WriteF(md::kLights + 6, 0, 1);
  vu.WriteF(md::kLights + 1, 0, 100);
  run.Load(block);
  // Drawn in the format Surface creates the mesh with, not the 2 given to the borrowed header.
  for (auto _ : state) benchmark::DoNotOptimize(run.Draw(0x400000).ok());
  // Counts vertices, one more than the cells each way: 33 * 26 = 858 for the smallest size.
  state.SetItemsProcessed(state.iterations() * (state.range(0) + 1) * (state.range(1) + 1));
  PerPicture(state);
  WaterMesh::Destroy(m);
}
BENCHMARK(BM_WaterProgram)->Args({32, 25})->Args({64, 64})->Args({128, 128});

// The sample disc's shared common chunk as the shared-data stage loads it,
// for as long as the object lives.
struct SharedCommon {
  SharedCommon() {
    const tools::Bytes file = tools::SharedChunkFile(0);
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    uint8_t* block = UnionResource::Instance()->ReserveResource(static_cast<int>(file.size()));
    std::memcpy(block, file.data(), file.size());
    // All names are stored before any c_str() is taken. Filling both vectors in one loop could
    // move the strings when names grows and leave earlier labels with dangling pointers.
    for (int i = 0; i < tools::kSharedChunks[0].numLabels; ++i) names.push_back(tools::SharedLabel(0, i));
    for (const std::string& n : names) labels.push_back({n.c_str(), CT_TEX});
    UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, static_cast<int>(labels.size()),
                                                 labels.data());
  }
  ~SharedCommon() {
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
  }
  // Kept as members because the labels point into the names and the loader is given the address of
  // the labels.
  std::vector<std::string> names;
  std::vector<CHUNKLABEL> labels;
};

// Every picture asks each of the nine pools for one more effect, then a single walk of the process
// tree steps them all, so this is the cost of constant replay, not of idle pools.
void BM_NinePoolsPlaying(benchmark::State& state) {
  World w;
  SharedCommon common;
  std::vector<EffectManagerProc*> pools;
  const EffectManagerProc::EFFECT_KIND kinds[9] = {
      EffectManagerProc::EF_RIPPLE_SMALL, EffectManagerProc::EF_RIPPLE_LARGE, EffectManagerProc::EF_RIPPLE_LARGE_DOUBLE,
      EffectManagerProc::EF_RIPPLE_LURE1, EffectManagerProc::EF_RIPPLE_LINE1, EffectManagerProc::EF_SPLASH_LURE,
      EffectManagerProc::EF_SPLASH_FISHRISE, EffectManagerProc::EF_SMOKE, EffectManagerProc::EF_SPLASH_LURE1};
  for (auto k : kinds) pools.push_back(EffectManagerProc::CreateEffectManagerProc(nullptr, w.camera, k, 4, nullptr));
  for (auto _ : state) {
    for (EffectManagerProc* p : pools) {
      p->PlayEffect(1.0f, POINT3D(50, 0, 50, 1), FANGLE(0, 0, 0), POINT3D(1, 1, 1, 1), COLOR(128, 128, 128, 128));
    }
    Process::TranslateMessage();
  }
  PerPicture(state);
}
BENCHMARK(BM_NinePoolsPlaying);

// A lake scene's water effects over a retrieve: the lure reeled along the
// surface every picture (waves, trail rings), a landing and a strike once
// a second, the surface stepped, the tree walked.
void BM_LakeEffectsRetrieve(benchmark::State& state) {
  World w;
  SharedCommon common;
  Water2* water = Water2::Create(w.camera, nullptr, 48, 48, 2, 0.03f, WaterMesh::kFormatWater);
  water->SetModelSize(48.0f, 48.0f);
  LakeWaterEffects* e = LakeWaterEffects::Create(nullptr, w.camera, water, 0.0f, 1.0f);
  POINT3D lure(24, 0, 4, 1);
  int picture = 0;
  for (auto _ : state) {
    // The lure starts at z = 4 and gains 1.2 a picture, so 30 pictures bring it to 40, still short
    // of the model size of 48, before it is put back. Picture 0 passes the test too, so the first
    // iteration already has a landing and a strike.
    if (picture % 30 == 0) {
      lure.z = 4.0f;
      e->Touchdown(lure, 1.0f);
      e->FishStrike(POINT3D(30, 0, 30, 1));
    }
    const POINT3D next(lure.x, 0.0f, lure.z + 1.2f, 1);
    e->LureMoved(lure, next);
    lure = next;
    // Stepped after the lure's move, so that the move comes before this picture's step of the
    // surface.
    water->Update();
    Process::TranslateMessage();
    ++picture;
  }
  PerPicture(state);
  Water2::Destroy(water);
}
BENCHMARK(BM_LakeEffectsRetrieve);

void BM_BubblesAndDust(benchmark::State& state) {
  World w;
  EffectBubbleProc* b = EffectBubbleProc::CreateEffectBubbleProc(nullptr, w.camera, 256, 1e9f, nullptr, nullptr);
  b->SetBobbleeffect(256, POINT3D(0, 0, 0, 1), POINT3D(10, 2, 10, 1), 0.05f, 0.05f, 0, 1024, 0, 64, 0.3f, 0.2f);
  EffectDustProc* d = EffectDustProc::CreateEffectDustProc(nullptr, w.camera, 256, POINT3D(0, 0, 0, 1),
                                                           POINT3D(40, 20, 40, 1), nullptr, nullptr);
  float x = 0.0f;
  for (auto _ : state) {
    // The centre moves on every picture, so the dust is not measured around a fixed point.
    x += 0.3f;
    d->SetCorePos(POINT3D(x, 0, 0, 1));
    Process::TranslateMessage();
  }
  state.SetItemsProcessed(state.iterations() * 512);
  PerPicture(state);
}
BENCHMARK(BM_BubblesAndDust);

}  // namespace
