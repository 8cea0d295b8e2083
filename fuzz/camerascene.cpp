// Camera scenes on arbitrary bytes. The first byte picks the form (even:
// 28-byte keys, odd: 32-byte keys with roll); the rest is the scene block,
// copied to a buffer of exactly its size. A block the check accepts is then
// played at counters and rates drawn from the input (negative, huge and
// non-finite ones included): no read may leave the block, an ended scene
// rewinds, the projection stays usable, and the banked view is rebuilt
// without a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "system/bankcamera.h"
#include "system/graphsetting.h"
#include "system/viewport.h"

namespace {

// xorshift over a seed taken from the input, so a run is reproducible.
uint32_t Next(uint32_t* s) {
  *s ^= *s << 13;
  *s ^= *s >> 17;
  *s ^= *s << 5;
  return *s;
}

float Pick(uint32_t* s) {
  static const float kSpecial[] = {0.0f,  -0.0f, 0.5f, 1.0f, -1.0f, 1e30f, -1e30f, 3e9f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};
  const uint32_t r = Next(s);
  if ((r & 3) == 0) return kSpecial[(r >> 2) % (sizeof kSpecial / sizeof kSpecial[0])];
  return static_cast<float>(static_cast<int32_t>(r)) / 65536.0f / 256.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool withRoll = (data[0] & 1) != 0;
  const std::vector<uint8_t> scene(data + 1, data + size);
  const bool accepted = withRoll ? BankCamera::CheckSceneZ(scene.data(), scene.size())
                                 : CameraEx::CheckSceneBin(scene.data(), scene.size());
  if (!accepted) return 0;

  static bool once = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    return true;
  }();
  (void)once;
  ViewPort view(320, 224, 0, 0, 639, 447);
  BankCamera cam(POINT3D(0, 0, 10, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), &view, nullptr);
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  if (seed == 0) seed = 1;
  void* block = const_cast<uint8_t*>(scene.data());
  POINT3D corr(Pick(&seed), Pick(&seed), Pick(&seed), 1);
  for (int step = 0; step < 24; ++step) {
    if ((Next(&seed) & 7) == 0) cam.m_fFrameCtr = Pick(&seed);
    const float rate = Pick(&seed);
    const bool lookOnly = (Next(&seed) & 1) != 0;
    POINT3D* c = (Next(&seed) & 1) != 0 ? &corr : nullptr;
    const POINT3D scale(Pick(&seed), 1, -1, 1);
    const bool ended = withRoll ? cam.PlaySceneZ(block, rate, c, lookOnly, scale)
                                : cam.PlaySceneBin(block, rate, c, lookOnly, scale);
    if (ended && cam.m_fFrameCtr != 0.0f) __builtin_trap();  // an end rewinds
    // The field of view setting refuses what would break the projection.
    if (!(view.m_fRadFovy > 0.0f && view.m_fRadFovy < 3.1415927f)) __builtin_trap();
    if (!std::isfinite(view.m_fScrDst)) __builtin_trap();
    cam.Update();
  }
  return 0;
}
