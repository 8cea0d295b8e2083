// A lure's appended parts built from a fuzzed lure file, then 12 frames of
// every part step. Input (tools::LureFuzzInput): the model (mod 49), the
// label whose block data the rest replaces (0xFF or a label past the list:
// none), then the block bytes, which also drive the frames (each frame
// three bytes: a move, the motion kind, the rod action). Whatever a block
// holds, parts are built or left out and their motions attach or are
// refused, never crashing or reading outside a block, and every part stays
// at a finite place.
//
// Bounds: 12 frames an input whatever its length, and the block at most the
// input's length (libFuzzer's -max_len); nothing is drawn. An input's cost
// is its lure's making (the parts' models and motions from the fuzzed file,
// the nine effect managers, the preview's lines) and teardown more than its
// frames.
//
// The engine's stage is kept from one input to the next
// (tools::LurePartScene's keepStage): an input puts its own disc in and
// makes, steps and destroys its view, cameras, loader and lure. The start-up check
// below plays the seeds on a fresh stage and again on a kept one after the
// other seeds, forwards and backwards, and stops when any frame differs.
#include <cstddef>
#include <cstdint>

#include "lib/fuzzstderr.h"
#include "lib/keptcheck.h"
#include "lib/lurechunks.h"
#include "lib/lurepartscene.h"
#include "stage/union/classes/lurechunklabel.h"

namespace {

// One input on the kept stage or a fresh one; the digest of every frame's
// parts and effect plays.
uint64_t PlayParts(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t h = tools::kDigestStart;
  if (size < 2) return h;
  if (!keep) tools::LurePartScene::DropStage();
  const unsigned int model = data[0] % lurechunk::kModelNum;
  const unsigned int label = data[1];
  tools::LurePartScene scene(model, tools::LureArchive(model, label, tools::Bytes(data + 2, data + size)),
                             /*effectModels=*/false, keep);
  if (!scene.ok()) return h;
  for (std::size_t i = 0; i < 12; ++i) {
    const uint8_t a = data[(2 + 3 * i) % size], b = data[(3 + 3 * i) % size], c = data[(4 + 3 * i) % size];
    const POINT3D move((static_cast<float>(a & 0x7F) - 63.5f) / 64.0f, (static_cast<float>(b & 0x0F) - 7.5f) / 16.0f,
                       (static_cast<float>(c & 0x7F) - 63.5f) / 64.0f);
    scene.Step(move, b >> 4, (a & 0x80) != 0);
    if (!scene.Finite()) __builtin_trap();
    h = scene.Digest(h);
  }
  return h;
}

}  // namespace

// The archives are written before the first input (see PrepareLureArchives);
// the start-up check leaves the kept stage built.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tools::PrepareLureArchives();
  tools::CheckKeptAcrossInputs("lureparts", tools::LurePartSeeds(), &PlayParts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  PlayParts(data, size, true);
  return 0;
}
