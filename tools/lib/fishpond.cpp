#include "lib/fishpond.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/fishchunks.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/camera.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/scratchpad.h"
#include "system/cameraex.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/orientationmeshframe.h"
#include "system/process.h"
#include "system/random.h"
#include "system/templatelib/vector.h"
#include "system/unionresource.h"
#include "system/viewport.h"

namespace tools {

namespace {

// Where every pond starts the game's random sequence (any fixed value).
constexpr unsigned int kPondRandState = 0x5EED0F15u;

// The pond the last pond left loaded: its chunk stays in the union area
// (see FishPond) and its labels in the union loader.
bool s_chunkLeft = false;

}  // namespace

bool FishPond::RestoreChunk(const Bytes& chunk) {
  if (!s_chunkLeft) return false;
  UnionResource* r = UnionResource::Instance();
  uint8_t* area = r->GetResourceBlock(0);
  if (r->GetNumResourceBlock() != 1 || area == nullptr ||
      r->GetResourceBlockSize(0) != static_cast<uint32_t>(chunk.size()) ||
      UnionChunkLoad::Instance()->GetRunStart(UnionChunkLoad::UCK_COMMON) < 0) {
    return false;
  }
  // The fish write into their blocks (a skeleton's handle, for one): the
  // bytes are put back as loaded, so the labels found in them are the ones
  // a fresh load would find, at the same places.
  std::memcpy(area, chunk.data(), chunk.size());
  return true;
}

struct FishPond::Setting {
  std::unique_ptr<DisplayList> list;
  std::unique_ptr<ScratchPad> spr;
  ViewPort* view = nullptr;
  CameraEx* cam = nullptr;
  FishCreator* creator = nullptr;
  unsigned int kinds = 0;
  // A kept one only: the heap's epoch it lives in, the heap bytes taken
  // with no pond on it, and the chunk's bytes once the models were made.
  uint32_t epoch = 0;
  std::size_t heapInUse = 0;
  Bytes chunk;

  void Use() {
    lpDL = list.get();
    SetSPR(spr.get());
  }
  // False when the fish models could not be made.
  bool Build(unsigned int fishKinds) {
    kinds = fishKinds;
    list = std::make_unique<DisplayList>();
    spr = std::make_unique<ScratchPad>();
    Use();
    // InitGame sets the screen up when the mode differs; a pond built again
    // (the fuzz target builds one per input) does not clear it again.
    if (GraphSetting::GetScreenMode() != SM_640x448_RGB32_Z24) GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    InitGame(false, SM_640x448_RGB32_Z24);
    view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    cam = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), view, nullptr);
    // Models of the kinds the pond holds only: building the others would be
    // most of a small pond's cost.
    creator = FishCreator::Create(nullptr, static_cast<CREATE_FISH_FLAG>(kinds), static_cast<CREATE_FISH_FLAG>(0),
                                  static_cast<CREATE_FISH_FLAG>(0));
    // Nothing in a pond moves the camera or its lights: its view is built
    // once here instead of every frame (the same matrices; three or four in
    // a hundred of a fuzz input's time).
    cam->Update();
    return creator != nullptr;
  }
  void Teardown() {
    if (creator != nullptr) FishCreator::Destroy(creator);
    creator = nullptr;
    if (list != nullptr) ExitGame();
    if (view != nullptr) ViewPort::Destroy(view);
    view = nullptr;
    cam = nullptr;
  }
};

std::unique_ptr<FishPond::Setting>& FishPond::Kept() {
  static std::unique_ptr<Setting> kept;
  return kept;
}

bool FishPond::WorldKept() { return Kept() != nullptr; }

void FishPond::DropWorld() {
  std::unique_ptr<Setting> s = std::move(Kept());
  if (s == nullptr) return;
  // A heap emptied under it (which the contract forbids) leaves nothing to
  // tear down: its objects are gone already.
  if (s->epoch == Heap::Epoch()) {
    s->Use();
    s->Teardown();
    Motion::ClearFrameDataCache();
    orvane::ReleaseVectorBlocks();
  }
  lpDL = nullptr;
  SetSPR(nullptr);
}

