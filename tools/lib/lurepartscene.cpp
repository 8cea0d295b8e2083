/*
 * Puts one model's lure file on a disc held in memory, loads a lure operator and its parts from
 * it, steps it frame by frame and tears it down. LureArchiveImage is such a disc: its sectors come
 * from a patched header, the shared archive or a spliced file laid after it. The LurePartScene
 * constructors that accept their arguments end in Build, which sets m_lure only when everything
 * succeeded, and the other methods test it. The sound hooks, the engine's registries and the kept
 * stage are shared by the whole process, so the destructor has to put them back in order.
 */
#include "lib/lurepartscene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "lib/commonchunk.h"
#include "lib/lurechunks.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cdvd.h"
#include "system/cdvdfile.h"
#include "system/displaylist.h"
#include "system/filebinder.h"
#include "system/filebindermanager.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/hostfile.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/unionresource.h"
#include "system/viewport.h"

extern DisplayList* lpDL;

namespace tools {

namespace {

// Take the place of the operator's two sound hooks while a scene lives: Build swaps them in and
// the destructor puts the saved ones back.
int Silent(int) { return 0; }
int SilentPos(int, uint8_t) { return 0; }

}  // namespace

namespace {

// Where the archive lives on the disc (where the scenes' loader reads it).
constexpr uint32_t kLureArchiveLsn = 24;
constexpr std::size_t kSector = platform::DiscImage::kSectorSize;

// Builds a model's archive on the first request and keeps it for the rest of the process. Images
// copy the shared pointer, so they read one set of bytes. The index is not checked here: model
// must be below kModelNum, which LureArchive tests first.
const std::shared_ptr<const Bytes>& LureArchiveBytes(unsigned int model) {
  static std::shared_ptr<const Bytes> archives[lurechunk::kModelNum];
  if (archives[model] == nullptr) {
    archives[model] = std::make_shared<const Bytes>(
        WriteBinder({{"LURE.CHK", LureChunkFile(static_cast<int>(model))}}));
  }
  return archives[model];
}

// A model's archive with its one file replaced by a spliced one: the header
// sectors copied with the file's record pointing past the archive's end,
// the rest of the archive read in place, the spliced file after it, read
// run by run.
class LureArchiveImage final : public platform::DiscImage {
 public:
  LureArchiveImage(unsigned int model, unsigned int label, Bytes patch)
      : m_archive(LureArchiveBytes(model)), m_patch(std::move(patch)) {
    SetOrigin("lure archive");
    const Bytes& a = *m_archive;
    m_archiveSectors = static_cast<uint32_t>(a.size() / kSector);  // written in whole sectors
    // The header's length in sectors is read at byte 8 of the archive and capped at the archive's
    // own size, so the copy below cannot run past its end.
    const uint32_t headerSectors = std::min(GetU32(a, 8), m_archiveSectors);
    m_header.assign(a.begin(), a.begin() + std::ptrdiff_t{headerSectors} * kSector);
    SpliceLureChunkFile(static_cast<int>(model), static_cast<int>(label), m_patch, &m_file);
    uint32_t tailSectors = 0;
    // Without runs there is no spliced file: the record stays as it was, the tail is empty and the
    // disc serves the archive's own file. The record must also lie whole inside the copied header,
    // since it is patched there.
    if (!m_file.runs.empty() && BinderEntryOffset(0) + kBinderEntrySize <= m_header.size()) {
      const std::size_t e = BinderEntryOffset(0);
      tailSectors = SectorsFor(m_file.size);
      // The start is counted in sectors from the archive's beginning, not the disc's. For an
      // archive of 100 sectors it becomes 100, which lies at disc sector 124; ReadSectors turns
      // 124 back into 100, finds it past the archive and reads the spliced file from byte 0.
      PutU32(m_header, e + 256, m_archiveSectors);
      PutU32(m_header, e + 260, static_cast<uint32_t>(m_file.size));
      PutU32(m_header, e + 264, tailSectors * static_cast<uint32_t>(kSector));
    }
    m_numSectors = kLureArchiveLsn + m_archiveSectors + tailSectors;
    Entry entry;
    platform::NormalizeDiscPath("\\PIKRA\\DAVI.FBD", &entry.path);
    entry.lsn = kLureArchiveLsn;
    // The tail is counted in, so the archive's entry on the disc covers the spliced file too.
    entry.size = static_cast<uint32_t>(a.size() + std::size_t{tailSectors} * kSector);
    AddEntry(std::move(entry), nullptr);
    FinishEntries();
  }
  uint32_t NumSectors() const override { return m_numSectors; }
  bool ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) override {
    // Tested in two halves so that lsn + count cannot overflow: with 130 sectors, lsn 129 and a
    // count of 0xFFFFFFFF are refused because one sector remains. A range that does not fit whole
    // fails before anything is written to out.
    if (lsn > m_numSectors || count > m_numSectors - lsn) return false;
    for (uint32_t i = 0; i < count; ++i, out += kSector) {
      const uint32_t s = lsn + i;
      const std::size_t rel = s >= kLureArchiveLsn ? s - kLureArchiveLsn : 0;
      if (s < kLureArchiveLsn) {
        std::memset(out, 0, kSector);
      } else if (rel * kSector < m_header.size()) {
        // Header sectors come from this image's own copy, because the shared archive still holds
        // the unpatched record.
        std::memcpy(out, m_header.data() + rel * kSector, kSector);
      } else if (rel < m_archiveSectors) {
        std::memcpy(out, m_archive->data() + rel * kSector, kSector);
      } else {
        ReadFile((rel - m_archiveSectors) * kSector, out);
      }
    }
    return true;
  }

