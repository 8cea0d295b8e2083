// The angler built from fuzzed rows, then driven by fuzzed commands and
// sticks. Input (tools::AnglerFuzzInput): model, accessory bits, the row to
// patch (an index into the rows the angler reads), the label whose block
// data the patch replaces (0xFF: none), the patch length (u16) and bytes,
// then commands: a byte (low 4 bits the command, the next 3 the frames run
// after it, 1 + n) and its argument byte(s). Nothing may crash or read
// outside a block; every frame the step, the body frames and the command
// queue stay in range, and a command the queue accepts is counted. At most
// 16 commands and 32 frames an input (commands past the frames are still
// queued), so that one input stays small: the frames are most of its cost.
// A full input spends about 0.3 of its time making, drawing and ending the
// angler and the rest on its frames, each about as dear as the next; over a
// grown corpus no input cost twice the median, and an input whose model
// breaks (a patched body mesh) costs a third of one that animates. Fewer
// frames (16, 20, 24 or 28 were tried) lost edges a corpus grown with 32
// reaches: the angler's later steps and the rod's destroy paths.
// The patch is bounded by its length field (65,535 bytes, one block of one
// row); bytes past the sixteenth command are read by nothing. What an input
// costs does not grow with its size within that bound: the seeds grown for
// a minute ran the same per input whether over 8 KB or under 2 KB. What
// slowed a long run was memory each patched row's load took afresh (its
// loader's name index, allocated a row and held in the sanitizer's
// quarantine, so the process grew and faulted new pages all run long); the
// loader now reuses one index.
//
// The scene (the engine's stage and every row any model reads) is kept
// from one input to the next (tools::AnglerScene::Keep): an input lends
// the kept row it patches only the replaced block (a copy of the patch,
// exactly its size, linked to the labels a load of the patched file links
// it to: tools::AnglerScene::LendBlock), and makes, runs and destroys its
// angler (the images of the blocks it does not patch are made once, with
// the scene, and found made). The row's file is not read or linked again:
// its blocks other than the patch are the same on every input, the chunk
// and binder targets fuzz the walk and the directory, and the lurefile
// target reads and links a file with one block patched through the same
// loader on every input. The start-up check below plays the seeds on a fresh
// scene (which reads the patched file through the loader) and again on a
// kept one after the other seeds, forwards and backwards, and stops when
// any frame differs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/anglerscene.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/motionex.h"

namespace {

void Trap(bool ok) {
  if (!ok) __builtin_trap();
}

// The queue and the body stay in range.
void CheckAngler(HumanProc* h) {
  Trap(h->m_nHumanStep < HUMAN_STEP_MAX);
  Trap(h->m_q.Count() >= 0 && h->m_q.Count() <= CommandQueue::kSlots);
  for (int i = h->m_q.Count(); i < CommandQueue::kSlots; ++i) Trap(h->m_q.m_buf[i].m_nMain == -1);
  for (int i = 0; i < 5; ++i) {
    const MotionEx* m = h->m_apBodyMEx[i];
    if (m == nullptr) continue;
    const float f = m->GetFrameCtr();
    Trap(f >= 0.0f && f <= static_cast<float>(m->GetMaxNumFrame() - 1));
  }
}

// A frame's angler: his step, queue, body frames and rod point.
uint64_t FoldAngler(uint64_t d, const HumanProc* h) {
  d = tools::FoldDigest(d, &h->m_nHumanStep, sizeof h->m_nHumanStep);
  const int count = h->m_q.Count();
  d = tools::FoldDigest(d, &count, sizeof count);
  d = tools::FoldDigest(d, h->m_q.m_buf, sizeof h->m_q.m_buf);
  for (int i = 0; i < 5; ++i) {
    const float f = h->m_apBodyMEx[i] != nullptr ? h->m_apBodyMEx[i]->GetFrameCtr() : -1.0f;
    d = tools::FoldDigest(d, &f, sizeof f);
  }
  const POINT3D p = h->GetRodPointPos();
  const float xyz[3] = {p.x, p.y, p.z};
  return tools::FoldDigest(d, xyz, sizeof xyz);
}

// The rows an input may patch, by the input's row index: model `kind`'s
// body, motions, skeletons and shadow, the rod's model and motions.
int PatchableRow(unsigned int kind, unsigned int index) {
  const bool woman = kind >= 4;
  const int rows[6] = {HumanProc::ChooseHumanChunkKind(kind), woman ? 7 : 6, woman ? 13 : 12, woman ? 68 : 67,
                       RodReelProc::kModelRow, RodReelProc::kMotionRow};
  return rows[index % 6];
}

// Every row any model reads, in the archive's order: the kept scene loads
// all of them once.
const std::vector<int>& KeptRows() {
  static const std::vector<int> rows = [] {
    std::vector<int> all;
    for (unsigned int kind = 0; kind < kHumanModels; ++kind) {
      for (int row : tools::AnglerScene::RowsOf(kind)) {
        bool listed = false;
        for (int r : all) listed = listed || r == row;
        if (!listed) all.push_back(row);
      }
    }
    return all;
  }();
  return rows;
}

// The scenes over the archive of those rows, written once (of only those:
// writing all 69 was most of a short run's start). An input's patched row
// is read from past the archive's end (writing or copying the archive an
// input cost more than the rest of it).
tools::AnglerFuzzScenes& Scenes() {
  static tools::AnglerFuzzScenes scenes = [] {
    std::vector<tools::BinderFile> files;
    for (int row : KeptRows()) {
      files.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, tools::AnglerChunkFile(row)});
    }
    return tools::AnglerFuzzScenes(std::make_shared<const tools::Bytes>(tools::WriteBinder(files)), KeptRows());
  }();
  return scenes;
}

