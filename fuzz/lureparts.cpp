// A lure's appended parts built from a fuzzed lure file, then 12 frames of
// every part step. Input (tools::LureFuzzInput): the model (mod 49), the
// label whose block data the rest replaces (0xFF or a label past the list:
// none), then the block bytes, which also drive the frames (each frame
// three bytes: a move, the motion kind, the rod action). Whatever a block
// holds, parts are built or left out and their motions attach or are
// refused, never crashing or reading outside a block, and every part stays
// at a finite place.
//
// The lure stage (disc drive, file binder, heap, renderer state, camera and
// trees) is kept from one input to the next (tools::KeptLureStage); each
// input puts its own disc in and makes its own loader, lure, parts,
// effects and cameras. The start-up check below plays seeds on a fresh
// stage and again on a kept one after the other seeds, and stops when any
// frame differs.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "lib/fuzzstderr.h"
#include "lib/keptcheck.h"
#include "lib/lurechunks.h"
#include "lib/lurepartscene.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/meshframe.h"
#include "system/random.h"

namespace {

constexpr unsigned int kPartsRandSeed = 0x6A09E667u;

uint64_t FoldPartFrame(uint64_t h, const MeshFrame* f) {
  if (f == nullptr) return tools::FoldDigest(h, "", 1);
  const float v[3] = {f->t.x, f->t.y, f->t.z};
  return tools::FoldDigest(h, v, sizeof v);
}

// One input on the kept stage or a fresh one; the digest of every frame's
// part places.
uint64_t PlayParts(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t h = tools::kDigestStart;
  if (size < 2) return h;
  const unsigned int model = data[0] % lurechunk::kModelNum;
  const unsigned int label = data[1];
  // Every input draws from the same random sequence (the parts' sounds).
  SetRandState(kPartsRandSeed);
  tools::KeptLureStage stage(tools::LureArchive(model, label, tools::Bytes(data + 2, data + size)), keep);
  tools::LurePartScene scene(model, stage);
  const uint8_t ok = scene.ok() ? 1 : 0;
  h = tools::FoldDigest(h, &ok, 1);
  if (!scene.ok()) return h;
  for (std::size_t i = 0; i < 12; ++i) {
    const uint8_t a = data[(2 + 3 * i) % size], b = data[(3 + 3 * i) % size], c = data[(4 + 3 * i) % size];
    const POINT3D move((static_cast<float>(a & 0x7F) - 63.5f) / 64.0f, (static_cast<float>(b & 0x0F) - 7.5f) / 16.0f,
                       (static_cast<float>(c & 0x7F) - 63.5f) / 64.0f);
    scene.Step(move, b >> 4, (a & 0x80) != 0);
    if (!scene.Finite()) __builtin_trap();
    const LureOperatorProc& l = *scene.lure();
    const MeshFrame* frames[] = {l.m_smpMeshFrame,         l.m_asmpHookMeshFrame[0], l.m_asmpHookMeshFrame[1],
                                 l.m_smpSplitRingMeshFrame, l.m_smpRigMeshFrame,
                                 l.m_smpDoubleSwisherFrontPropellerMeshFrame};
    for (const MeshFrame* f : frames) h = FoldPartFrame(h, f);
  }
  return h;
}

}  // namespace

// The archives are written before the first input (see PrepareLureArchives).
// Then every fourth model's seed and the broken-part seeds, each on a fresh
// stage and then all on one kept stage twice over: any difference means an
// input left something on the stage that the next one met.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tools::PrepareLureArchives();
  std::vector<std::pair<std::string, tools::Bytes>> seeds;
  const auto all = tools::LurePartSeeds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].first.rfind("model_", 0) != 0 || i % 4 == 0) seeds.push_back(all[i]);
  }
  tools::CheckKeptAcrossInputs("lureparts", seeds, &PlayParts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool s_stderrBuffered = tools::BufferStderrWhenDiscarded();
  PlayParts(data, size, true);
  return 0;
}