 private:
  // One sector of the spliced file from byte `at`, zeros past its end.
  void ReadFile(std::size_t at, uint8_t* out) const {
    // done counts the bytes written and start is the current run's offset in the file. Taking
    // 2048-byte sectors, runs of 3000 and 500 bytes and at = 2048: the first run gives its last
    // 952 bytes, the second all 500, and the remaining 596 are zeroed after the loop.
    std::size_t done = 0, start = 0;
    for (const ByteRun& r : m_file.runs) {
      const std::size_t end = start + r.size;
      if (at + done < end && done < kSector) {
        const std::size_t from = at + done - start;
        const std::size_t n = std::min(r.size - from, kSector - done);
        // A run with no source pointer stands for a stretch of zeros.
        if (r.from == nullptr) {
          std::memset(out + done, 0, n);
        } else {
          std::memcpy(out + done, r.from + from, n);
        }
        done += n;
      }
      start = end;
    }
    std::memset(out + done, 0, kSector - done);
  }

  std::shared_ptr<const Bytes> m_archive;
  Bytes m_patch;  // the runs read it in place
  SplicedLureFile m_file;
  uint32_t m_archiveSectors = 0;
  uint32_t m_numSectors = 0;
  Bytes m_header;
};

}  // namespace

std::unique_ptr<platform::DiscImage> LureArchive(unsigned int model, unsigned int label, Bytes patch) {
  // Keeps the index into the per-model archives in range; the scene constructors take the null
  // disc as a failure.
  if (model >= lurechunk::kModelNum) return nullptr;
  return std::make_unique<LureArchiveImage>(model, label, std::move(patch));
}

LureScene::LureScene(std::unique_ptr<platform::DiscImage> disc)
    : SceneEngine(std::move(disc), POINT3D(380, 190, 330), POINT3D(0, 100, 120)) {}

void PrepareLureArchives() {
  // Each image is dropped at once. What lasts is the archive that LureArchiveBytes stored while
  // the image was being constructed.
  for (unsigned int model = 0; model < lurechunk::kModelNum; ++model) (void)LureArchive(model, 0, {});
}

// An out-of-range model passes on a null scene, and the private constructor then returns before
// Build, leaving ok() false. The archive here is made from the caller's file, not taken from the
// ones LureArchive shares.
LurePartScene::LurePartScene(unsigned int model, const Bytes& file, bool effectModels)
    : LurePartScene(model,
                    model < lurechunk::kModelNum
                        ? std::make_unique<LureScene>(MakeSharedArchiveImage(SharedArchive{
                              std::make_shared<const Bytes>(WriteBinder({{"LURE.CHK", file}})), ~std::size_t{0}, {}}))
                        : nullptr,
                    effectModels) {}

