// Frame steps of eight fish swimming freely over the generated fish chunk
// (read from the union resource area, as the in-game scenes share it):
// the logic alone (motions, steering, avoidance, camera-view check), and
// the logic with the drawing step that fills the display list for them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "lib/fishchunks.h"
#include "lib/fishpond.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/cameraex.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/scratchpad.h"
#include "system/templatelib/vector.h"
#include "system/unionresource.h"
#include "system/viewport.h"

namespace {

struct School {
  School() {
    const tools::Bytes chunk = tools::FishChunkFile();
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    uint8_t* area = UnionResource::Instance()->ReserveResource(static_cast<int>(chunk.size()));
    std::memcpy(area, chunk.data(), chunk.size());
    UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON,
                                                 static_cast<int>(fishdata::kFishChunkLabelNum),
                                                 fishdata::ChunkLabels());
    lpDL = &list;
    SetSPR(&spr);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    InitGame(false, SM_640x448_RGB32_Z24);
    view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    cam = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
    creator = FishCreator::Create(nullptr, static_cast<CREATE_FISH_FLAG>(0x7F), static_cast<CREATE_FISH_FLAG>(0),
                                  static_cast<CREATE_FISH_FLAG>(0));
    for (int i = 0; i < 8; ++i) {
      const auto kind = static_cast<FISH_KIND>(i % 7);
      FishOperatorProc* f = FishOperatorProc::CreateFishOperatorProc(nullptr, cam, kind, nullptr);
      f->SetWaterSurfaceY(0.0f);
      f->DevelopFish(POINT3D(static_cast<float>(i) * 6.0f - 21.0f, -15.0f, -45.0f), kind,
                     FishOperatorProc::FISHSIZE(450.0f, 1500.0f, 0.0f, 0.0f), 0);
      f->SetFishNormalTraceBasePointRange(POINT3D(0, -15, -45), 30.0f, 10.0f);
      f->ActiveFish();
      f->EnableHitOtherFish(true);
      fish[i] = f;
    }
    for (FishOperatorProc* a : fish) {
      for (FishOperatorProc* b : fish) a->SetFishOperatorProcVect(b);
    }
  }
  ~School() {
    FishCreator::Destroy(creator);
    ExitGame();
    ViewPort::Destroy(view);
    Motion::ClearFrameDataCache();
    orvane::ReleaseVectorBlocks();
    Heap::Clear();
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    lpDL = nullptr;
    SetSPR(nullptr);
  }
  DisplayList list;
  ScratchPad spr;
  ViewPort* view = nullptr;
  CameraEx* cam = nullptr;
  FishCreator* creator = nullptr;
  FishOperatorProc* fish[8] = {};
};

void BM_FishFrameLogic(benchmark::State& state) {
  School school;
  for (auto _ : state) {
    Process::TranslateMessage();
    benchmark::DoNotOptimize(school.fish[0]->t.x);
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FishFrameLogic);

void BM_FishFrameDrawn(benchmark::State& state) {
  School school;
  for (auto _ : state) {
    Process::TranslateMessage();
    lpDL->Open();
    Draw();
    lpDL->Close();
    lpDL->SendToVU();
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_FishFrameDrawn);

}  // namespace

namespace {

// The minds and bodies of eight fish while a lure is reeled past them:
// noticing, judging, the approach and the bites (no drawing).
void BM_FishMindsAndBodiesWithALure(benchmark::State& state) {
  Heap::Clear();
  {
    tools::FishPond pond(8, LK_VIBRATION_N, RK_UNWEIGHTED_RIG);
    if (!pond.ok()) {
      state.SkipWithError("the pond could not be made");
    } else {
      float z = -10.0f;
      for (auto _ : state) {
        // Back and forth in front of the row of fish.
        z = z < -40.0f ? -10.0f : z - 0.3f;
        if (!pond.lure()->m_bFishBiteLureFlag) pond.PlaceLure(POINT3D(0.0f, -14.0f, z, 1.0f));
        pond.Frame();
        benchmark::DoNotOptimize(pond.fish(0)->t.x);
      }
      state.SetItemsProcessed(state.iterations() * 8);
    }
  }
  Heap::Clear();
}
BENCHMARK(BM_FishMindsAndBodiesWithALure);

}  // namespace