FishPond::FishPond(unsigned int n, LURE_KIND lure, RIG_KIND rig, bool keepChunk, bool keepWorld)
    : m_keepChunk(keepChunk || keepWorld) {
  // Generated once a process: the fuzz target builds a pond per input.
  static const Bytes chunk = FishChunkFile();
  unsigned int kinds = 0;
  for (unsigned int i = 0; i < n; ++i) kinds |= 1u << (i % FK_MAXNUM);
  std::unique_ptr<Setting>& kept = Kept();
  if (kept != nullptr &&
      (!keepWorld || kept->kinds != kinds || kept->epoch != Heap::Epoch() || !RestoreChunk(kept->chunk))) {
    DropWorld();
  }
  if (kept != nullptr) {
    // The root process went with the last pond's processes.
    m_setting = kept.get();
    m_setting->Use();
    Process::Init();
  } else {
    if (!RestoreChunk(chunk)) {
      UnionResource::Instance()->Reset();
      UnionChunkLoad::Instance()->Reset();
      uint8_t* area = UnionResource::Instance()->ReserveResource(static_cast<int>(chunk.size()));
      if (area == nullptr) return;
      std::memcpy(area, chunk.data(), chunk.size());
      UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON,
                                                   static_cast<int>(fishdata::kFishChunkLabelNum),
                                                   fishdata::ChunkLabels());
    }
    m_own = std::make_unique<Setting>();
    m_setting = m_own.get();
    if (!m_setting->Build(kinds)) return;
    if (keepWorld) {
      // What the set-up holds in the heap with no process on it: a pond
      // that leaves more behind drops the set-up (see ~FishPond).
      Process::ShutDown();
      Process::Clear();
      m_setting->heapInUse = Heap::InUse();
      m_setting->epoch = Heap::Epoch();
      const uint8_t* area = UnionResource::Instance()->GetResourceBlock(0);
      m_setting->chunk.assign(area, area + chunk.size());
      kept = std::move(m_own);
      Process::Init();
    }
  }
  // The game's random sequence is one global that only the engine's start
  // seeds (from the timer): without this a pond's draws (a fish let down
  // picks its rest and its way off at random) would follow on from every
  // pond before it, and the same input would play differently each time.
  SetRandState(kPondRandState);
  m_cam = m_setting->cam;
  m_lure = new LureOperatorProc();
  m_lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_lure->m_smpMeshFrame == nullptr) return;
  m_lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
  m_lure->m_smpMeshFrame->Enable(true);
  if (!m_lure->SetLureKind(lure, rig)) return;
  if (rig >= RK_TEXAS_RIG) {
    MeshFrame* sinker = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    if (sinker == nullptr) return;
    sinker->Enable(true);
    m_lure->m_smpRigMeshFrame = sinker;
  }
  m_line = new LineUpdateProc();
  m_lure->SetLineUpdateProc(m_line);
  m_lure->EnableLineUpdate(true);
  m_lure->m_RodEdgePos = POINT3D(0.0f, 10.0f, 40.0f, 1.0f);
  m_lure->m_fNowLineLength = 60.0f;
  m_boat.SetBoatPos(POINT3D(0.0f, 0.0f, 60.0f, 1.0f));
  for (unsigned int i = 0; i < n; ++i) {
    const auto kind = static_cast<FISH_KIND>(i % FK_MAXNUM);
    FishOperatorProc* f = FishOperatorProc::CreateFishOperatorProc(nullptr, m_cam, kind, nullptr);
    f->SetWaterSurfaceY(0.0f);
    const POINT3D at(static_cast<float>(i) * 8.0f - 4.0f * static_cast<float>(n), -15.0f, -30.0f, 1.0f);
    if (!f->DevelopFish(at, kind, FishOperatorProc::FISHSIZE(450.0f, 1500.0f, 0.0f, 0.0f), 0)) return;
    f->SetFishNormalTraceBasePointRange(at, 20.0f, 5.0f);
    f->ActiveFish();
    f->SetLureOperatorProc(m_lure);
    FishParticularMindProc* m = FishParticularMindProc::CreateFishParticularMindProc(nullptr, f, i);
    FishStatus fs;
    fs.m_nFishKind = kind;
    fs.m_fLength = 450.0f;
    fs.m_DaviPosi = at;
    fs.m_fHunger = 0.9f;
    fs.m_fRelaxation = 0.9f;
    fs.m_bSetDataFlg = 1;
    m->SetFishStatus(fs);
    m->SetBoatOperatorProc(&m_boat);
    m->SetThoughtStep(FishParticularMindProc::FTS2_RETRIEVE);
    m_fish.push_back(f);
    m_minds.push_back(m);
  }
  m_ok = true;
}

