// Fuzzed frames of a lure's whole frame step on the sample lake: the first
// two bytes choose the lure and rig (kinds without a model are refused),
// then every 4 bytes (at most 32 frames, so that one input stays small)
// are one frame's pull, rod-action button, fresh start
// of the water state and line reeled or paid out. Whatever the inputs,
// every position the step keeps stays finite.
//
// The lake set and the camera and mesh-frame trees (tools::LureLake) are
// kept from one input to the next; each input makes its own lure, rig,
// view and camera on it and gives every block back. An input that leaves
// the engine heap's use other than the kept lake's drops the lake, and the
// next input builds it anew on an emptied heap. The start-up check below
// plays the seeds on a fresh lake and again on a kept one after the other
// seeds, and stops when any frame differs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/keptcheck.h"
#include "lib/lurestepworld.h"
#include "stage/union/classes/luremodelcreator.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/random.h"

namespace {

constexpr unsigned int kRandSeed = 0x1F2E3D4Cu;

// Only this file empties the engine heap while a lake is kept, and it
// always drops the lake first (DropLake), so a kept lake's blocks are live
// whenever it is used or torn down.
struct KeptLake {
  std::unique_ptr<tools::LureLake> lake;
  std::size_t heapInUse = 0;
};
KeptLake s_kept;

void DropLake() {
  if (s_kept.lake == nullptr) return;
  s_kept.lake.reset();
  Heap::Clear();
}

uint64_t FoldStepPoint(uint64_t h, const POINT3D& p) {
  const float v[3] = {p.x, p.y, p.z};
  return tools::FoldDigest(h, v, sizeof v);
}

// What the frame step kept after a frame: the places Finite() checks.
uint64_t FoldStep(uint64_t h, const tools::LureStepWorld& world) {
  const LureOperatorProc* op = world.lure();
  h = FoldStepPoint(h, op->m_smpMeshFrame->t);
  h = FoldStepPoint(h, op->m_LureTargetPos);
  h = FoldStepPoint(h, op->t);
  if (op->m_smpRigMeshFrame != nullptr) h = FoldStepPoint(h, op->m_smpRigMeshFrame->t);
  h = FoldStepPoint(h, op->m_SinkerTargetPos);
  h = FoldStepPoint(h, op->m_LureDirection);
  const float appeal[2] = {op->m_fLureAppealValue, op->GetLureVoiceAppeal()};
  return tools::FoldDigest(h, appeal, sizeof appeal);
}

// One input on the kept lake or a fresh one; the digest of its frames.
uint64_t Play(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t h = tools::kDigestStart;
  if (size < 2) return h;
  if (!keep) DropLake();
  const auto lure = static_cast<LURE_KIND>(data[0] % 48);
  const auto rig = static_cast<RIG_KIND>(data[1] % 6);
  // Every input draws from the same random sequence.
  SetRandState(kRandSeed);
  if (s_kept.lake == nullptr) {
    Heap::Clear();
    if (keep) {
      s_kept.lake = std::make_unique<tools::LureLake>();
      s_kept.heapInUse = Heap::InUse();
    }
  }
  {
    std::unique_ptr<tools::LureStepWorld> world =
        s_kept.lake != nullptr
            ? std::make_unique<tools::LureStepWorld>(*s_kept.lake, lure, rig, POINT3D(990.0f, 10.0f, 300.0f))
            : std::make_unique<tools::LureStepWorld>(lure, rig, POINT3D(990.0f, 10.0f, 300.0f));
    const bool valid = LureModelCreator::GetLureModelIndex(lure, rig) >= 0;
    if (world->ok() != valid) __builtin_trap();
    if (world->ok()) {
      for (std::size_t i = 2; i + 4 <= size && i < 2 + 4 * 32; i += 4) {
        world->FrameFromBytes(data + i);
        if (!world->Finite()) __builtin_trap();
        h = FoldStep(h, *world);
      }
    }
  }
  if (s_kept.lake == nullptr) {
    Heap::Clear();
  } else if (Heap::InUse() != s_kept.heapInUse) {
    DropLake();
  }
  return h;
}

}  // namespace

// Each seed played on a fresh lake, then every seed on a kept one twice
// over (each after the others): any difference means an input left
// something on the lake that the next one met.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tools::CheckKeptAcrossInputs("lurestep", tools::LureStepSeeds(), &Play);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Play(data, size, true);
  return 0;
}
