// Fuzzed moves of a lure on the sample lake: the first two bytes choose the
// lure and rig (kinds without a model must be refused), then every 3 bytes
// (at most 32 frames, so that one input stays small)
// are one frame's move of up to ±2 units per axis, with the glide flag in
// the top bit. The collision response must keep every position finite and
// never let the lure's centre pass through a triangle's front face.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "lib/lureworld.h"
#include "stage/union/classes/luremodelcreator.h"
#include "system/collision/topography.h"
#include "system/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto lure = static_cast<LURE_KIND>(data[0] % 50);
  const auto rig = static_cast<RIG_KIND>(data[1] % 8);
  Heap::Clear();
  {
    tools::LureWorld world(lure, rig, POINT3D(990.0f, 10.0f, 300.0f));
    const bool valid = LureModelCreator::GetLureModelIndex(lure, rig) >= 0;
    if (world.ok() != valid) __builtin_trap();
    if (!world.ok()) return 0;  // the world is torn down before the next input clears the heap
    LureOperatorProc* op = world.lure();
    for (std::size_t i = 2; i + 3 <= size && i < 2 + 3 * 32; i += 3) {
      const POINT3D before = op->m_smpMeshFrame->t;
      world.StepFromBytes(data + i);
      const POINT3D after = op->m_smpMeshFrame->t;
      if (!std::isfinite(after.x) || !std::isfinite(after.y) || !std::isfinite(after.z)) __builtin_trap();
      Topography* piece = op->GetPrePostObstacleAtariInfo(before, after);
      const float dx = after.x - before.x, dy = after.y - before.y, dz = after.z - before.z;
      const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
      Colobstacle hit;
      while (piece != nullptr && len > 0.0f && piece->LetCollisionInfo(&hit)) {
        const TNORMAL& n = hit.m_Poly->normal;
        if ((dx * n.x + dy * n.y + dz * n.z) / len < -1e-5f) __builtin_trap();
      }
    }
  }
  Heap::Clear();
  return 0;
}
