// The scenes' camera-path chunk ("CAMSCENE.CHK") from arbitrary bytes: the
// input is linked by the scenes' label list as the scene loader links a
// loaded file, and every table is looked up through the scenes' checked
// finder. A table the finder hands out must lie wholly in its block with
// finite keys; it is then played through to its end on a camera of its
// form, and the projection must stay usable. Missing, cut or lying tables
// must be refused without a crash or an out-of-block read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/chunkinmemory.h"
#include "lib/fuzzstderr.h"
#include "stage/union/classes/camerascenechunk.h"
#include "system/bankcamera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/viewport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  static bool once = [] {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    return true;
  }();
  (void)once;
  if (size > (1u << 20)) return 0;
  // The chunk lives in the engine arena, 16-byte aligned, as a loaded one.
  auto* raw = static_cast<uint8_t*>(HeapObject::operator new[](size + 32));
  auto* image = reinterpret_cast<uint8_t*>((reinterpret_cast<std::uintptr_t>(raw) + 15) & ~std::uintptr_t{15});
  if (size > 0) std::memcpy(image, data, size);
  {
    tools::ChunkLoadInMemory load(image, static_cast<uint32_t>(size), camerascene::kLabels, camerascene::kNumLabels);
    ViewPort view(320, 224, 0, 0, 639, 447);
    for (int s = -1; s <= camerascene::kNumLabels; ++s) {
      CameraSceneCheck check;
      void* table = camerascene::FindCameraScene(load, s, &check);
      if (table == nullptr) continue;
      if (!check.Ok() || check.m_nKeys < 0) std::abort();
      const bool roll = camerascene::kForms[s] == CSF_ROLL;
      const auto* block = static_cast<const uint8_t*>(table);
      const uint64_t bytes = 4 + (roll ? 32u : 28u) * static_cast<uint64_t>(check.m_nKeys);
      if (block < image || block + bytes > image + size) std::abort();
      BankCamera cam(POINT3D(0, 0, 10, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), &view, nullptr);
      const POINT3D one(1, 1, 1, 1);
      // Every key once (two a call at rate 1), then the end.
      for (int32_t k = 0; k <= check.m_nKeys / 2 + 1; ++k) {
        if (roll) {
          cam.PlaySceneZ(table, 1.0f, nullptr, false, one);
        } else {
          cam.PlaySceneBin(table, 1.0f, nullptr, false, one);
        }
        if (!(view.m_fRadFovy > 0.0f && view.m_fRadFovy < 3.1415927f)) std::abort();
        if (!std::isfinite(cam.m_fBank)) std::abort();  // finite rolls give a finite bank
        cam.Update();
      }
    }
  }
  HeapObject::operator delete[](raw);
  return 0;
}
