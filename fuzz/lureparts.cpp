// A lure's appended parts built from a fuzzed lure file, then 12 frames of
// every part step. Input (tools::LureFuzzInput): the model (mod 49), the
// label whose block data the rest replaces (0xFF or a label past the list:
// none), then the block bytes, which also drive the frames (each frame
// three bytes: a move, the motion kind, the rod action). Whatever a block
// holds, parts are built or left out and their motions attach or are
// refused, never crashing or reading outside a block, and every part stays
// at a finite place.
#include <cstddef>
#include <cstdint>

#include "lib/fuzzstderr.h"
#include "lib/lurepartscene.h"
#include "stage/union/classes/lurechunklabel.h"

// The archives are written before the first input (see PrepareLureArchives).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tools::PrepareLureArchives();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  if (size < 2) return 0;
  const unsigned int model = data[0] % lurechunk::kModelNum;
  const unsigned int label = data[1];
  tools::LurePartScene scene(model, tools::LureArchive(model, label, tools::Bytes(data + 2, data + size)));
  if (!scene.ok()) return 0;
  for (std::size_t i = 0; i < 12; ++i) {
    const uint8_t a = data[(2 + 3 * i) % size], b = data[(3 + 3 * i) % size], c = data[(4 + 3 * i) % size];
    const POINT3D move((static_cast<float>(a & 0x7F) - 63.5f) / 64.0f, (static_cast<float>(b & 0x0F) - 7.5f) / 16.0f,
                       (static_cast<float>(c & 0x7F) - 63.5f) / 64.0f);
    scene.Step(move, b >> 4, (a & 0x80) != 0);
    if (!scene.Finite()) __builtin_trap();
  }
  return 0;
}
