// The per-picture camera work of the drawing step: the view update of a
// full camera list (64 cameras, look-at, rotation and banked ones, each
// with its lights), and the visibility test the mesh-frame entry walk runs
// once per frame and camera (10,000 view-space points a pass).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bankcamera.h"
#include "camera.h"
#include "graphsetting.h"
#include "heap.h"
#include "viewport.h"

namespace {

class CameraList {
 public:
  static constexpr int kCameras = 64;

  CameraList() {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Camera::Init();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    for (int i = 0; i < kCameras; ++i) {
      const float a = 0.1f * static_cast<float>(i);
      const POINT3D pos(40.0f * std::cos(a), 5.0f + static_cast<float>(i % 7), 40.0f * std::sin(a), 1);
      Camera* c = nullptr;
      switch (i % 3) {
        case 0:
          c = Camera::CreateHandle(pos, POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
          break;
        case 1:
          c = Camera::CreateHandle(pos, FANGLE(0.2f, a, 0.0f), m_view, nullptr);
          break;
        default: {
          BankCamera* b = BankCamera::CreateHandle(pos, POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                                   m_view, nullptr);
          b->SetBank(0.3f);
          c = b;
        }
      }
      c->m_light.m_diffuse[0].m_lookAt = POINT3D(1, -1, 0, 1);
      c->m_light.m_diffuse[1].m_lookAt = POINT3D(0, -1, 1, 1);
      m_cameras.push_back(c);
    }
  }
  ~CameraList() {
    Camera::Exit();
    ViewPort::Destroy(m_view);
    Heap::Clear();
  }

  std::vector<Camera*> m_cameras;
  ViewPort* m_view;
};

void BM_UpdateSixtyFourCameras(benchmark::State& state) {
  CameraList list;
  for (auto _ : state) {
    for (Camera* c = Camera::EnumCamera(true); c != nullptr; c = Camera::EnumCamera(false)) {
      c->Update();
    }
    benchmark::DoNotOptimize(list.m_cameras.back()->m_mtx.m_element[3][2]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CameraList::kCameras);
}
BENCHMARK(BM_UpdateSixtyFourCameras);

void BM_TenThousandVisibilityTests(benchmark::State& state) {
  CameraList list;
  Camera* cam = list.m_cameras[0];
  // Points in view space on a spiral through and around the frustum, half
  // of them visible.
  std::vector<POINT3D> points;
  for (int i = 0; i < 10000; ++i) {
    const float a = 0.0137f * static_cast<float>(i);
    const float d = 1.0f + static_cast<float>(i % 400);
    points.emplace_back(d * 0.9f * std::cos(a), d * 0.9f * std::sin(a), (i % 5 == 0 ? 1.0f : -1.0f) * d);
  }
  for (auto _ : state) {
    int visible = 0;
    for (POINT3D& p : points) visible += cam->IsVisible(&p) ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_TenThousandVisibilityTests);

}  // namespace