// One input on the kept scene or a fresh one; the digest of every frame's
// angler and of the drawn list's size.
uint64_t Play(const uint8_t* data, std::size_t size, bool keep) {
  uint64_t digest = tools::kDigestStart;
  if (size < 6) return digest;
  const unsigned int kind = data[0] % kHumanModels;
  const unsigned int parts = data[1] & 0x1F;
  const int patchRow = PatchableRow(kind, data[2]);
  const int label = data[3];
  std::size_t patchLen = data[4] | static_cast<std::size_t>(data[5]) << 8;
  if (patchLen > size - 6) patchLen = size - 6;
  std::size_t at = 6 + patchLen;

  std::size_t file = ~std::size_t{0};
  for (std::size_t k = 0; k < KeptRows().size(); ++k) {
    if (KeptRows()[k] == patchRow) file = k;
  }
  tools::AnglerScene* scene =
      Scenes().Begin(keep, tools::AnglerScene::RowsOf(kind), file, patchRow, label, data + 6, patchLen);
  Trap(scene != nullptr);
  HumanProc* h = scene->Make(kind, parts);
  Trap(h != nullptr);
  int commands = 0, shown = 0;
  constexpr int kMaxFrames = 32;
  while (at + 1 < size && commands < 16) {
    const uint8_t op = data[at] & 15, frames = static_cast<uint8_t>(1 + ((data[at] >> 4) & 7));
    const uint8_t arg = data[at + 1];
    at += 2;
    const int before = h->m_q.Count();
    const CommandBuffer last = before > 0 ? h->m_q.m_buf[before - 1] : CommandBuffer{};
    switch (op) {
      case 0: h->StandReady(); break;
      case 1: h->StandInit(); break;
      case 2: h->Cast(arg % 8 - 1); break;
      case 3: {
        const uint8_t y = at < size ? data[at++] : 128;
        h->Reeling((arg - 128) / 100.0f, (y - 128) / 100.0f, true);
        break;
      }
      case 4: h->Hooking(arg & 1); break;
      case 5: h->Crouch(arg & 1); break;
      case 6: h->Landing(arg % 9 - 1); break;
      case 7: h->AfterLanding(arg % 5); break;
      case 8: h->Livewell(arg % 5); break;
      case 9: h->MissFight(); break;
      case 10: h->PreLanding(arg % 3); break;
      case 11: h->DriveBoat((arg - 128) / 4.0f); break;
      case 12: h->RankUp(arg % 5 - 1); break;
      case 13: h->Demo(arg % 11 - 1); break;
      case 14: h->CharaSel(arg & 1); break;
      default: h->EnableWink(arg & 1, arg & 2); break;
    }
    // A command the queue had room for is counted, never lost.
    const int after = h->m_q.Count();
    Trap(after >= before && after <= before + 1);
    if (after == before + 1) Trap(!(h->m_q.m_buf[after - 1] == last) || before == 0);
    for (uint8_t f = 0; f < frames && shown < kMaxFrames; ++f, ++shown) {
      scene->Frame();
      CheckAngler(h);
      digest = FoldAngler(digest, h);
    }
    ++commands;
  }
  scene->Frame();
  const std::size_t drawn = scene->Draw();
  digest = tools::FoldDigest(FoldAngler(digest, h), &drawn, sizeof drawn);
  Scenes().End();
  return digest;
}

}  // namespace

// The archive and every patchable row's blocks are written before the
// first input, and the start-up check leaves the kept scene built. Made on
// first use instead, they stay alive past that input, and libFuzzer takes
// an input that ends with more allocations than it freed for a possible
// leak: it runs it again and has the leak checker read all of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (unsigned int kind = 0; kind < kHumanModels; ++kind) {
    for (unsigned int i = 0; i < 6; ++i) (void)tools::AnglerChunkFilePieces(PatchableRow(kind, i), 0, nullptr, 0);
  }
  tools::CheckKeptAcrossInputs("angler", tools::AnglerSeeds(), &Play);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Play(data, size, true);
  return 0;
}
