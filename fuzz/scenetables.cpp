// Arbitrary bytes as a compiled 2D scene played by every player: a header
// (form, frames, tracks, pool size, rate, flags) and then the pool and the
// key tracks, each an exact-size heap copy of what the header announces
// (short input is zero-filled). A scene the players accept is stepped for
// 80 frames forward and back at the given rate; no read may leave the
// pool or the tracks, and the frame position must stay on the track.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stage/union/process/scenesf2proc.h"
#include "stage/union/process/scenesfproc.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/multisurfaceframe.h"
#include "system/process.h"
#include "system/surfaceframe.h"

namespace {

// One cursor over the input, passed by reference so that header, tables and player choices each
// take the bytes after the last. Past the end `at` stops moving and every call gives 0, so an
// empty input also runs through and `data` is never touched.
struct Reader {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  void Fill(void* dst, std::size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) d[i] = Byte();
  }
};

// Copies the next n elements bytewise into a block of their own, which the caller must release
// with free. The added byte keeps a count of zero from asking malloc for zero bytes, which may
// return null.
template <typename T>
T* Exact(Reader& in, std::size_t n) {
  T* p = static_cast<T*>(std::malloc(n * sizeof(T) + 1));
  in.Fill(p, n * sizeof(T));
  return p;
}

// A null player is a scene its creator refused; it takes no bytes, so the rate and loop bytes go
// to whatever reads next.
void Run(SceneTimeline* p, Reader& in) {
  if (p == nullptr) return;
  static const float kRates[] = {1.0f, 0.5f, 2.0f, 33.0f, 1000.0f, -3.0f, 0.0f, NAN, INFINITY};
  p->SetSceneRate(kRates[in.Byte() % 9]);
  p->EnableLoop(in.Byte() & 1);
  p->EnablePlay(true);
  for (int i = 0; i < 80; ++i) {
    // Steps 0 to 39 run before the reversal and 40 to 79 after it, from wherever the first half
    // stopped.
    if (i == 40) p->EnableReverse(true);
    p->Entry();
    const float f = p->GetSceneFrame();
    // Written as a negated comparison so that NaN aborts too. With a GetMaxFrame() of 10, 9.0
    // passes and 9.5 aborts; with 0 the bound is -1 and every position aborts.
    if (!(f >= 0.0f) || f > static_cast<float>(p->GetMaxFrame() - 1)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Camera* root = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    auto* c = new Camera;
    Camera::m_lpRootCamera = c;
    SurfaceFrame::Reserve(16);
    return c;
  }();
  Reader in{data, size};
  const bool compact = in.Byte() & 1;
  // Counts may be zero: frames run 0 to 39, tracks 0 to 4, pool 0 to 63. A byte of 45 gives 5
  // frames.
  const int frames = in.Byte() % 40;
  const int tracks = in.Byte() % 5;
  const int pool = in.Byte() % 64;
  Process::Init();
  MultiSurfaceFrame* msf = MultiSurfaceFrame::Create(3, root, nullptr, SurfaceFrame::PRI_NORMAL,
                                                     SurfaceFrame::PP_TAIL);
  msf->CreateObjectAll();
  SurfaceFrame* sf =
      SurfaceFrame::Create(root, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  std::vector<void*> owned;
  if (compact) {
    SHORT2* values = Exact<SHORT2>(in, static_cast<std::size_t>(pool));
    std::vector<const I_RTS*> table;
    // Each track is a separate block, so running off one does not land in the next.
    for (int t = 0; t < tracks; ++t) table.push_back(Exact<I_RTS>(in, static_cast<std::size_t>(frames)));
    const SceneS2 scene{table.data(), tracks, values, pool, frames};
    Run(SceneSFS2Proc::Create(Process::GetRootProcess(), sf, scene, in.Byte() % 4), in);
    Run(SceneMSFS2Proc::Create(Process::GetRootProcess(), msf, in.Byte() % 4, scene), in);
    SceneSF2Proc* b = SceneSF2Proc::CreateSceneSF2Proc(Process::GetRootProcess(), scene);
    if (b != nullptr) {
      b->SetSceneObject(in.Byte() % 6, sf, 0, 0, true, true, true, true);
      b->SetSceneObject(in.Byte() % 6, msf, in.Byte() % 5, 0, 0, true, true, true, true);
    }
    Run(b, in);
    owned.push_back(values);
    for (const I_RTS* t : table) owned.push_back(const_cast<I_RTS*>(t));
  } else {
    FLOAT3* values = Exact<FLOAT3>(in, static_cast<std::size_t>(pool));
    std::vector<const I_RTSM*> table;
    for (int t = 0; t < tracks; ++t) table.push_back(Exact<I_RTSM>(in, static_cast<std::size_t>(frames)));
    const SceneF3 scene{table.data(), tracks, values, pool, frames};
    Run(SceneSFProc::Create(Process::GetRootProcess(), sf, scene, in.Byte() % 4), in);
    Run(SceneMSFProc::Create(Process::GetRootProcess(), msf, in.Byte() % 4, scene), in);
    SceneSF2Proc* b = SceneSF2Proc::CreateSceneSF2Proc(Process::GetRootProcess(), scene);
    if (b != nullptr) b->SetSceneObject(in.Byte() % 6, sf, 0, 0, true, true, true, true);
    Run(b, in);
    owned.push_back(values);
    for (const I_RTSM* t : table) owned.push_back(const_cast<I_RTSM*>(t));
  }
  Process::ShutDown();
  Process::Clear();
  SurfaceFrame::Destroy(sf);
  SurfaceFrame::Destroy(msf);
  // Freed last, after the processes and frames that were given the scene are gone.
  for (void* p : owned) std::free(p);
  return 0;
}
