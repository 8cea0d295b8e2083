#pragma once
// A lake scene for the weather's drawing tests: a disc with the weather
// chunk (or a broken one) loaded through the scene loader, the renderer's
// stage state, the frame trees, the process tree and the lake's cameras
// (sky, weather, the game camera operator's two bank cameras with the last
// the main one, then the rain camera, in drawing order), a lake stand-in,
// and one frame as the engine runs it: the process walk, the drawing step,
// the list through the front end, then the depth read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/meshwriter.h"
#include "lib/weatherchunk.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/process/cloudproc.h"
#include "stage/union/process/rainproc.h"
#include "stage/union/process/skyproc.h"
#include "stage/union/process/getzbufproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/core.h"
#include "system/fadeinterface.h"
#include "system/gsheap.h"
#include "system/disc_fixture.h"
#include "system/graphics_testutil.h"
#include "system/heap.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "platform/timer.h"
#include "system/random.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"
#include "surfaceroot_testutil.h"



class WeatherSceneTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override { testing_support::DiscFixture::SetUp(); }
  void TearDown() override {
    if (m_started) {
      Process::ShutDown();
      Process::Clear();
      ExitFade();
      ChunkLoad::Destroy(m_load);
      MeshFrame::Release();
      weathertest::ReleaseSurfaceRoot();
      if (m_lakeMesh != nullptr) Mesh::Destroy(m_lakeMesh);
      if (m_lakeMaterial != nullptr) Material::Destroy(m_lakeMaterial);
      m_lakeMesh = nullptr;
      m_lakeMaterial = nullptr;
      m_lakeBlock.reset();
      m_started = false;
      ViewPort::Destroy(m_view);
      Camera::Exit();
      m_lists.reset();
      meshtest::StageEnd();
      GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
      Heap::Clear();
      GameWork::Instance()->Reset();
    }
    testing_support::DiscFixture::TearDown();
  }

  void Start(const tools::Bytes& chunkFile) {
    InsertDiscWithArchive({{tools::kWeatherChunkName, chunkFile}});
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    m_lists = std::make_unique<gfxtest::Lists>();
    GSHeap* cache = TextureImage::GetTMemGSHeap();
    InitFade(16, static_cast<unsigned char>(systemMetrics.m_nMetrics[SystemMetrics::kFramePsm]), cache->GetAddr(),
             static_cast<unsigned int>(cache->GetSize()));
    // No depth block read back yet: the first answer is "uncovered".
    std::memset(GetZbufProc::ZbufData(), 0, GetZbufProc::kBlock * GetZbufProc::kBlock * sizeof(uint32_t));
    Process::Init();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    weathertest::ReserveSurfaceRoot();
    GameWork::Instance()->Reset();
    m_started = true;
    m_load = new ChunkLoad();
    m_load->SetChunkLoadInfo(tools::kWeatherChunkName, kNumWeatherChunkLabels, kWeatherChunkLabel);
    for (int i = 0; i < 10000 && !m_load->LoadChunkData(); ++i) CdvdFile::Drive();
    ASSERT_EQ(m_load->GetStep(), CL_STEP_END);

    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_skyCam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_weatherCam =
        Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_op = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
    for (BankCamera*& b : m_bank) {
      b = BankCamera::CreateHandle(kEye, kLook, POINT3D(0, 1, 0, 1), m_view, nullptr);
      m_op->PushCamera(b, 1);
    }
    m_rainCam = Camera::CreateHandle(kEye, kLook, POINT3D(0, 1, 0, 1), m_view, nullptr);
    for (BankCamera* b : m_bank) {
      b->m_light.m_ambColor = COLOR(60, 60, 60, 0);
      b->m_light.m_diffuse[0].m_color = COLOR(120, 120, 110, 0);
      b->m_light.m_diffuse[0].m_lookAt = POINT3D(0.3f, 1.0f, 0.2f);  // toward the source: above
    }
  }

  // The weather process for a weather at an hour, created, walked once and
  // enabled.
  WeatherProc* MakeWeather(WEATHER_KIND weather, int hour, Camera* water = nullptr) {
    GameWork::Instance()->m_nWeather = weather;
    GameWork::Instance()->m_gametime.SetTime(static_cast<uint8_t>(hour), 0, 0);
    WeatherProc* w =
        WeatherProc::CreateWeatherProc(nullptr, m_load, m_op, m_weatherCam, m_skyCam, m_rainCam, water, true);
    Process::TranslateMessage();
    w->Enable(true);
    return w;
  }

  // A lake stand-in on the main camera: a flat grey-green grid.
  void AddLake() {
    tools::MeshModel lake;
    lake.fileName = "lake";
    lake.format = 0x8;
    lake.runs = tools::GridStrips(8, 400.0f);
    lake.textured = false;
    m_lakeBlock = std::make_unique<meshtest::ArenaBlock>(tools::WriteMeshImage(lake));
    m_lakeMaterial = Material::Create();
    m_lakeMaterial->m_nStatus = Material::kStatusZTest;
    m_lakeMaterial->m_color = COLOR(60, 90, 100, 128);
    m_lakeMesh = Mesh::Create(m_lakeBlock->mesh(), m_lakeBlock->size(), m_lakeMaterial, 0x8);
    MeshFrame* f = MeshFrame::Create(m_bank[1], nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = m_lakeMesh;
    f->m_bWorldCull = 0;
  }

  // One frame: the process walk, then the drawing step's picture.
  platform::gs::Picture Frame() {
    Process::TranslateMessage();
    m_lists->dl().Open();
    Draw();
    m_lists->dl().Close();
    platform::gs::Picture pic = meshtest::ShowList(m_lists->dl());
    ZCapture();
    return pic;
  }

  template <class T>
  static T* Child(Process* parent) {
    for (Process* p = parent->GetChild(); p != nullptr; p = p->GetNextSibling()) {
      if (auto* t = dynamic_cast<T*>(p)) return t;
    }
    return nullptr;
  }

  const POINT3D kEye{0.0f, 6.0f, 60.0f, 1.0f};
  const POINT3D kLook{0.0f, 14.0f, 0.0f, 1.0f};
  bool m_started = false;
  std::unique_ptr<gfxtest::Lists> m_lists;
  ChunkLoad* m_load = nullptr;
  ViewPort* m_view = nullptr;
  Camera* m_skyCam = nullptr;
  Camera* m_weatherCam = nullptr;
  Camera* m_rainCam = nullptr;
  BankCameraOperatorProc* m_op = nullptr;
  BankCamera* m_bank[2] = {};
  std::unique_ptr<meshtest::ArenaBlock> m_lakeBlock;
  Material* m_lakeMaterial = nullptr;
  Mesh* m_lakeMesh = nullptr;
};

