#include "lib/anglerscene.h"

#include <algorithm>
#include <cstdio>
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

}  // namespace

// A disc holding one shared archive (see SharedArchive): its header
// sectors copied (with the replaced file's record changed), the rest read
// in place, the replacement after the archive's end. The archive's extent
// on the disc may leave room past its end for a later replacement
// (Replace), so that a scene kept across inputs changes the replaced file
// without a new disc.
class SharedArchiveImage final : public platform::DiscImage {
 public:
  // `roomSectors`: the sectors past the archive any replacement may take
  // (at least the first replacement's).
  SharedArchiveImage(SharedArchive disc, uint32_t roomSectors) : m_archive(std::move(disc.archive)) {
    SetOrigin("shared archive");
    const Bytes& a = *m_archive;
    m_archiveSectors = static_cast<uint32_t>(a.size() / kSectorSize);  // written in whole sectors
    const uint32_t headerSectors = std::min(GetU32(a, 8), m_archiveSectors);
    m_header.assign(a.begin(), a.begin() + std::ptrdiff_t{headerSectors} * kSectorSize);
    m_roomSectors = std::max(roomSectors, Listed(disc.replaced) ? SectorsFor(SizeOf(disc.replacement, disc.pieces)) : 0u);
    m_numSectors = kArchiveLsn + m_archiveSectors + m_roomSectors;
    Entry entry;
    platform::NormalizeDiscPath(kArchivePath, &entry.path);
    entry.lsn = kArchiveLsn;
    entry.size = static_cast<uint32_t>(a.size() + std::size_t{m_roomSectors} * kSectorSize);
    AddEntry(std::move(entry), nullptr);
    FinishEntries();
    Replace(disc.replaced, std::move(disc.replacement), std::move(disc.pieces));
  }
  // File `file` of the archive read from `replacement`, or from `pieces`
  // when they are not empty (they must outlive the reads), instead of its
  // own bytes; the file replaced before reads as written again. A file the
  // directory does not list replaces none. False (nothing replaced) when
  // the replacement does not fit the room.
  bool Replace(std::size_t file, Bytes replacement, std::vector<FilePiece> pieces) {
    if (Listed(m_replaced)) {
      const std::size_t e = BinderEntryOffset(m_replaced) + 256;
      std::copy(m_archive->begin() + std::ptrdiff_t(e), m_archive->begin() + std::ptrdiff_t(e + 12),
                m_header.begin() + std::ptrdiff_t(e));
    }
    m_replaced = ~std::size_t{0};
    m_tail.clear();
    m_pieces.clear();
    if (!Listed(file)) return true;
    const std::size_t size = SizeOf(replacement, pieces);
    const uint32_t sectors = SectorsFor(size);
    if (sectors > m_roomSectors) return false;
    const std::size_t e = BinderEntryOffset(file);
    PutU32(m_header, e + 256, m_archiveSectors);
    PutU32(m_header, e + 260, static_cast<uint32_t>(size));
    PutU32(m_header, e + 264, sectors * kSectorSize);
    m_replaced = file;
    if (!pieces.empty()) {
      m_pieces = std::move(pieces);
    } else {
      m_tail = std::move(replacement);
      m_tail.resize(std::size_t{sectors} * kSectorSize, 0);
    }
    return true;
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
        } else if (!m_pieces.empty()) {
          ReadPieces((rel - m_archiveSectors) * kSectorSize, out);
          continue;
        } else if ((rel - m_archiveSectors) * kSectorSize < m_tail.size()) {
          from = m_tail.data() + (rel - m_archiveSectors) * kSectorSize;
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
  // Whether the directory lists file `file` (within the copied header).
  bool Listed(std::size_t file) const {
    return file < GetU32(*m_archive, 12) && BinderEntryOffset(file) + kBinderEntrySize <= m_header.size();
  }
  // The replacing file's size: its pieces' when there are any.
  static std::size_t SizeOf(const Bytes& replacement, const std::vector<FilePiece>& pieces) {
    if (pieces.empty()) return replacement.size();
    std::size_t size = 0;
    for (const FilePiece& p : pieces) size += p.size;
    return size;
  }

  std::shared_ptr<const Bytes> m_archive;
  uint32_t m_archiveSectors = 0;
  uint32_t m_numSectors = 0;
  uint32_t m_roomSectors = 0;
  std::size_t m_replaced = ~std::size_t{0};
  Bytes m_header;
  Bytes m_tail;
  std::vector<FilePiece> m_pieces;
};

namespace {

// The room an angler scene's disc leaves past its archive for a replaced
// row: a row with any one block replaced by a fuzz input (the largest row
// is about 110 KB, an input at most 64 KB) fits many times over.
constexpr uint32_t kAnglerRoomSectors = 1024;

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
  return std::make_unique<SharedArchiveImage>(std::move(disc), 0);
}

AnglerScene::AnglerScene(SharedArchive disc, const POINT3D& eye, const POINT3D& target) {
  auto image = std::make_unique<SharedArchiveImage>(std::move(disc), kAnglerRoomSectors);
  m_image = image.get();
  Init(std::move(image), eye, target);
}

AnglerScene::AnglerScene(const std::vector<BinderFile>& files, const POINT3D& eye, const POINT3D& target) {
  std::vector<BinderFile> own;
  if (files.empty()) AddAnglerChunkFiles(own);
  auto img = std::make_unique<platform::MemoryDiscImage>();
  std::string error;
  img->AddFile(kArchivePath, kArchiveLsn, WriteBinder(files.empty() ? own : files), &error);
  Init(std::move(img), eye, target);
}

void SceneEngine::InsertDisc(std::unique_ptr<platform::DiscImage> image) {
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
}

SceneEngine::SceneEngine(std::unique_ptr<platform::DiscImage> image, const POINT3D& eye, const POINT3D& target,
                         void (*afterHeap)(), void (*afterProcesses)())
    : m_afterProcesses(afterProcesses) {
  InsertDisc(std::move(image));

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

AnglerScene::~AnglerScene() {
  // Before the engine goes: the images' blocks and the heap are still there.
  for (TextureImage* image : m_keptImages) TextureImage::Destroy(image);
}

std::vector<int> AnglerScene::RowsOf(unsigned int kind) {
  const bool woman = kind >= 4;
  return {HumanProc::ChooseHumanChunkKind(kind), woman ? 7 : 6, woman ? 13 : 12, woman ? 9 : 8,
          woman ? 11 : 10, woman ? 68 : 67, RodReelProc::kModelRow, RodReelProc::kMotionRow,
          kRodTextureRow, kReelTextureRow};
}

bool AnglerScene::LoadRows(unsigned int kind) { return LoadRowList(RowsOf(kind)); }

namespace {

// Polls row `row`'s load to its end; false when it never ends.
bool DriveAnglerRow(HumanChunkLoader* l, int row) {
  int steps = 0;
  while (!l->CheckLoadChunkData(row)) {
    if (++steps > 200000) return false;
    CdvdFile::Drive();
  }
  return true;
}

}  // namespace

std::vector<uint64_t> SceneVideoBlocks() {
  std::vector<uint64_t> out;
  const GSHeap* head = GSHeap::GetHead();
  for (const GSHeap* b = head->GetNext(); b != nullptr && b != head; b = b->GetNext()) {
    out.push_back(uint64_t{b->GetAddr()} << 32 | static_cast<uint64_t>(static_cast<uint32_t>(b->GetSize())) << 1 |
                  (b->IsOccupied() ? 1u : 0u));
    if (out.size() > GSHeap::kMemoryWords / GSHeap::kPageWords + 2) break;  // a broken list ends the walk
  }
  return out;
}

bool AnglerScene::LoadRowList(const std::vector<int>& rows) {
  HumanChunkLoader* l = GetHumanChunkLoader();
  for (int row : rows) {
    l->LoadChunkData(row);
    if (!DriveAnglerRow(l, row)) return false;
  }
  return true;
}

void AnglerScene::TakeBlocks() {
  HumanChunkLoader* l = GetHumanChunkLoader();
  m_keptBlocks.assign(kHumanChunkNum, {});
  for (int row = 0; row < kHumanChunkNum; ++row) {
    const ChunkLoad2* c = l->GetChunkLoadPtr(row);
    if (c == nullptr) continue;
    for (int i = 0; i < c->GetNumChunkData(); ++i) {
      auto* at = static_cast<uint8_t*>(c->GetChunkData(static_cast<uint32_t>(i)));
      const uint32_t size = c->GetChunkDataSize(static_cast<uint32_t>(i));
      if (at != nullptr) m_keptBlocks[static_cast<std::size_t>(row)].push_back({at, Bytes(at, at + size)});
    }
  }
}

void AnglerScene::ClearAfterInput() {
  Process::ShutDown();
  Process::Clear();
  m_rod = nullptr;
  Motion::ClearFrameDataCache();
  TextureImage::InvalidateTMem();
  std::memset(HumanChunkLoader::s_ucHumanCounter, 0, sizeof HumanChunkLoader::s_ucHumanCounter);
  HumanChunkLoader::s_ucSubMotionFlg = 0;
  ResetGameWork();
  platform::Disc::Instance().ClearLog();
}

void AnglerScene::KeepImages() {
  HumanChunkLoader* l = GetHumanChunkLoader();
  for (unsigned int kind = 0; kind < kHumanModels; ++kind) {
    bool loaded = true;
    for (int row : RowsOf(kind)) loaded = loaded && l->GetChunkLoadPtr(row) != nullptr;
    if (!loaded) continue;
    unsigned int parts = 0;
    for (unsigned int i = 0; i < 5 && g_apPartsPtrTbl[kind][i].m_wAlpha != kObj3dEndAlpha; ++i) parts |= 1u << i;
    Process::Init();
    if (Make(kind, parts) != nullptr) {
      for (const std::vector<KeptBlock>& row : m_keptBlocks) {
        for (const KeptBlock& b : row) {
          auto* header = reinterpret_cast<TEXTUREIMAGEHEADER*>(b.at);
          const TextureImageList* made = TextureImage::Find(header);
          if (made == nullptr || !made->m_lpTextureImage->IsTMem()) continue;
          if (std::find(m_keptImages.begin(), m_keptImages.end(), made->m_lpTextureImage) != m_keptImages.end()) continue;
          m_keptImages.push_back(TextureImage::Create(header, true, -1));  // the live image, one reference more
        }
      }
    }
    ClearAfterInput();
    // The next model is made on the rows as loaded, as an input's is.
    for (const std::vector<KeptBlock>& row : m_keptBlocks) {
      for (const KeptBlock& b : row) std::memcpy(b.at, b.bytes.data(), b.bytes.size());
    }
  }
}

void AnglerScene::Keep() {
  Process::ShutDown();
  Process::Clear();
  TakeBlocks();
  KeepImages();
  // The blocks as loaded, each kept image's header counting its image.
  for (TextureImage* image : m_keptImages) ++image->GetHeader()->m_nRefCount;
  TakeBlocks();
  m_keptHeapInUse = Heap::InUse();
  m_keptVideoMemory = SceneVideoBlocks();
  m_kept = true;
  Process::Init();
}

bool AnglerScene::LendRow(int row, std::size_t file, std::vector<FilePiece> pieces) {
  HumanChunkLoader* l = GetHumanChunkLoader();
  if (!m_kept || m_image == nullptr || m_lentRow >= 0 || row < 0 || row >= kHumanChunkNum) return false;
  // The binder reads the changed directory; no other disc state changes
  // (the drive is idle between inputs).
  if (!m_image->Replace(file, {}, std::move(pieces))) return false;
  FileBinderManager::Instance()->Finalize();
  char message[256] = "";
  FileBinderManager::Instance()->Initialize(message, sizeof message);
  ChunkLoad2* load = ChunkLoad2::Create();
  l->LoadChunkData(load, row);
  m_lentFrom = l->ExchangeChunkData(row, load);
  m_lentRow = row;
  return DriveAnglerRow(l, row);
}

void AnglerScene::HeapFree::operator()(uint8_t* p) const { Heap::operator delete[](p); }

void AnglerScene::RestoreKeptRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= m_keptBlocks.size()) return;
  for (KeptBlock& b : m_keptBlocks[static_cast<std::size_t>(row)]) std::memcpy(b.at, b.bytes.data(), b.bytes.size());
}