// The stage with its two baselines, the heap use and video blocks from before any scene was built
// on it. The destructor compares against them to tell whether a scene left something behind.
struct LurePartScene::KeptStage {
  std::unique_ptr<LureScene> scene;
  std::size_t heapInUse = 0;
  std::vector<uint64_t> videoBlocks;
};

std::unique_ptr<LurePartScene::KeptStage>& LurePartScene::Kept() {
  static std::unique_ptr<KeptStage> kept;
  return kept;
}

bool LurePartScene::StageKept() { return Kept() != nullptr; }

void LurePartScene::DropStage() { Kept().reset(); }

LurePartScene::LurePartScene(unsigned int model, std::unique_ptr<platform::DiscImage> disc, bool effectModels,
                             bool keepStage) {
  if (model >= lurechunk::kModelNum || disc == nullptr) return;
  // Effect models rule out a kept stage: the destructor's kept path returns before the step that
  // resets the common chunk.
  if (!keepStage || effectModels) {
    m_scene = std::make_unique<LureScene>(std::move(disc));
    Build(model, effectModels);
    return;
  }
  std::unique_ptr<KeptStage>& kept = Kept();
  if (kept == nullptr) {
    auto stage = std::make_unique<KeptStage>();
    stage->scene = std::make_unique<LureScene>(std::move(disc));
    // Measured once the stage is up and before Build adds the scene's own blocks, so a scene that
    // frees all it took comes back to exactly these values.
    stage->heapInUse = Heap::InUse();
    stage->videoBlocks = SceneVideoBlocks();
    kept = std::move(stage);
  } else {
    SceneEngine::InsertDisc(std::move(disc));
  }
  // Set only when Kept() holds a stage, because the destructor dereferences it untested when
  // m_kept is true.
  m_kept = true;
  Build(model, false);
}

LurePartScene::LurePartScene(unsigned int model, std::unique_ptr<LureScene> scene, bool effectModels)
    : m_scene(std::move(scene)) {
  if (model >= lurechunk::kModelNum) return;
  Build(model, effectModels);
}

