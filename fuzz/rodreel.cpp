// The rod and reel built from fuzzed rod chunks, then driven by fuzzed
// commands. Input (tools::RodReelFuzzInput): the row to patch (an index
// into the rod motion, rod-and-reel model, special rod model, rod texture
// and reel texture rows), the label whose block data the patch replaces
// (0xFF: none), the patch length (u16, LE) and bytes, then commands of
// three bytes: the command (low 3 bits) and two arguments. Nothing may
// crash, hang or read outside a block; the queue and the step stay in
// range every frame. At most 16 commands and 24 frames an input (commands
// past the frames still act), so that one input stays small.
//
// The scene (the engine's stage and the rows the rod's scene reads) is kept
// from one input to the next (tools::AnglerScene::Keep): an input lends
// the kept row it patches only the replaced block
// (tools::AnglerScene::LendBlock; the row's file is not read or linked
// again), and makes, runs and destroys its angler and rod (the images of
// the blocks it does not patch are made once, with the scene, and found
// made). The start-up check below plays the seeds on a fresh scene (which
// reads the patched file through the loader) and again on a kept one
// after the other seeds, forwards and backwards, and stops when any frame
// differs.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/anglerscene.h"
#include "lib/rodchunks.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/motionex.h"

namespace {

void Trap(bool ok) {
  if (!ok) __builtin_trap();
}

void Check(RodReelProc* r) {
  Trap(r->m_q.Count() >= 0 && r->m_q.Count() <= CommandQueue::kSlots);
  Trap(r->m_nMotionStep >= 0 && r->m_nMotionStep < HUMAN_STEP_MAX);
  Trap(r->m_nRod >= -1 && r->m_nRod < kRodKinds);
  Trap(r->m_nReel >= -1 && r->m_nReel < kReelKinds);
}

// A frame's rod: its step, queue, kinds, motion frame and tip.
uint64_t FoldRod(uint64_t d, const RodReelProc* r) {
  const int state[4] = {r->m_nMotionStep, r->m_q.Count(), r->m_nRod, r->m_nReel};
  d = tools::FoldDigest(d, state, sizeof state);
  d = tools::FoldDigest(d, r->m_q.m_buf, sizeof r->m_q.m_buf);
  const POINT3D p = r->GetRodPointPos();
  const float f[4] = {r->GetMotionEx() != nullptr ? r->GetMotionEx()->GetFrameCtr() : -1.0f, p.x, p.y, p.z};
  return tools::FoldDigest(d, f, sizeof f);
}

// The rows the rod's scene reads (the archive's files, in order, and the
// kept scene's rows), and those an input may patch.
constexpr int kRows[] = {0, 6, 12, 8, 10, 67, 14, 37, 38, 15, 27};
constexpr int kPatchRows[] = {RodReelProc::kMotionRow, RodReelProc::kModelRow, RodReelProc::kSPModelRow,
                              tools::AnglerScene::kRodTextureRow, tools::AnglerScene::kReelTextureRow};

// The rows a fresh scene loads: the first model's, then the special model.
std::vector<int> FreshRows() {
  std::vector<int> rows = tools::AnglerScene::RowsOf(0);
  rows.push_back(RodReelProc::kSPModelRow);
  return rows;
}

// The scenes over the archive of those rows, written once (of only those:
// writing every row was most of a short run's start). An input's patched
// row is read from past the archive's end (writing or copying the archive
// an input cost more than the rest of it).
tools::AnglerFuzzScenes& Scenes() {
  static tools::AnglerFuzzScenes scenes = [] {
    std::vector<tools::BinderFile> f;
    for (int row : kRows) f.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, tools::AnglerChunkFile(row)});
    return tools::AnglerFuzzScenes(std::make_shared<const tools::Bytes>(tools::WriteBinder(f)), FreshRows());
  }();
  return scenes;
}

// One input on the kept scene or a fresh one; the digest of every frame's
// rod and of the drawn list's size.
uint64_t Play(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t digest = tools::kDigestStart;
  if (size < 4) return digest;
  const int patchRow = kPatchRows[data[0] % 5];
  const int label = data[1];
  std::size_t patchLen = data[2] | static_cast<std::size_t>(data[3]) << 8;
  if (patchLen > size - 4) patchLen = size - 4;
  std::size_t at = 4 + patchLen;

  std::size_t file = ~std::size_t{0};
  for (std::size_t k = 0; k < std::size(kRows); ++k) {
    if (kRows[k] == patchRow) file = k;
  }
  tools::AnglerScene* scene = Scenes().Begin(keep, FreshRows(), file, patchRow, label, data + 4, patchLen);
  Trap(scene != nullptr);
  HumanProc* h = scene->Make(0, 0, false);
  Trap(h != nullptr);
  RodReelProc* r = scene->rod();
  Trap(r != nullptr);
  int commands = 0, shown = 0;
  constexpr int kMaxFrames = 24;
  while (at + 2 < size && commands < 16) {
    const uint8_t op = data[at] & 7, a = data[at + 1], b = data[at + 2];
    at += 3;
    switch (op) {
      case 0: r->SetRodMotion(a % 82, b % 100 - 2); break;
      case 1: r->SetMotion(a % 82, b % 100 - 2, 0); break;
      case 2: r->RodAction((a - 128) / 100.0f, (b - 128) / 100.0f); break;
      case 3: r->ChangeRodModel(a % 15 - 2); break;
      case 4: r->ChangeReelModel(a % 13 - 2); break;
      case 5: r->CalcRodPointPos(a % 3); break;
      case 6:
        r->EnableRod(a & 1);
        r->EnableReel(a & 2);
        r->Enable(a & 4);
        break;
      default:
        r->SetFrame(static_cast<float>(a));
        break;
    }
    for (int f = 0; f < 1 + (b & 3) && shown < kMaxFrames; ++f, ++shown) {
      scene->Frame();
      Check(r);
      digest = FoldRod(digest, r);
    }
    ++commands;
  }
  scene->Frame();
  const std::size_t drawn = scene->Draw();
  digest = tools::FoldDigest(FoldRod(digest, r), &drawn, sizeof drawn);
  Scenes().End();
  return digest;
}

}  // namespace

// The archive and the patchable rows' blocks are written before the first
// input, and the start-up check leaves the kept scene built. Made on first
// use instead, they stay alive past that input, and libFuzzer takes an
// input that ends with more allocations than it freed for a possible leak:
// it runs it again and has the leak checker read all of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (int row : kPatchRows) (void)tools::AnglerChunkFilePieces(row, 0, nullptr, 0);
  tools::CheckKeptAcrossInputs("rodreel", tools::RodReelSeeds(), &Play);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Play(data, size, true);
  return 0;
}