bool AnglerScene::LendBlock(int row, int label, const uint8_t* data, std::size_t size) {
  HumanChunkLoader* l = GetHumanChunkLoader();
  if (!m_kept || m_lentRow >= 0 || m_lentBlockRow >= 0 || row < 0 || row >= kHumanChunkNum || label < 0 ||
      size > UINT32_MAX) {
    return false;
  }
  ChunkLoad2* load = l->GetChunkLoadPtr(row);
  if (load == nullptr || label >= load->GetNumChunkData()) return false;
  // The file holds a block a label in label order, and a label links the
  // first block of its name: the labels that share label's block are
  // those answering its address, unless an earlier label does too (then
  // the block is that one's, and label's own is linked by none).
  void* const block = load->GetChunkData(static_cast<uint32_t>(label));
  for (int k = 0; k < label; ++k) {
    if (block != nullptr && load->GetChunkData(static_cast<uint32_t>(k)) == block) return true;
  }
  // Exactly the block's bytes (the engine may write into a block; the
  // caller's bytes stay as they are), in the engine's heap and aligned as
  // the loader's blocks are: a mesh's display list gives the chip its
  // blocks' arena addresses.
  m_lentCopy.reset(static_cast<uint8_t*>(Heap::operator new[](size == 0 ? 1 : size)));
  if (m_lentCopy == nullptr) return false;
  if (size > 0) std::memcpy(m_lentCopy.get(), data, size);
  m_lentBlockRow = row;
  for (int k = label; k < load->GetNumChunkData(); ++k) {
    if (k != label && (block == nullptr || load->GetChunkData(static_cast<uint32_t>(k)) != block)) continue;
    LentEntry e{static_cast<uint32_t>(k), m_lentCopy.get(), static_cast<uint32_t>(size)};
    load->ExchangeChunkData(e.label, &e.data, &e.size);
    m_lentEntries.push_back(e);
  }
  return true;
}

