#include "lib/anglerscene.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/anglerchunks.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/camera.h"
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
#include "system/viewport.h"
#include "system_davi/gamework.h"

extern DisplayList* lpDL;

namespace tools {

namespace {

// Where the archive lives on the scene's disc.
constexpr uint32_t kArchiveLsn = 24;
constexpr const char* kArchivePath = "\\PIKRA\\DAVI.FBD";

// A disc holding one shared archive (see SharedArchive): its header
// sectors copied (with the replaced file's record changed), the rest read
// in place, the replacement after the archive's end.
class SharedArchiveImage final : public platform::DiscImage {
 public:
  explicit SharedArchiveImage(SharedArchive disc) : m_archive(std::move(disc.archive)) {
    SetOrigin("shared archive");
    const Bytes& a = *m_archive;
    m_archiveSectors = static_cast<uint32_t>(a.size() / kSectorSize);  // written in whole sectors
    const uint32_t headerSectors = std::min(GetU32(a, 8), m_archiveSectors);
    m_header.assign(a.begin(), a.begin() + std::ptrdiff_t{headerSectors} * kSectorSize);
    if (disc.replaced < GetU32(a, 12) && BinderEntryOffset(disc.replaced) + kBinderEntrySize <= m_header.size()) {
      const std::size_t e = BinderEntryOffset(disc.replaced);
      std::size_t size = disc.replacement.size();
      if (!disc.pieces.empty()) {
        size = 0;
        for (const FilePiece& p : disc.pieces) size += p.size;
        m_pieces = std::move(disc.pieces);
      } else {
        m_tail = std::move(disc.replacement);
      }
      const uint32_t sectors = SectorsFor(size);
      PutU32(m_header, e + 256, m_archiveSectors);
      PutU32(m_header, e + 260, static_cast<uint32_t>(size));
      PutU32(m_header, e + 264, sectors * kSectorSize);
      m_tailSectors = sectors;
      if (m_pieces.empty()) m_tail.resize(std::size_t{sectors} * kSectorSize, 0);
    }
    m_numSectors = kArchiveLsn + m_archiveSectors + m_tailSectors;
    Entry entry;
    platform::NormalizeDiscPath(kArchivePath, &entry.path);
    entry.lsn = kArchiveLsn;
    entry.size = static_cast<uint32_t>(a.size() + std::size_t{m_tailSectors} * kSectorSize);
    AddEntry(std::move(entry), nullptr);
    FinishEntries();
  }
  uint32_t NumSectors() const override { return m_numSectors; }
  // One sector of the replacement read from its pieces, from byte `at`;
  // zeros past their end.
  void ReadPieces(std::size_t at, uint8_t* out) const {
    const std::size_t sector = kSectorSize;
    std::size_t start = 0, filled = 0;
    for (const FilePiece& p : m_pieces) {
      if (filled == sector) break;
      const std::size_t end = start + p.size;
      if (at + filled < end) {
        const std::size_t from = at + filled - start;
        const std::size_t n = std::min(end - (at + filled), sector - filled);
        std::memcpy(out + filled, (p.data != nullptr ? p.data : p.bytes) + from, n);
        filled += n;
      }
      start = end;
    }
    std::memset(out + filled, 0, sector - filled);
  }
  bool ReadSectors(uint32_t lsn, uint32_t count, uint8_t* out) override {
    if (lsn > m_numSectors || count > m_numSectors - lsn) return false;
    for (uint32_t i = 0; i < count; ++i, out += kSectorSize) {
      const uint32_t s = lsn + i;
      const uint8_t* from = nullptr;
      if (s >= kArchiveLsn) {
        const std::size_t rel = s - kArchiveLsn;
        if (rel * kSectorSize < m_header.size()) {
          from = m_header.data() + rel * kSectorSize;
        } else if (rel < m_archiveSectors) {
          from = m_archive->data() + rel * kSectorSize;
        } else if (m_pieces.empty()) {
          from = m_tail.data() + (rel - m_archiveSectors) * kSectorSize;
        } else {
          ReadPieces((rel - m_archiveSectors) * kSectorSize, out);
          continue;
        }
      }
      if (from != nullptr) {
        std::memcpy(out, from, kSectorSize);
      } else {
        std::memset(out, 0, kSectorSize);
      }
    }
    return true;
  }

