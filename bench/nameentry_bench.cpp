// The name entry: building it whole (its keyboard of 84 keys with their
// highlights, eight rows of 79 glyphs, the panels and their scene players)
// from its loaded chunk, and one picture of it (the list of its camera and
// the rasteriser), against the 30 pictures a second the game needs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/ui2dpictures.h"
#include "platform/disc/disc.h"
#include "platform/kernel.h"
#include "render2d_bench.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/process/nameentryproc.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/hostfile.h"
#include "system/process.h"

namespace {

// The name-entry chunk on an in-memory disc, loaded; the renderer state of
// a stage; a process root.
class NameEntryBench {
 public:
  NameEntryBench() {
    Process::Init();

    platform::Kernel::Reset();
    Cdvd::ResetCDVDSemaphore();
    platform::Disc& disc = platform::Disc::Instance();
    disc.Reset();
    FileBinderManager::Instance()->Finalize();
    FileBinder::InitResource();
    CdvdFile::InitResource();
    HostFile::InitResource();
    auto img = std::make_unique<platform::MemoryDiscImage>();
    std::string error;
    ok = img->AddFile("\\PIKRA\\DAVI.FBD", 24,
                      tools::WriteBinder({{"NAMEENTJ.CHK", tools::NameEntryChunk()}}), &error);
    disc.Insert(std::move(img));
    Cdvd::Init();
    disc.SetLatency(0, 0);
    char message[256];
    ok = ok && FileBinderManager::Instance()->Initialize(message, sizeof message);
    m_cl = new ChunkLoad();
    m_cl->SetChunkLoadInfo("NAMEENTJ.CHK", 29, g_aNAMEENTChunkLabel);
    for (int i = 0; ok && i < 100000 && !m_cl->LoadChunkData(); ++i) CdvdFile::Drive();
    ok = ok && m_cl->GetStep() == CL_STEP_END;
  }
  ~NameEntryBench() {
    Process::ShutDown();
    Process::Clear();
    ChunkLoad::Destroy(m_cl);
    CdvdFile::CloseAll();
    FileBinderManager::Instance()->Finalize();
    platform::Disc::Instance().Reset();
  }
  NameEntryBench(const NameEntryBench&) = delete;
  NameEntryBench& operator=(const NameEntryBench&) = delete;

  NameEntryProc* Build() {
    NameEntryProc* ne = NameEntryProc::Create(Process::GetRootProcess(), nullptr, m_cl, true);
    Process::SendMessage(ne);
    return ne;
  }
  // The sprite part of one picture for the camera, and its execution.
  void Picture(Camera* cam) {
    m_stage.BuildSprites(cam);
    m_stage.Execute();
  }
  bool ok = false;

 private:
  benchsupport::Render2D m_stage;  // first: torn down after the processes and the chunk
  ChunkLoad* m_cl = nullptr;
};

void BM_NameEntryBuild(benchmark::State& state) {
  NameEntryBench bench;
  if (!bench.ok) {
    state.SkipWithError("the name-entry chunk did not load");
    return;
  }
  for (auto _ : state) {
    NameEntryProc* ne = bench.Build();
    benchmark::DoNotOptimize(ne);
    delete ne;  // with its keyboard, fader and scene players
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NameEntryBuild)->Unit(benchmark::kMillisecond);

void BM_NameEntryPicture(benchmark::State& state) {
  NameEntryBench bench;
  if (!bench.ok) {
    state.SkipWithError("the name-entry chunk did not load");
    return;
  }
  NameEntryProc* ne = bench.Build();
  for (int i = 0; i < 200 && ne->GetStep() != NAMEENTM_IDLE; ++i) Process::TranslateMessage();
  for (auto _ : state) {
    Process::TranslateMessage();
    bench.Picture(ne->GetCamera());
  }
  if (!benchsupport::Render2D::ExecutedWhole()) state.SkipWithError("the chain failed");
  state.counters["pictures_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["needed_per_s"] = 30;
}
BENCHMARK(BM_NameEntryPicture)->Unit(benchmark::kMillisecond);

}  // namespace