bool AnglerScene::EndInput(const std::vector<int>& rows) {
  Process::ShutDown();
  Process::Clear();
  HumanChunkLoader* l = GetHumanChunkLoader();
  int lentBlockRow = m_lentBlockRow;
  if (m_lentBlockRow >= 0) {
    ChunkLoad2* load = l->GetChunkLoadPtr(m_lentBlockRow);
    for (LentEntry& e : m_lentEntries) load->ExchangeChunkData(e.label, &e.data, &e.size);
    m_lentEntries.clear();
    m_lentCopy.reset();
    m_lentBlockRow = -1;
  }
  if (m_lentRow >= 0) {
    ChunkLoad2::Destroy(l->ExchangeChunkData(m_lentRow, m_lentFrom));
    m_lentRow = -1;
    m_lentFrom = nullptr;
    // The input's bytes are gone after it: the disc reads the archive as
    // written again. Its binder still lists the lent row's extent until the
    // next LendRow reads the directory again; no load reads the disc
    // before that.
    m_image->Replace(~std::size_t{0}, {}, {});
  }
  // The lent block's row was read through its kept blocks too.
  if (lentBlockRow >= 0 && std::find(rows.begin(), rows.end(), lentBlockRow) != rows.end()) lentBlockRow = -1;
  for (int row : rows) RestoreKeptRow(row);
  RestoreKeptRow(lentBlockRow);
  ClearAfterInput();
  bool same = Heap::InUse() == m_keptHeapInUse && SceneVideoBlocks() == m_keptVideoMemory;
  for (const TextureImage* image : m_keptImages) same = same && image->GetRefCount() == 1;
  Process::Init();
  return same;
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

AnglerFuzzScenes::AnglerFuzzScenes(std::shared_ptr<const Bytes> archive, std::vector<int> keptRows)
    : m_archive(std::move(archive)), m_keptRows(std::move(keptRows)) {}

AnglerFuzzScenes::~AnglerFuzzScenes() = default;

AnglerScene* AnglerFuzzScenes::Begin(bool keep, const std::vector<int>& freshRows, std::size_t file, int row,
                                     std::vector<FilePiece> pieces) {
  m_fresh.reset();
  if (!keep) {
    m_kept.reset();
    const bool patched = !pieces.empty();
    m_fresh = std::make_unique<AnglerScene>(
        SharedArchive(m_archive, patched ? file : ~std::size_t{0}, {}, std::move(pieces)));
    return m_fresh->LoadRowList(freshRows) ? m_fresh.get() : nullptr;
  }
  if (m_kept == nullptr) {
    m_kept = std::make_unique<AnglerScene>(SharedArchive(m_archive));
    if (!m_kept->LoadRowList(m_keptRows)) {
      m_kept.reset();
      return nullptr;
    }
    m_kept->Keep();
    ++m_keptBuilt;
  }
  m_rows = freshRows;
  if (!pieces.empty() && !m_kept->LendRow(row, file, std::move(pieces))) return nullptr;
  return m_kept.get();
}

AnglerScene* AnglerFuzzScenes::Begin(bool keep, const std::vector<int>& freshRows, std::size_t file, int row,
                                     int label, const uint8_t* data, std::size_t size) {
  const bool patched = row >= 0 && row < kHumanChunkNum && label >= 0 &&
                       label < s_aHumanChunkLabelTbl[row].m_nNumChunkData;
  if (!keep || !patched) {
    std::vector<FilePiece> pieces;
    if (patched) pieces = AnglerChunkFilePieces(row, label, data, size);
    return Begin(keep, freshRows, file, row, std::move(pieces));
  }
  AnglerScene* scene = Begin(true, freshRows, file, row, {});
  if (scene != nullptr && !scene->LendBlock(row, label, data, size)) return nullptr;
  return scene;
}

void AnglerFuzzScenes::End() {
  m_fresh.reset();
  if (m_kept != nullptr && !m_kept->EndInput(m_rows)) m_kept.reset();
}

}  // namespace tools
