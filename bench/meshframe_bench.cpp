// The mesh-frame tree's per-picture work: the Update and entry walks of a
// 1,000-frame tree (10 groups of 99 frames, boxes and plain positions,
// some behind the cameras) through two cameras, and the walks with the
// matrix packets every entered frame sends (no mesh: the packets alone).
#include <benchmark/benchmark.h>

#include <cmath>

#include "camera.h"
#include "core.h"
#include "displaylist.h"
#include "graphsetting.h"
#include "heap.h"
#include "meshframe.h"
#include "scratchpad.h"
#include "viewport.h"

namespace {

// Two opposite corners of a unit cube centred on the origin, shared by every boxed frame.
float g_box[2][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};

// Two cameras on one viewport and a tree of 10 groups with 99 children each, 10 + 990 = 1,000
// frames. Every frame is registered with both cameras.
class Scene {
 public:
  Scene() {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Camera::Init();
    MeshFrame::Reserve(4096);
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    Camera* a = Camera::CreateHandle(POINT3D(0, 5, 30, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    Camera* b = Camera::CreateHandle(POINT3D(25, 8, -5, 1), FANGLE(0.1f, 1.2f, 0.0f), m_view, nullptr);
    m_cameras.push_back(a);
    m_cameras.push_back(b);
    for (int g = 0; g < 10; ++g) {
      MeshFrame* group = MeshFrame::Create(a, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
      group->SetCamera(b);
      // Groups stand 6 units apart along x, from -30 (g = 0) to 24 (g = 9).
      group->t = POINT3D(static_cast<float>(g - 5) * 6.0f, 0, 0);
      group->r = FANGLE(0, 0.3f * static_cast<float>(g), 0);
      for (int i = 0; i < 99; ++i) {
        MeshFrame* f = MeshFrame::Create(a, group, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
        f->SetCamera(b);
        const float k = static_cast<float>(i);
        // Children spiral outwards at a radius of 0.4 * i, up to 39.2 for i = 98, while their
        // height stays within 1 of the group's.
        f->t = POINT3D(std::cos(k) * k * 0.4f, std::sin(k * 0.7f), std::sin(k) * k * 0.4f);
        // Even indices get the box, 50 of each group's 99 children; the rest and the groups stay
        // plain positions.
        if (i % 2 == 0) f->SetBoundingBox(g_box);
      }
    }
    m_dl.Open();
    SetSPR(&m_spr);
  }
  ~Scene() {
    // The global pointer refers to the member m_spr, so it is reset before the scene's storage
    // goes away.
    SetSPR(nullptr);
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    Heap::Clear();
  }
  void Walk() {
    for (uint32_t i = 0; i < m_cameras.m_nNumElement; ++i) {
      m_cameras[i]->Update();
      // Emptied before the entry walk, so the counts read afterwards belong to this picture alone.
      m_cameras[i]->m_mfVector.m_nNumElement = 0;
    }
    MeshFrame::EntryAllOnCamera(&m_cameras);
  }

  MeshFrame::CameraArray m_cameras;
  ViewPort* m_view;
  DisplayList m_dl;
  ScratchPad m_spr;
};

void BM_WalksOfAThousandFramesThroughTwoCameras(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.Walk();
    benchmark::DoNotOptimize(scene.m_cameras[0]->m_mfVector.m_nNumElement);
  }
  // Counts each tree frame once per picture, although two cameras walk it.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WalksOfAThousandFramesThroughTwoCameras);

// The packets of every entered frame (each list holds at most 256).
void BM_WalksAndMatrixPacketsThroughTwoCameras(benchmark::State& state) {
  Scene scene;
  // GetDL() below has to yield an open list, so the global points at the scene's own; it is reset
  // before the scene is destroyed.
  lpDL = &scene.m_dl;
  uint64_t packets = 0;
  for (auto _ : state) {
    scene.m_dl.Open();
    scene.Walk();
    for (uint32_t c = 0; c < scene.m_cameras.m_nNumElement; ++c) {
      Camera* cam = scene.m_cameras[c];
      for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
        MeshFrame* f = cam->m_mfVector[k];
        // A frame may be entered for both cameras, so its viewing camera is set again before each
        // fill.
        f->m_lpViewingCamera = cam;
        ScratchPad* spr = GetSPR();
        spr->Open();
        // Both fills move this one cursor on; storing it back tells the scratch pad how much was
        // written before the copy to the list.
        unsigned int* cursor = spr->GetCurrentPtr();
        f->FillModelMtxOnSPR(&cursor);
        f->FillMotionMtxOnSPR(&cursor);
        spr->SetCurrentPtr(cursor);
        spr->CopyToDL(GetDL());
        ++packets;
      }
    }
    scene.m_dl.Close();
  }
  lpDL = nullptr;
  // The count runs over all iterations, hence the division. With 256 entries in both lists it
  // would be 512.
  state.counters["packets/picture"] = benchmark::Counter(static_cast<double>(packets) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WalksAndMatrixPacketsThroughTwoCameras);

}  // namespace
