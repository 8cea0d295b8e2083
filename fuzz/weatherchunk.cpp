// The weather's models made from an arbitrary chunk file: the input is the
// chunk ("WEATHER.CHK" and its broken variants seed it), linked by the
// weather's label list as the scene loader links it, then the weather
// process with every child it can have (rain with one player, stars and
// moon on a clear free-fishing night, the sun with its depth reader on a
// main camera) is made and walked for ten frames. Missing, wrong-kind,
// cut or lying blocks must be left out without a crash, an out-of-block
// read or a NaN in a star's matrix.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/fuzzstderr.h"
#include "lib/weatherchunk.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/process/cloudproc.h"
#include "stage/union/process/rainproc.h"
#include "stage/union/process/sunproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/chunk.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  // The lists the texture and mesh objects build their packets on.
  static DisplayList dl;
  static ScratchPad spr;
  static bool once = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    lpDL = &dl;
    SetSPR(&spr);
    return true;
  }();
  (void)once;
  dl.Open();
  if (size > (1u << 20)) return 0;
  // The chunk lives in the engine arena, 16-byte aligned, as a loaded one.
  auto* raw = static_cast<uint8_t*>(HeapObject::operator new[](size + 32));
  auto* image = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(raw) + 15) & ~std::uintptr_t{15});
  if (size > 0) std::memcpy(image, data, size);

  GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
  Process::Init();
  Camera::Init();
  MeshFrame::Reserve(4096);
  GameWork* gw = GameWork::Instance();
  gw->Reset();
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  gw->m_nWeather = (pick & 1) != 0 ? WEATHER_RAIN : WEATHER_CLEAR;
  gw->SetGameMode(FREEFISHING_MODE);
  gw->m_bSpecialLight = (pick & 2) != 0 ? 1 : 0;
  gw->m_gametime.SetTime(static_cast<uint8_t>(pick % 24), 0, 0);

  ChunkLoad* load = new tools::WeatherChunkInMemory(image, static_cast<uint32_t>(size));
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* sky = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  Camera* weather = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  BankCameraOperatorProc* op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  BankCamera* main = BankCamera::CreateHandle(POINT3D(0, 6, 60, 1), POINT3D(0, 14, 0, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  op->PushCamera(main, 1);
  Camera* rain = Camera::CreateHandle(POINT3D(0, 6, 60, 1), POINT3D(0, 14, 0, 1), POINT3D(0, 1, 0, 1), view, nullptr);
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, load, op, weather, sky, rain, weather, true);
  Process::TranslateMessage();
  w->Enable(true);
  for (int frame = 0; frame < 10; ++frame) {
    Process::TranslateMessage();
    MeshFrame::CameraArray cams;
    cams.push_back(weather);
    cams.push_back(rain);
    for (uint32_t i = 0; i < cams.m_nNumElement; ++i) cams[i]->Update();
    MeshFrame::EntryAllOnCamera(&cams);
  }
  for (auto& f : w->m_smpStarMeshFrame) {
    if (f.get() == nullptr) continue;
    for (const auto& row : f->m_mtx.m_element) {
      for (float v : row) {
        if (!std::isfinite(v)) std::abort();
      }
    }
  }

  Process::ShutDown();
  Process::Clear();
  ChunkLoad::Destroy(load);
  MeshFrame::Release();
  ViewPort::Destroy(view);
  Camera::Exit();
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
  HeapObject::operator delete[](raw);
  Heap::Clear();
  return 0;
}
