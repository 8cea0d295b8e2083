// A lure built from a fuzzed chunk file. Input (tools::LureFuzzInput): the
// model (mod 49), the label whose block data the rest replaces (0xFF or a
// label past the list: none), then the block bytes. The container stays
// sound; whatever a block holds, the creator builds the model or answers
// null, never crashing or reading outside a block. A built lure has both
// meshes, and two colour changes bring back the colour it began with; every
// motion the model's table names either fails its check or plays on the
// skeleton.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/anglerscene.h"
#include "lib/lurechunks.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "system/cdvdfile.h"
#include "system/material.h"
#include "system/motion.h"

namespace {

void Trap(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned int model = data[0] % lurechunk::kModelNum;
  const unsigned int label = data[1];
  const LURE_KIND lure = static_cast<LURE_KIND>(model < 19 ? model * 2 : 38 + (model - 19) % 5 * 2);
  const RIG_KIND rig = static_cast<RIG_KIND>(model < 19 ? 0 : (model - 19) / 5);
  const unsigned int num = lurechunk::LureChunkLabelNum(model);
  const tools::Bytes patch(data + 2, data + size);
  const tools::Bytes file = label < num ? tools::LureChunkFileWithBlock(static_cast<int>(model), static_cast<int>(label), patch)
                                        : tools::LureChunkFile(static_cast<int>(model));
  tools::AnglerScene scene({{"LURE.CHK", file}});
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("LURE.CHK", static_cast<int>(num), lurechunk::LureChunkLabelList(model));
  bool loaded = false;
  for (int i = 0; i < 100000 && !(loaded = load->LoadChunkData()); ++i) CdvdFile::Drive();
  Trap(loaded);
  LureModelCreator* c = LureModelCreator::Create(lure, rig, load, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
  if (c != nullptr) {
    Trap(c->GetLureMesh() != nullptr && c->GetSelectLureMesh() != nullptr);
    const TextureImage* first = c->GetMaterialStage()->GetCommand(0).m_lpPaletteImage;
    c->ChangeColor();
    c->ChangeColor();
    Trap(c->GetMaterialStage()->GetCommand(0).m_lpPaletteImage == first);
    const uint32_t joint = lurechunk::s_nLureJointInfo_LABEL[model];
    for (const LURE_MOTION_TBL& e : lurechunk::s_LureMotionTbl[model]) {
      if (e.m_nLabel == 0) continue;
      const auto l = static_cast<uint32_t>(e.m_nLabel);
      // The creator checked these blocks: each motion plays.
      Motion* m = Motion::Create(load->GetJointInfo(joint), load->GetChunkDataSize(joint), load->GetMotionData(l),
                                 load->GetChunkDataSize(l));
      Trap(m != nullptr);
      delete m;
    }
    LureModelCreator::Destroy(c);
  }
  ChunkLoad::Destroy(load);
  return 0;
}
