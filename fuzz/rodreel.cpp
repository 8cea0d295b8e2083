// The rod and reel built from fuzzed rod chunks, then driven by fuzzed
// commands. Input (tools::RodReelFuzzInput): the row to patch (an index
// into the rod motion, rod-and-reel model, special rod model, rod texture
// and reel texture rows), the label whose block data the patch replaces
// (0xFF: none), the patch length (u16, LE) and bytes, then commands of
// three bytes: the command (low 3 bits) and two arguments. Nothing may
// crash, hang or read outside a block; the queue and the step stay in
// range every frame. At most 16 commands and 24 frames an input (commands
// past the frames still act), so that one input stays small.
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
#include "system/cdvdfile.h"
#include "system/heap.h"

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

// The rows the rod's scene reads, and those an input may patch.
constexpr int kRows[] = {0, 6, 12, 8, 10, 67, 14, 37, 38, 15, 27};
constexpr int kPatchRows[] = {RodReelProc::kMotionRow, RodReelProc::kModelRow, RodReelProc::kSPModelRow,
                              tools::AnglerScene::kRodTextureRow, tools::AnglerScene::kReelTextureRow};

// The archive of the rows the rod reads, written once (of only those:
// writing every row was most of a short run's start) and shared by every
// input's scene; an input's patched row is read from past the archive's
// end (writing or copying the archive an input cost more than the rest of
// it).
const std::shared_ptr<const tools::Bytes>& Archive() {
  static const std::shared_ptr<const tools::Bytes> archive = [] {
    std::vector<tools::BinderFile> f;
    for (int row : kRows) f.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, tools::AnglerChunkFile(row)});
    return std::make_shared<const tools::Bytes>(tools::WriteBinder(f));
  }();
  return archive;
}

}  // namespace

// The archive and the patchable rows' blocks are written before the first
// input. Written on first use instead, they stay alive past that input, and
// libFuzzer takes an input that ends with more allocations than it freed
// for a possible leak: it runs it again and has the leak checker read all
// of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)Archive();
  for (int row : kPatchRows) (void)tools::AnglerChunkFilePieces(row, 0, nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int patchRow = kPatchRows[data[0] % 5];
  const int label = data[1];
  std::size_t patchLen = data[2] | static_cast<std::size_t>(data[3]) << 8;
  if (patchLen > size - 4) patchLen = size - 4;
  std::size_t at = 4 + patchLen;

  tools::SharedArchive disc{Archive(), ~std::size_t{0}, {}};
  for (std::size_t k = 0; k < std::size(kRows); ++k) {
    if (kRows[k] == patchRow && label < s_aHumanChunkLabelTbl[patchRow].m_nNumChunkData) {
      disc.replaced = k;
      disc.pieces = tools::AnglerChunkFilePieces(patchRow, label, data + 4, patchLen);
      break;
    }
  }
  tools::AnglerScene scene(std::move(disc));
  Trap(scene.LoadRows(0));
  HumanChunkLoader* l = GetHumanChunkLoader();
  l->LoadChunkData(RodReelProc::kSPModelRow);
  for (int i = 0; i < 200000 && !l->CheckLoadChunkData(RodReelProc::kSPModelRow); ++i) CdvdFile::Drive();
  HumanProc* h = scene.Make(0, 0, false);
  Trap(h != nullptr);
  RodReelProc* r = scene.rod();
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
      scene.Frame();
      Check(r);
    }
    ++commands;
  }
  scene.Frame();
  scene.Draw();
  (void)r->GetRodPointPos();
  return 0;
}
