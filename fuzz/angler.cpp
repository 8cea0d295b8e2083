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
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/anglerscene.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/heap.h"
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

// The rows model `kind` reads: the six an input may patch, then the rest
// of its archive.
struct AnglerRows {
  int patchable[6];
  int listed[10];
};

AnglerRows RowsOf(unsigned int kind) {
  const bool woman = kind >= 4;
  const int body = HumanProc::ChooseHumanChunkKind(kind);
  return {{body, woman ? 7 : 6, woman ? 13 : 12, woman ? 68 : 67, RodReelProc::kModelRow, RodReelProc::kMotionRow},
          {body, woman ? 7 : 6, woman ? 13 : 12, woman ? 9 : 8, woman ? 11 : 10, woman ? 68 : 67,
           RodReelProc::kModelRow, RodReelProc::kMotionRow, tools::AnglerScene::kRodTextureRow,
           tools::AnglerScene::kReelTextureRow}};
}

// The archive of the rows the angler reads, written once a model (of only
// the rows it reads: writing all of them was most of a short run's start)
// and shared by every input's scene; an input's patched row is read from
// past the archive's end (writing or copying the archive an input cost more
// than the rest of it).
const std::shared_ptr<const tools::Bytes>& ArchiveOf(unsigned int kind) {
  static std::shared_ptr<const tools::Bytes> archives[kHumanModels];
  if (archives[kind] == nullptr) {
    std::vector<tools::BinderFile> files;
    for (int row : RowsOf(kind).listed) {
      files.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, tools::AnglerChunkFile(row)});
    }
    archives[kind] = std::make_shared<const tools::Bytes>(tools::WriteBinder(files));
  }
  return archives[kind];
}

}  // namespace

// Every model's archive and every patchable row's blocks are written before
// the first input. Written on first use instead, they stay alive past that
// input, and libFuzzer takes an input that ends with more allocations than
// it freed for a possible leak: it runs it again and has the leak checker
// read all of memory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (unsigned int kind = 0; kind < kHumanModels; ++kind) {
    (void)ArchiveOf(kind);
    for (int row : RowsOf(kind).patchable) (void)tools::AnglerChunkFilePieces(row, 0, nullptr, 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const unsigned int kind = data[0] % kHumanModels;
  const unsigned int parts = data[1] & 0x1F;
  const AnglerRows rows = RowsOf(kind);
  const int patchRow = rows.patchable[data[2] % 6];
  const int label = data[3];
  std::size_t patchLen = data[4] | static_cast<std::size_t>(data[5]) << 8;
  if (patchLen > size - 6) patchLen = size - 6;
  std::size_t at = 6 + patchLen;

  tools::SharedArchive disc{ArchiveOf(kind), ~std::size_t{0}, {}};
  for (std::size_t k = 0; k < std::size(rows.listed); ++k) {
    if (rows.listed[k] == patchRow && label < s_aHumanChunkLabelTbl[patchRow].m_nNumChunkData) {
      disc.replaced = k;
      disc.pieces = tools::AnglerChunkFilePieces(patchRow, label, data + 6, patchLen);
      break;
    }
  }
  tools::AnglerScene scene(std::move(disc));
  Trap(scene.LoadRows(kind));
  HumanProc* h = scene.Make(kind, parts);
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
      scene.Frame();
      CheckAngler(h);
    }
    ++commands;
  }
  scene.Frame();
  scene.Draw();
  (void)h->GetRodPointPos();
  return 0;
}