FishPond::~FishPond() {
  Process::ShutDown();
  Process::Clear();
  delete m_line;
  delete m_lure;
  std::unique_ptr<Setting>& kept = Kept();
  if (m_setting != nullptr && m_setting == kept.get()) {
    Motion::ClearFrameDataCache();
    // Anything of this pond still in the heap (a frame, a buffer) would
    // meet the next pond: the set-up goes instead, and the caller empties
    // the heap.
    if (Heap::InUse() != kept->heapInUse) DropWorld();
  } else {
    if (m_own != nullptr) m_own->Teardown();
    Motion::ClearFrameDataCache();
    orvane::ReleaseVectorBlocks();
  }
  // A kept set-up's models stand on the chunk: it stays while they do.
  s_chunkLeft = m_keepChunk && (m_ok || WorldKept());
  if (!s_chunkLeft) {
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
  }
  FishOperatorProc::ResetMoveCounts();
  lpDL = nullptr;
  SetSPR(nullptr);
}

void FishPond::PlaceLure(const POINT3D& p) {
  m_lure->m_smpMeshFrame->t = POINT3D(p.x, p.y, p.z, 1.0f);
  m_lure->m_LureTargetPos = m_lure->m_smpMeshFrame->t;
}

void FishPond::Frame() {
  Process::TranslateMessage();
  for (std::size_t i = 0; i < m_minds.size(); ++i) {
    FishParticularMindProc* m = m_minds[i];
    const POINT3D b = m_boat.GetBoatPos(), f = m_fish[i]->GetFishPosition();
    m->SetDistanceBoat(std::sqrt((b.x - f.x) * (b.x - f.x) + (b.y - f.y) * (b.y - f.y) + (b.z - f.z) * (b.z - f.z)));
    const FISH_ORDER_KIND order = m->GetFishStatus().m_NowStatus;
    if (order == FOK_WANT_TO_MOVING_LURE) {
      m->SetFishOrderMoveToLure();
      m->SetOrder(FOK_MOVE_TO_LURE);
    } else if (order == FOK_WANT_TO_BAIT_LURE) {
      m->SetFishOrderBaitLure();
      m->SetOrder(FOK_BAIT_LURE);
    }
  }
}

std::vector<std::pair<std::string, Bytes>> FishBiteSeeds() {
  // Header: lure, rig, world byte; then per frame: lure move x, y, z
  // (63.5 + 32 × units) and one scene call byte (see fuzz/fishbite.cpp).
  const auto seed = [](uint8_t lure, uint8_t rig, uint8_t world, int frames, uint8_t x, uint8_t y, uint8_t z,
                       uint8_t call) {
    Bytes b = {lure, rig, world};
    for (int i = 0; i < frames; ++i) {
      b.insert(b.end(), {x, y, z, static_cast<uint8_t>(i % 6 == 5 ? call : 0)});
    }
    return b;
  };
  return {
      {"reeled", seed(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, 0x11, 48, 64, 64, 48, 0)},
      {"stopped", seed(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 0x52, 48, 64, 62, 64, 1)},
      {"jerked", seed(LK_POPPER_N, RK_UNWEIGHTED_RIG, 0x93, 48, 90, 40, 30, 0x2F)},
      {"bitten", seed(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, 0x24, 48, 64, 64, 60, 0x99)},
      {"hooked", seed(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 0x35, 48, 60, 64, 64, 0xE1)},
      // Fish let down, who draw their rest and their way off at random: the
      // start-up check then also proves each pond starts the same sequence.
      {"letdown", seed(LK_POPPER_N, RK_UNWEIGHTED_RIG, 0x24, 24, 64, 64, 64, 0x47)},
  };
}

bool WriteFishBiteSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::path(dir) / "fishbite";
  fs::create_directories(base, ec);
  if (ec) return false;
  for (const auto& [name, bytes] : FishBiteSeeds()) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools
