// One frame of the lake's time of day: the clock step, the weather's span
// search and blend, the sun's path and the light hand-over to two cameras,
// as the process walk runs them. The "x30fps" counter says how many times
// 30 such frames a second fit. Nothing is drawn: the weather's drawing
// children (rain, sky) and the rasteriser are measured, drawn, by
// BM_RainyLakeFrameWithTheWeathersChildren.
#include <benchmark/benchmark.h>

#include "stage/union/process/timemanagerproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"

namespace {

void BM_WeatherFrameWithoutDrawing(benchmark::State& state) {
  GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
  GameWork::Instance()->Reset();
  Process::Init();
  Camera::Init();
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  BankCameraOperatorProc* op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  for (int i = 0; i < 2; ++i) {
    op->PushCamera(BankCamera::CreateHandle(POINT3D(0, 10, 100, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                            view, nullptr),
                   1);
  }
  Camera* cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  TimeManagerProc* clock = TimeManagerProc::CreateTimeManagerProc(nullptr);
  TimeManagerProc::SetTime(5, 0, 0);
  TimeManagerProc::SetTimeSpeed(600.0f);
  clock->SetTimeStop(false);
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, nullptr, op, cam, cam, nullptr, cam, true);
  Process::TranslateMessage();
  w->Enable(true);
  for (auto _ : state) {
    Process::TranslateMessage();
  }
  benchmark::DoNotOptimize(w->m_fPar);
  const double frames = static_cast<double>(state.iterations());
  state.counters["x30fps"] = benchmark::Counter(frames / 30.0, benchmark::Counter::kIsRate);
  Process::ShutDown();
  Process::Clear();
  Camera::Exit();
  ViewPort::Destroy(view);
  Heap::Clear();
}
BENCHMARK(BM_WeatherFrameWithoutDrawing);

}  // namespace
