// The lake under its weather as a picture costs: the process walk (clock,
// weather blend, sky, clouds, sun with its depth reader, rain, lights) and
// the drawing step through the whole front end (sky box, clouds and haze,
// sun and flare, the lit lake, rain), then the depth read-back; and the
// read-back alone. The "x30fps" counters say how many times 30 pictures a
// second fit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "lib/weatherchunk.h"
#include "scene_bench.h"
#include "stage/union/process/getzbufproc.h"
#include "stage/union/process/weatherproc.h"
#include "surfaceroot_bench.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/fadeinterface.h"
#include "system/process.h"
#include "system_davi/gamework.h"

namespace {

namespace gs = platform::gs;
using benchscene::Block;
using benchscene::Stage;

// threads: 1 draws on the benchmark's thread (CPU time); 0 draws over as
// many threads as the machine has cores (wall time, registered below).
void BM_RainyLakeFrameWithTheWeathersChildren(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                                          : static_cast<int>(state.range(0));
  gs::TheGs().SetThreads(threads);
  Stage stage;
  benchscene::ReserveSurfaceRoot();
  GSHeap* cache = TextureImage::GetTMemGSHeap();
  InitFade(16, static_cast<unsigned char>(systemMetrics.m_nMetrics[SystemMetrics::kFramePsm]), cache->GetAddr(),
           static_cast<unsigned int>(cache->GetSize()));
  Process::Init();
  GameWork::Instance()->Reset();
  GameWork::Instance()->m_nWeather = WEATHER_RAIN;
  GameWork::Instance()->m_gametime.SetTime(16, 0, 0);
  Block chunk(tools::WeatherChunkFile());
  ChunkLoad* load = new tools::WeatherChunkInMemory(chunk.data(), static_cast<uint32_t>(chunk.size()));
  const POINT3D eye(0, 6, 60, 1), look(0, 14, 0, 1), up(0, 1, 0, 1);
  Camera* sky = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), up, stage.m_view, nullptr);
  Camera* weather = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), up, stage.m_view, nullptr);
  BankCameraOperatorProc* op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  BankCamera* main = BankCamera::CreateHandle(eye, look, up, stage.m_view, nullptr);
  op->PushCamera(main, 1);
  Camera* rain = Camera::CreateHandle(eye, look, up, stage.m_view, nullptr);
  tools::MeshModel lake;
  lake.fileName = "lake";
  lake.format = 0x8;
  lake.runs = tools::GridStrips(16, 400.0f);
  MeshFrame* lakeFrame = MeshFrame::Create(main, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  lakeFrame->m_lpMesh = stage.MakeMesh(lake);
  lakeFrame->m_bWorldCull = 0;
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, load, op, weather, sky, rain, nullptr, true);
  Process::TranslateMessage();
  w->Enable(true);
  bool ok = true;
  for (auto _ : state) {
    Process::TranslateMessage();
    stage.m_dl.Open();
    Draw();
    stage.m_dl.Close();
    ok = gs::TheDma().SendChain(1, platform::Arena::Addr32(stage.m_dl.GetStartPtr())).ok() && ok;
    ZCapture();
  }
  if (!ok) state.SkipWithError("the list did not run");
  state.counters["x30fps"] = benchmark::Counter(static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
  Process::ShutDown();
  Process::Clear();
  ChunkLoad::Destroy(load);
  ExitFade();
  benchscene::ReleaseSurfaceRoot();
  gs::TheGs().SetThreads(1);
}
BENCHMARK(BM_RainyLakeFrameWithTheWeathersChildren)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainyLakeFrameWithTheWeathersChildren)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The read-back alone: the store image of one 16 x 16 depth block.
void BM_DepthBlockReadBack(benchmark::State& state) {
  Stage stage;
  GetZbufProc::m_ZBufReadFlag = 1;
  GetZbufProc::m_nGSAddress = static_cast<int>(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24) / 64);
  for (auto _ : state) ZCapture();
  GetZbufProc::m_ZBufReadFlag = 0;
  GetZbufProc::m_nGSAddress = 0;
  state.counters["x30fps"] = benchmark::Counter(static_cast<double>(state.iterations()) / 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DepthBlockReadBack);

}  // namespace
