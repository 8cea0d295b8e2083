// A lure built from a fuzzed chunk file. Input (tools::LureFuzzInput): the
// model (mod 49), the label whose block data the rest replaces (0xFF or a
// label past the list: none), then the block bytes. The container stays
// sound; whatever a block holds, the creator builds the model or answers
// null, never crashing or reading outside a block. A built lure has both
// meshes, and two colour changes bring back the colour it began with; every
// motion the model's table names either fails its check or plays on the
// skeleton. Then the lure's motion is bound from the same file (its own
// checks, whether or not the model was built) and every kind is asked for
// and driven by moves taken from the input: the counter stays inside the
// motion and the speed factor finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/fuzzstderr.h"
#include "lib/lurepartscene.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "system/cdvdfile.h"
#include "system/material.h"
#include "system/meshframe.h"
#include "system/motion.h"

namespace {

void Trap(bool ok) {
  if (!ok) __builtin_trap();
}

// Every kind, each asked for and then driven for 32 frames (past a blend
// and a loop of the sample motions; the work of one input stays small) by
// moves from the input bytes (the last bits choose still or moved, the
// rod's side and a constrained request).
void DriveMotion(tools::LureScene& scene, ChunkLoad* load, LURE_KIND lure, RIG_KIND rig, const uint8_t* data,
                 std::size_t size) {
  MeshFrame* frame = MeshFrame::Create(scene.camera(), nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  LureMotion* m = LureMotion::Create(load, nullptr);
  Trap(frame != nullptr && m != nullptr);
  if (m->AttachLureMotion(frame, lure, rig)) {
    std::size_t at = 0;
    for (int k = 0; k < LureMotion::LMK_NUM; ++k) {
      const auto kind = static_cast<LureMotion::LURE_MOTION_KIND>(k);
      const uint8_t first = size > 0 ? data[at++ % size] : 0;
      if ((first & 1) != 0) {
        m->SetConstrainLureMotionKindState(kind);
      } else {
        m->SetLureMotionKindState(kind, (first & 2) != 0);
      }
      for (int step = 0; step < 32; ++step) {
        const uint8_t b = size > 0 ? data[at++ % size] : 0;
        const float move = static_cast<float>(b >> 3) * 0.05f;
        m->ControlLureMotion(POINT3D(move, 0, 0), (b & 1) != 0, false, false, false, (b & 2) != 0);
        const float ctr = m->GetMotionFrameCtr();
        Trap(ctr >= 0.0f && ctr <= static_cast<float>(m->GetMotionMaxNumFrame()) - 1.0f);
        Trap(std::isfinite(m->GetMotionSpeed()));
      }
    }
  } else {
    Trap(m->GetMotionEx() == nullptr && frame->GetMotion() == nullptr);
  }
  // Motions count their users in the blocks: gone before the loader is.
  LureMotion::Destroy(m);
  frame->DetachMotion();
}

}  // namespace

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
  const LURE_KIND lure = static_cast<LURE_KIND>(model < 19 ? model * 2 : 38 + (model - 19) % 5 * 2);
  const RIG_KIND rig = static_cast<RIG_KIND>(model < 19 ? 0 : (model - 19) / 5);
  const unsigned int num = lurechunk::LureChunkLabelNum(model);
  tools::LureScene scene(tools::LureArchive(model, label, tools::Bytes(data + 2, data + size)));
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
  DriveMotion(scene, load, lure, rig, data, size);
  ChunkLoad::Destroy(load);
  return 0;
}
