#pragma once
// Power-on for a benchmark that runs the whole engine: every platform part
// a run touches reset, the engine heap emptied (and its peak forgotten),
// the overlays, shared data and stage manager cleared, the stage number at
// `first`, and the sample disc (in memory) in the drive. The caller picks
// the tour and the scenes' lengths.
#include <memory>

#include "lib/sampledisc.h"
#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/vu1.h"
#include "platform/iop.h"
#include "platform/kernel.h"
#include "platform/pads/pads.h"
#include "platform/sound/sounddriver.h"
#include "sound/src/sdinterface.h"
#include "stage/overlayregistry.h"
#include "stage/stage/stage.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/cdvd.h"
#include "system/core.h"
#include "system/filebindermanager.h"
#include "system/heap.h"
#include "system/interrupt.h"
#include "system/stagemanager.h"
#include "system/unionresource.h"
#include "system_davi/systemwork.h"

namespace benchsupport {

inline void PowerOnWithSampleDisc(STAGE_NO first) {
  platform::Kernel::Reset();
  platform::Clock::Reset();
  platform::Disc::Instance().Reset();
  platform::SoundDriver::Instance().Reset();
  platform::Pads::Instance().Reset();
  platform::Iop::Reset();
  SdInterfaceExit();
  Cdvd::ResetCDVDSemaphore();
  FileBinderManager::Instance()->Finalize();
  Heap::Clear();
  Heap::ResetHighWater();
  OverlayRegistry::Clear();
  SystemWork::PowerOn();
  // A micro program the last run reported missing is reported again.
  platform::gs::ForgetMissingProgramReports();
  UnionResource::Instance()->Reset();
  UnionChunkLoad::Instance()->Reset();
  StageManager::Instance()->Reset();
  Stage::SetStageNo(first);
  g_nMainThreadID = -255;
  nSemaID = -255;
  nControllerTh = -255;
  s_VblankCounter = 2;
  s_bFlipEnable = false;
  nFlipPage = 0;
  auto img = std::make_unique<platform::MemoryDiscImage>();
  uint32_t lsn = 24;
  for (const tools::DiscFile& f : tools::SampleDiscFiles()) {
    img->AddFile(f.path, lsn, f.data);
    lsn += static_cast<uint32_t>((f.data.size() + 2047) / 2048);
  }
  platform::Disc::Instance().Insert(std::move(img));
}

}  // namespace benchsupport