 private:
  std::shared_ptr<const Bytes> m_archive;
  uint32_t m_archiveSectors = 0;
  uint32_t m_numSectors = 0;
  uint32_t m_tailSectors = 0;
  Bytes m_header;
  Bytes m_tail;
  std::vector<FilePiece> m_pieces;
};

// GameWork as a reset leaves it, from the scene's last reset. It is plain
// data (tables, enums, pointers to static text), so equal bytes are an
// equal state: a scene resets it only when something changed it since, as
// the angler and rod processes only read it (rebuilding its tables was a
// twentieth of a rod fuzz input).
void ResetGameWork() {
  static unsigned char s_asReset[sizeof(GameWork)];
  static bool s_taken = false;
  GameWork* gw = GameWork::Instance();
  const auto* now = reinterpret_cast<const unsigned char*>(gw);
  if (s_taken && std::memcmp(now, s_asReset, sizeof(GameWork)) == 0) return;
  gw->Reset();
  std::memcpy(s_asReset, now, sizeof(GameWork));
  s_taken = true;
}

}  // namespace

std::unique_ptr<platform::DiscImage> MakeSharedArchiveImage(SharedArchive disc) {
  return std::make_unique<SharedArchiveImage>(std::move(disc));
}

AnglerScene::AnglerScene(SharedArchive disc, const POINT3D& eye, const POINT3D& target) {
  Init(MakeSharedArchiveImage(std::move(disc)), eye, target);
}

AnglerScene::AnglerScene(const std::vector<BinderFile>& files, const POINT3D& eye, const POINT3D& target) {
  std::vector<BinderFile> own;
  if (files.empty()) AddAnglerChunkFiles(own);
  auto img = std::make_unique<platform::MemoryDiscImage>();
  std::string error;
  img->AddFile(kArchivePath, kArchiveLsn, WriteBinder(files.empty() ? own : files), &error);
  Init(std::move(img), eye, target);
}

SceneEngine::SceneEngine(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target,
                         void (*afterHeap)(), void (*afterProcesses)())
    : m_afterProcesses(afterProcesses) {
  platform::Kernel::Reset();
  Cdvd::ResetCDVDSemaphore();
  platform::Disc::Instance().Reset();
  FileBinderManager::Instance()->Finalize();
  FileBinder::InitResource();
  CdvdFile::InitResource();
  HostFile::InitResource();
  platform::Disc::Instance().Insert(std::move(image));
  Cdvd::Init();
  char message[256] = "";
  FileBinderManager::Instance()->Initialize(message, sizeof message);

  Heap::Clear();
  Motion::ClearFrameDataCache();
  if (afterHeap != nullptr) afterHeap();
  m_dl = std::make_unique<DisplayList>();
  m_spr = std::make_unique<ScratchPad>();
  m_savedDL = lpDL;
  m_savedSPR = GetSPR();
  lpDL = m_dl.get();
  SetSPR(m_spr.get());
  m_dl->Open();
  platform::gs::TheGs().Reset();
  platform::gs::TheDma().Reset();
  GSHeap::Init(0x69000);
  Texture::Init();
  MultiTexture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  Mesh::Init();
  Camera::Init();
  m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_cam = Camera::CreateHandle(eye, target, POINT3D(0, 1, 0), m_view, nullptr);
  MeshFrame::Reserve(4096);
  Process::Init();
}

SceneEngine::~SceneEngine() {
  Process::ShutDown();
  Process::Clear();
  if (m_afterProcesses != nullptr) m_afterProcesses();
  MeshFrame::Release();
  ViewPort::Destroy(m_view);
  Camera::Exit();
  Mesh::Exit();
  TextureImage::ReleaseTMem();
  GSHeap::Clear();
  lpDL = m_savedDL;
  SetSPR(m_savedSPR);
  CdvdFile::CloseAll();
  FileBinderManager::Instance()->Finalize();
  platform::Disc::Instance().Reset();
  Motion::ClearFrameDataCache();
  Heap::Clear();
}

void AnglerScene::Init(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target) {
  m_engine = std::make_unique<SceneEngine>(std::move(image), eye, target, &ResetGameWork, &HumanChunkLoader::Destroy);
  m_dl = m_engine->displayList();
  m_cam = m_engine->camera();
  HumanChunkLoader::Create();
}

AnglerScene::~AnglerScene() = default;

bool AnglerScene::LoadRows(unsigned int kind) {
  const bool woman = kind >= 4;
  HumanChunkLoader* l = GetHumanChunkLoader();
  for (int row : {HumanProc::ChooseHumanChunkKind(kind), woman ? 7 : 6, woman ? 13 : 12, woman ? 9 : 8,
                  woman ? 11 : 10, woman ? 68 : 67, RodReelProc::kModelRow, RodReelProc::kMotionRow,
                  kRodTextureRow, kReelTextureRow}) {
    l->LoadChunkData(row);
    int steps = 0;
    while (!l->CheckLoadChunkData(row)) {
      if (++steps > 200000) return false;
      CdvdFile::Drive();
    }
  }
  return true;
}

HumanProc* AnglerScene::Make(unsigned int kind, unsigned int parts, bool shadow, bool rod) {
  HumanProc* h = HumanProc::Create(nullptr, kind, parts, m_cam, m_cam, m_cam, nullptr, shadow);
  if (h == nullptr || !rod) return h;
  // As the rod-and-reel creator hangs them: on the body, the hand for the
  // landings, told to stand.
  HumanChunkLoader* l = GetHumanChunkLoader();
  m_rod = RodReelProc::Create(nullptr, 0, 0, m_cam, h->GetHumanPartsMeshFrame(0), false,
                              l->GetChunkLoadPtr(kRodTextureRow), l->GetChunkLoadPtr(kReelTextureRow), false);
  m_rod->m_bWoman = h->IsWoman();
  m_rod->m_pHandMF = h->GetHumanPartsMeshFrame(1);
  m_rod->SetRodMotion(HUMAN_STANDINIT, 13);
  h->SetRod(m_rod);
  return h;
}

void AnglerScene::Frame() {
  Process::TranslateMessage();
  MeshFrame::CameraArray cams;
  cams.push_back(m_cam);
  m_cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cams);
}

std::size_t AnglerScene::Draw() {
  m_cam->Update();
  m_dl->Open();
  ViewPort* v = m_cam->m_lpViewPort;
  v->FillScissorDL();
  if (m_cam->m_lpClipRegion != nullptr) m_cam->m_lpClipRegion->FillClipRegionDL(v);
  v->FillScreenMatrix(m_cam->m_lpClipRegion);
  m_cam->FillCameraMatrix();
  m_cam->m_light.FillDisplayList();
  v->FillCanonicalMatrix(m_cam->m_lpClipRegion);
  v->FillViewPortMatrix();
  MeshFrame::CameraArray cams;
  cams.push_back(m_cam);
  m_cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cams);
  for (uint32_t k = 0; k < m_cam->m_mfVector.m_nNumElement; ++k) {
    MeshFrame* f = m_cam->m_mfVector[k];
    f->m_lpViewingCamera = m_cam;
    f->FillDisplayList();
  }
  m_dl->Close();
  return static_cast<std::size_t>(reinterpret_cast<const char*>(m_dl->GetCurrentPtr()) -
                                  reinterpret_cast<const char*>(m_dl->GetStartPtr()));
}

}  // namespace tools
