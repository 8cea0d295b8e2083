// Fuzzed frames of a lure's whole frame step on the sample lake: the first
// two bytes choose the lure and rig (kinds without a model are refused),
// then every 4 bytes (at most 32 frames, so that one input stays small)
// are one frame's pull, rod-action button, fresh start
// of the water state and line reeled or paid out. Whatever the inputs,
// every position the step keeps stays finite.
#include <cstddef>
#include <cstdint>

#include "lib/lurestepworld.h"
#include "stage/union/classes/luremodelcreator.h"
#include "system/heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto lure = static_cast<LURE_KIND>(data[0] % 48);
  const auto rig = static_cast<RIG_KIND>(data[1] % 6);
  Heap::Clear();
  {
    tools::LureStepWorld world(lure, rig, POINT3D(990.0f, 10.0f, 300.0f));
    const bool valid = LureModelCreator::GetLureModelIndex(lure, rig) >= 0;
    if (world.ok() != valid) __builtin_trap();
    if (world.ok()) {
      for (std::size_t i = 2; i + 4 <= size && i < 2 + 4 * 32; i += 4) {
        world.FrameFromBytes(data + i);
        if (!world.Finite()) __builtin_trap();
      }
    }
  }
  Heap::Clear();
  return 0;
}