void LurePartScene::Build(unsigned int model, bool effectModels) {
  // The common chunk has to be in place before the effect managers are created further down, since
  // their models come from it. Both registries are emptied first, so the load does not start on
  // top of earlier contents.
  if (effectModels) {
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
    m_common = LoadSharedCommonChunk(m_commonNames, m_commonLabels);
  }
  // Saved before the operator exists. The failure returns below leave the silent hooks in, and the
  // destructor restores the saved ones for those scenes too.
  m_savedSdSet = LureOperatorProc::s_pfnSdSet;
  m_savedSdSetPos = LureOperatorProc::s_pfnSdSetPos;
  LureOperatorProc::s_pfnSdSet = Silent;
  LureOperatorProc::s_pfnSdSetPos = SilentPos;
  ChunkLoad2* load = ChunkLoad2::Create();
  load->SetChunkLoadInfo("LURE.CHK", static_cast<int>(lurechunk::LureChunkLabelNum(model)),
                         lurechunk::LureChunkLabelList(model));
  bool loaded = false;
  // Each unsuccessful try drives the disc files once so that the read can advance. The count
  // bounds the wait: a file that never completes ends here without a lure instead of hanging.
  for (int i = 0; i < 100000 && !(loaded = load->LoadChunkData()); ++i) CdvdFile::Drive();
  if (!loaded) {
    ChunkLoad2::Destroy(load);
    return;
  }
  // Models 0 to 18 are single lures with rig 0 and kind model * 2. From 19 on they run through
  // five kinds for each of six rigs: model 27 is 8 past 19, so its kind is 38 + 3 * 2 = 44 and its
  // rig is 1. The last, 48, gives kind 46 and rig 5.
  const auto kind = static_cast<LURE_KIND>(model < 19 ? model * 2 : 38 + (model - 19) % 5 * 2);
  const auto rig = static_cast<RIG_KIND>(model < 19 ? 0 : (model - 19) / 5);
  m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  // Both cameras are created on the one view, so the destructor destroys them before it.
  m_camera = CameraEx::CreateHandle(POINT3D(0, 3, 25, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  m_select = CameraEx::CreateHandle(POINT3D(0, 3, 25, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  auto* lure = new LureOperatorProc();
  lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
  // The operator has not been given the loader yet, so on a refusal the two are destroyed
  // separately. The view and cameras stay in their members for the destructor.
  if (!lure->SetLureKind(kind, rig)) {
    delete lure;
    ChunkLoad2::Destroy(load);
    return;
  }
  lure->m_smpChunkLoad = load;
  lure->m_lpCameraEx = m_camera;
  lure->m_lpSelectLureCameraEx = m_select;
  lure->m_smpSelectLureMeshFrame = MeshFrame::Create(m_select, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  lure->m_smpLureAppendModelCreator = LureAppendModelCreator::Create(load, kind, rig);
  lure->m_smpSelectLureLine1 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine2 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine3 = Line::Create(m_select, 16, 0x1);
  lure->m_smpSelectLureLine4 = Line::Create(m_select, 16, 0x1);
  lure->m_bEnableSelectLureLine = 1;
  lure->SetLureEnableSoundEffect(true);
  // Each slot gets a manager of its own, all of the same effect kind on the game camera.
  for (unsigned int slot = 0; slot < LureOperatorProc::kEffectSlotNum; ++slot) {
    lure->SetLureEffectManagerProc(EffectManagerProc::CreateEffectManagerProc(
                                       nullptr, m_camera, EffectManagerProc::EF_RIPPLE_SMALL, 2, nullptr),
                                   slot);
  }
  lure->SetSoftLureAppendSetting();
  lure->SetHardLureAppendSetting();
  // A fixed setting to start from: the surface at height 0, the rod tip 8 above it and 30 away
  // along z, and a line length of 30.
  lure->m_nLureTransState = LureOperatorProc::LTRANS_NORMAL;
  lure->m_fWaterSurface_Y = 0.0f;
  lure->m_fNowLineLength = 30.0f;
  lure->m_RodEdgePos = POINT3D(0.0f, 8.0f, 30.0f, 1.0f);
  // Stored last, so ok() is true only for a lure that went through the whole set-up.
  m_lure = lure;
}

LurePartScene::~LurePartScene() {
  // Models and motions are used in place from the loader's blocks: the
  // loader goes after everything that refers to them.
  ChunkLoad2* load = m_lure != nullptr ? m_lure->m_smpChunkLoad.release() : nullptr;
  delete m_lure;
  ChunkLoad2::Destroy(load);
  if (m_camera != nullptr) Camera::Destroy(m_camera);
  if (m_select != nullptr) Camera::Destroy(m_select);
  if (m_view != nullptr) ViewPort::Destroy(m_view);
  // The saved pointers are still null when the constructor returned before Build, and then the
  // hooks were not replaced.
  if (m_savedSdSet != nullptr) LureOperatorProc::s_pfnSdSet = m_savedSdSet;
  if (m_savedSdSetPos != nullptr) LureOperatorProc::s_pfnSdSetPos = m_savedSdSetPos;
  if (m_kept) {
    // What the stage's teardown and the next stage's set-up would empty:
    // the processes (the effect managers), the frame cache (its entries are
    // keyed by block addresses the next file's blocks may take again) and
    // the texture memory's residents. The file table is emptied when the
    // next scene puts its disc in.
    Process::ShutDown();
    Process::Clear();
    Motion::ClearFrameDataCache();
    TextureImage::InvalidateTMem();
    Process::Init();
    // Compared only after the processes, frame cache and texture memory are emptied, so what they
    // held does not count as left behind. Any difference drops the stage, and the reference kept
    // is dead from then on.
    const KeptStage& kept = *Kept();
    if (Heap::InUse() != kept.heapInUse || SceneVideoBlocks() != kept.videoBlocks) DropStage();
    return;
  }
  // The effects' models are read from the common blocks: they go with the
  // scene's processes before the blocks do.
  m_scene.reset();
  if (m_common) {
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
  }
}

void LurePartScene::Step(const POINT3D& move, unsigned int kind, bool rodAction) {
  if (m_lure == nullptr) return;
  LureOperatorProc& l = *m_lure;
  POINT3D& t = l.m_smpMeshFrame->t;
  // The move is relative: it adds to where the last step left the frame, and w is set back to 1.
  t = POINT3D(t.x + move.x, t.y + move.y, t.z + move.z, 1.0f);
  l.m_LureMoveValue = move;
  l.m_fLureMoveValue = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
  l.m_bLureMoved = l.m_fLureMoveValue > 0.0f ? 1 : 0;
  l.m_bRodAction = rodAction ? 1 : 0;
  l.m_LureTargetPos = t;
  // Wrapped so that any number names a motion. The same number then selects the appended parts'
  // motion, so the two enums have to agree in order.
  const auto k = static_cast<LureMotion::LURE_MOTION_KIND>(kind % LureMotion::LMK_NUM);
  l.m_smpLureMotion->ChangeMotion(k, false, false, 0.0f, false, false);
  l.ControlLureAppendMotion(static_cast<LURE_APPEND_MOTION_KIND>(k), 1.0f);
  // m_fCtr counts the frames of one unbroken run of the action motion, and its zero triggers the
  // set-up. Steps of action, action, other, action use frames 0, 1, none and 0, with the set-up
  // run twice.
  if (k == LureMotion::LMK_ACTION) {
    if (m_fCtr == 0.0f) l.CalcMotionPassParmInit();
    l.CalcTransRotMotionPass(m_fCtr);
    m_fCtr += 1.0f;
  } else {
    m_fCtr = 0.0f;
  }
  l.SetLureHitObstacleSE();
  l.CheckLureOverWaterSurface();
  l.CalcHookPosition();
  l.CalcHookRotation();
  l.CalcDoubleSwisherPropellerRotation();
  l.SetLureEffect();
  l.SetLureSoundEffect();
  l.ControlLureSelect();
}

namespace {

// The part frames a step places: the lure's, its hooks', split ring's,
// rig's, the preview's hooks' and the front propeller's (null when the
// lure has none).
std::array<const MeshFrame*, 8> LurePartFrames(const LureOperatorProc& l) {
  // Digest folds the frames in this order, so reordering or adding entries changes its results.
  return {l.m_smpMeshFrame,
          l.m_asmpHookMeshFrame[0],
          l.m_asmpHookMeshFrame[1],
          l.m_smpSplitRingMeshFrame,
          l.m_smpRigMeshFrame,
          l.m_asmpSelectLureHookMeshFrame[0],
          l.m_asmpSelectLureHookMeshFrame[1],
          l.m_smpDoubleSwisherFrontPropellerMeshFrame};
}

}  // namespace

uint64_t LurePartScene::Digest(uint64_t h) const {
  if (m_lure == nullptr) return h;
  const LureOperatorProc& l = *m_lure;
  for (const MeshFrame* f : LurePartFrames(l)) {
    // A missing part folds in as three -1 values instead of being skipped, so its place in the
    // sequence is kept.
    const float t[3] = {f != nullptr ? f->t.x : -1.0f, f != nullptr ? f->t.y : -1.0f, f != nullptr ? f->t.z : -1.0f};
    h = FoldDigest(h, t, sizeof t);
  }
  const float ring[6] = {l.m_SplitRingLineEyePos.x, l.m_SplitRingLineEyePos.y, l.m_SplitRingLineEyePos.z,
                         l.m_SplitRingDirection.x,  l.m_SplitRingDirection.y,  l.m_SplitRingDirection.z};
  h = FoldDigest(h, ring, sizeof ring);
  for (unsigned int slot = 0; slot < LureOperatorProc::kEffectSlotNum; ++slot) {
    const EffectManagerProc* e = l.GetLureEffectManagerProc(slot);
    // An empty slot folds in -1 plays and index -2.
    const int play[2] = {e != nullptr ? static_cast<int>(e->GetPlayCount()) : -1,
                         e != nullptr ? e->GetLastPlay().index : -2};
    h = FoldDigest(h, play, sizeof play);
  }
  return h;
}

bool LurePartScene::Finite() const {
  // Without a lure there is nothing to test, and missing parts are skipped the same way below.
  if (m_lure == nullptr) return true;
  const LureOperatorProc& l = *m_lure;
  for (const MeshFrame* f : LurePartFrames(l)) {
    if (f != nullptr && !(std::isfinite(f->t.x) && std::isfinite(f->t.y) && std::isfinite(f->t.z))) return false;
  }
  return std::isfinite(l.m_SplitRingLineEyePos.x) && std::isfinite(l.m_SplitRingDirection.x);
}

}  // namespace tools
