#pragma once
// Running the whole engine inside a test: every platform stand-in and engine
// singleton back to power-on, a disc of the sample files (or a variant) in
// the drive, and short stand-in scenes. Whole runs go inside EXPECT_EXIT,
// so each runs in a child process and leaves nothing behind.
#include <memory>
#include <string>
#include <vector>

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
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/sysmovie/mpegmovietemplateproc.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/unionresource.h"
#include "system_davi/systemwork.h"
#include "system/cdvd.h"
#include "system/core.h"
#include "system/filebindermanager.h"
#include "system/heap.h"
#include "system/interrupt.h"
#include "system/stagemanager.h"

namespace testing_support {

// The sample disc's files with `path` left out (when given).
inline std::vector<tools::DiscFile> SampleFilesWithout(const std::string& path) {
  std::vector<tools::DiscFile> files;
  for (tools::DiscFile& f : tools::SampleDiscFiles()) {
    if (f.path != path) files.push_back(std::move(f));
  }
  return files;
}

inline std::unique_ptr<platform::DiscImage> MemoryDisc(const std::vector<tools::DiscFile>& files) {
  auto img = std::make_unique<platform::MemoryDiscImage>();
  uint32_t lsn = 24;
  for (const tools::DiscFile& f : files) {
    img->AddFile(f.path, lsn, f.data);
    lsn += static_cast<uint32_t>((f.data.size() + 2047) / 2048);
  }
  return img;
}

// Power-on for everything a run touches, then the disc in the drive.
inline void PowerOn(const std::vector<tools::DiscFile>& files, int pictures) {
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
  StageManager::Instance()->Reset();
  Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
  StandInSceneProc::SetPictures(pictures);
  Tour::Select(TOUR_DEFAULT);
  MpegMovieTemplateProc::ClearRequests();
  UnionResource::Instance()->Reset();
  UnionChunkLoad::Instance()->Reset();
  g_nMainThreadID = -255;
  nSemaID = -255;
  nControllerTh = -255;
  s_VblankCounter = 2;
  s_bFlipEnable = false;
  nFlipPage = 0;
  platform::Disc::Instance().Insert(MemoryDisc(files));
}

}  // namespace testing_support
