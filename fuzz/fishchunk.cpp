// Arbitrary bytes as the fish chunk file, read the way the in-game scenes
// share it (the union resource area, kind UCK_COMMON): a fish creator over
// all seven species, one body per species set up with SetFish and a size,
// then 6 frames of free swimming. Missing or bad blocks must be refused
// (a model set not drawn, a motion not changed), never read outside their
// block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lib/fuzzstderr.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/cameraex.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/scratchpad.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/templatelib/vector.h"
#include "system/textureimage.h"
#include "system/unionresource.h"
#include "system/viewport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  if (size > UnionResource::kResourceSize) return 0;
  UnionResource::Instance()->Reset();
  UnionChunkLoad::Instance()->Reset();
  uint8_t* area = UnionResource::Instance()->ReserveResource(static_cast<int>(size));
  if (area == nullptr) return 0;
  if (size != 0) std::memcpy(area, data, size);
  UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON,
                                               static_cast<int>(fishdata::kFishChunkLabelNum),
                                               fishdata::ChunkLabels());
  Motion::ClearFrameDataCache();
  static DisplayList list;
  static ScratchPad spr;
  lpDL = &list;
  SetSPR(&spr);
  // The screen is set up once a process; InitGame keeps a mode it finds.
  static const bool s_screen = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    return true;
  }();
  (void)s_screen;
  InitGame(false, SM_640x448_RGB32_Z24);
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  CameraEx* cam = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  FishCreator* creator = FishCreator::Create(nullptr, static_cast<CREATE_FISH_FLAG>(0x7F),
                                             static_cast<CREATE_FISH_FLAG>(0), static_cast<CREATE_FISH_FLAG>(0));
  for (unsigned int k = 0; k < 7; ++k) {
    FishOperatorProc* f =
        FishOperatorProc::CreateFishOperatorProc(nullptr, cam, static_cast<FISH_KIND>(k), nullptr);
    f->SetWaterSurfaceY(0.0f);
    f->DevelopFish(POINT3D(static_cast<float>(k) * 6.0f - 18.0f, -20.0f, -40.0f), static_cast<FISH_KIND>(k),
                   FishOperatorProc::FISHSIZE(300.0f + 50.0f * static_cast<float>(k), 1500.0f, 0.0f, 0.0f), 0);
    f->SetFishNormalTraceBasePointRange(POINT3D(0, -20, -40), 30.0f, 10.0f);
    f->ActiveFish();
  }
  // A few frames reach every motion and skin step; more only repeat them.
  for (int i = 0; i < 6; ++i) Process::TranslateMessage();
  FishCreator::Destroy(creator);
  ExitGame();
  ViewPort::Destroy(view);
  Motion::ClearFrameDataCache();
  orvane::ReleaseVectorBlocks();
  Heap::Clear();
  return 0;
}
