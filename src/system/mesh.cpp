/*
 * Shares, checks and draws meshes whose VU1 data lies in memory as a DMA chain behind a header.
 * Mesh::Create returns a listed mesh with the same key or builds one, checks its block and enlists
 * it; Destroy unlinks and deletes it once its count reaches zero. A failed check only clears
 * m_bDrawable, so the mesh exists but FillDisplayList appends nothing for it. DynamicMesh uses the
 * same list and draw path, but skips the lookup and draws from a page of its own buffer.
 */
#include "mesh.h"

#include <cstdio>
#include <cstring>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "uprogrampacket.h"

namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;

// Sentinel of a circular list: when empty it is linked to itself, so linking and unlinking need no
// null tests. Its m_lpMesh stays null.
Mesh::MeshList Mesh::s_rootMeshList;

const char* MeshCheckName(MeshCheck check) {
  switch (check) {
    case MeshCheck::kOk: return "ok";
    case MeshCheck::kMisaligned: return "header not on a 16-byte boundary";
    case MeshCheck::kShortBlock: return "block smaller than the header and one tag";
    case MeshCheck::kBadSignature: return "signature is not \"PS2MESH \"";
    case MeshCheck::kBadVersion: return "version is not 0x10";
    case MeshCheck::kTagPastBlock: return "a DMA tag or its data lies outside the block";
    case MeshCheck::kBadTag: return "a DMA tag other than CNT and the closing RET";
    case MeshCheck::kBadGifTags: return "batch counts lead outside their DMA tag";
  }
  return "?";
}

namespace {

constexpr uint32_t kVersion = 0x10;
// How far a chain of unknown size may run (the largest model data the
// VU1 batches of one mesh can sensibly hold).
constexpr std::size_t kMaxUnknownModelBytes = std::size_t{16} << 20;

// The bytes of a block that are safe to read from `header` on: the block
// size when known, else as far as the engine arena goes (capped).
std::size_t Readable(const void* header, std::size_t blockSize) {
  if (blockSize != Mesh::kUnknownBlockSize) return blockSize;
  // With an unknown size, a header outside the arena counts as having nothing to read, so
  // CheckBlock reports kShortBlock.
  if (!platform::Arena::Contains(header)) return 0;
  const auto* base = platform::Arena::Base();
  const auto* p = static_cast<const std::byte*>(header);
  const std::size_t left = platform::Arena::kSize - static_cast<std::size_t>(p - base);
  return left < kMaxUnknownModelBytes + Mesh::kModelDataOffset ? left
                                                                : kMaxUnknownModelBytes + Mesh::kModelDataOffset;
}

// Walks the chain of model data: CNT tags and a closing RET, all inside
// `size` bytes of data. *end is the byte offset after the RET's data.
MeshCheck WalkChain(const std::byte* data, std::size_t size, std::size_t* end) {
  std::size_t pos = 0;
  for (;;) {
    // size < 16 is tested first because size - 16 would wrap. Past this line a whole tag is known
    // to lie inside the data.
    if (size < 16 || pos > size - 16) return MeshCheck::kTagPastBlock;
    uint32_t word;
    std::memcpy(&word, data + pos, 4);
    uint32_t addr;
    std::memcpy(&addr, data + pos + 4, 4);
    const uint32_t qwc = word & 0xFFFF;
    const uint32_t id = (word >> 28) & 7;
    if ((id != reg::kCnt && id != reg::kRet) || addr != 0) return MeshCheck::kBadTag;
    // qwc does not count the tag itself, hence the extra 16. A CNT with qwc 8 at 0 leads to 16 +
    // 128 = 144; a RET with qwc 0 there ends the chain at 160. pos grows by at least 16 per tag,
    // so the loop ends.
    const std::size_t next = pos + 16 + std::size_t{qwc} * 16;
    if (next > size) return MeshCheck::kTagPastBlock;
    pos = next;
    if (id == reg::kRet) {
      *end = pos;
      return MeshCheck::kOk;
    }
  }
}

// The tests build on each other: null and alignment before any read, size before the signature, a
// sound chain before the GIF tag walk, which is given only the bytes up to the chain's end.
// *modelBytes is written only when everything passes.
MeshCheck CheckBlock(const MESHHEADER* header, std::size_t blockSize, bool bGifTags,
                     std::size_t* modelBytes) {
  if (header == nullptr) return MeshCheck::kShortBlock;
  if ((reinterpret_cast<std::uintptr_t>(header) & 15) != 0) return MeshCheck::kMisaligned;
  const std::size_t size = Readable(header, blockSize);
  if (size < Mesh::kModelDataOffset + 16) return MeshCheck::kShortBlock;
  const auto* p = reinterpret_cast<const std::byte*>(header);
  if (std::memcmp(p, "PS2MESH ", 8) != 0) return MeshCheck::kBadSignature;
  if (static_cast<uint8_t>(p[8]) != kVersion) return MeshCheck::kBadVersion;
  std::size_t end = 0;
  const MeshCheck chain = WalkChain(p + Mesh::kModelDataOffset, size - Mesh::kModelDataOffset, &end);
  if (chain != MeshCheck::kOk) return chain;
  // Create leaves bGifTags false, so this walk runs only when a caller of CheckHeader asks for it.
  if (bGifTags) {
    // The walk only reads; it is handed a writable view for its signature.
    auto* model = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(p + Mesh::kModelDataOffset));
    if (md::WalkModelGifTags(model, end, [](uint8_t*) {}) != md::WalkStatus::kOk) {
      return MeshCheck::kBadGifTags;
    }
  }
  *modelBytes = end;
  return MeshCheck::kOk;
}

}  // namespace

MeshCheck Mesh::CheckHeader(const MESHHEADER* header, std::size_t blockSize, bool bGifTags) {
  std::size_t bytes = 0;
  return CheckBlock(header, blockSize, bGifTags, &bytes);
}

std::size_t Mesh::ModelBytes(const MESHHEADER* header, std::size_t blockSize) {
  std::size_t bytes = 0;
  return CheckBlock(header, blockSize, false, &bytes) == MeshCheck::kOk ? bytes : 0;
}

unsigned int* Mesh::GetFirstKickUProgramDL() {
  static unsigned int* fragment = [] {
    auto* start = static_cast<unsigned int*>(platform::Arena::Reserve("first kick", 7 * 16, 64));
    DLPtr p(start, 7 * 16);
    // RET returns to the calling list after 6 quadwords, which with the tag fill the 7 * 16 bytes
    // reserved. Adding a quadword means raising this count and both sizes.
    p.AddQword(reg::DmaTag(6, reg::kRet, 0), 0);
    // The VIF code sits in the last word of its quadword, so the data it unpacks starts on the
    // next quadword. The zero words before it are NOPs.
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 1, 0x328));
    const float k[4] = {0.0f, 255.0f, 0.0f, 0.0f};
    uint32_t w[4];
    std::memcpy(w, k, sizeof w);
    p.AddVif4(w[0], w[1], w[2], w[3]);
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 2, md::kFog));
    p.AddQword(0, 0);
    p.AddQword(0, 0);
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifMscal, 0, 0));
    return start;
  }();
  return fragment;
}

// ---- the shared list ----

void Mesh::Init() {
  s_rootMeshList.m_lpNext = &s_rootMeshList;
  s_rootMeshList.m_lpPrev = &s_rootMeshList;
  s_rootMeshList.m_lpMesh = nullptr;
}

void Mesh::Exit() { Init(); }

// Searches linearly, oldest mesh first. The program is compared by its packet address and not by
// mesh format, so two formats that lead to the same packet can share a mesh.
Mesh::MeshList* Mesh::Find(MESHHEADER* header, Material* material, unsigned int* packet,
                           MESHKIND kind) {
  for (MeshList* n = s_rootMeshList.m_lpNext; n != &s_rootMeshList; n = n->m_lpNext) {
    const Mesh* m = n->m_lpMesh;
    if (m == nullptr) continue;
    if (m->m_lpMeshHeader == header && m->m_lpUProgramPacket->GetPacket() == packet &&
        m->m_lpMaterial == material && m->m_nKind == kind) {
      return n;
    }
  }
  return nullptr;
}

Mesh* Mesh::AddRefOnCreate(MESHHEADER* header, Material* material, unsigned int* packet,
                           MESHKIND kind) {
  MeshList* n = Find(header, material, packet, kind);
  if (n == nullptr) return nullptr;
  ++n->m_lpMesh->m_nRefCount;
  return n->m_lpMesh;
}

// Appends at the tail, just before the sentinel. The node is a member of the mesh, so listing
// allocates nothing and a mesh can be listed only once. The count of 1 replaces the constructor's
// -1.
void Mesh::Enlist(Mesh* mesh) {
  mesh->m_nRefCount = 1;
  MeshList* node = &mesh->m_meshList;
  node->m_lpMesh = mesh;
  node->m_lpNext = &s_rootMeshList;
  node->m_lpPrev = s_rootMeshList.m_lpPrev;
  s_rootMeshList.m_lpPrev->m_lpNext = node;
  s_rootMeshList.m_lpPrev = node;
}

Mesh* Mesh::Create(MESHHEADER* lpMeshHeader, Material* lpMaterial, unsigned int meshFormat) {
  return Create(lpMeshHeader, kUnknownBlockSize, lpMaterial, meshFormat);
}

Mesh* Mesh::Create(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* lpMaterial,
                   unsigned int meshFormat) {
  unsigned int* packet = UProgramPacket::PacketFromMeshFormat(meshFormat);
  // blockSize is not part of the key: a hit returns the mesh with the result of its first check.
  if (Mesh* found = AddRefOnCreate(lpMeshHeader, lpMaterial, packet, MK_MESH)) return found;
  auto* mesh = new Mesh(lpMeshHeader, lpMaterial, meshFormat);
  // The constructor has already ruled out null or misaligned headers, wrong signatures and formats
  // without a program, so only a mesh still drawable has its chain walked.
  if (mesh->m_bDrawable) mesh->ApplyCheck(CheckHeader(lpMeshHeader, blockSize));
  Enlist(mesh);
  return mesh;
}

bool Mesh::Destroy(Mesh* mesh) {
  if (mesh == nullptr) return false;
  // The very object given: meshes sharing a key (dynamic meshes share one
  // header) are told apart by identity, and an unlisted mesh is refused.
  MeshList* node = nullptr;
  // Only addresses are compared; mesh is not dereferenced until it is found on the list.
  for (MeshList* n = s_rootMeshList.m_lpNext; n != &s_rootMeshList; n = n->m_lpNext) {
    if (n->m_lpMesh == mesh) {
      node = n;
      break;
    }
  }
  if (node == nullptr) return false;
  if (--mesh->m_nRefCount != 0) return true;
  // The node must leave the list before the delete, since it is part of the mesh's own memory.
  node->m_lpPrev->m_lpNext = node->m_lpNext;
  node->m_lpNext->m_lpPrev = node->m_lpPrev;
  node->m_lpNext = node;
  node->m_lpPrev = node;
  node->m_lpMesh = nullptr;
  delete mesh;
  return true;
}

// ---- the mesh ----

void Mesh::AddHeaderRef(MESHHEADER* header, int delta) {
  // Through memcpy: a header that failed its alignment check is still
  // counted without a misaligned access.
  auto* p = reinterpret_cast<std::byte*>(header) + offsetof(MESHHEADER, m_nRefCount);
  int32_t count;
  std::memcpy(&count, p, 4);
  count = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(delta));
  std::memcpy(p, &count, 4);
}

// Leaves the mesh unlisted with count -1 until Enlist. A header that fails a check is still
// counted, which the destructor's -1 balances; a null header is counted in neither place.
Mesh::Mesh(MESHHEADER* lpMeshHeader, Material* lpMaterial, unsigned int meshFormat)
    : m_meshList(),
      m_lpMeshHeader(lpMeshHeader),
      m_lpnModelAddress(reinterpret_cast<unsigned int*>(reinterpret_cast<std::byte*>(lpMeshHeader) +
                                                        kModelDataOffset)),
      m_lpUProgramPacket(new UProgramPacket(meshFormat)),
      m_lpMaterial(lpMaterial),
      m_nRefCount(-1),
      m_nKind(MK_MESH),
      m_bDrawable(1) {
  if (lpMeshHeader == nullptr) {
    m_lpnModelAddress = nullptr;
    m_bDrawable = 0;
    return;
  }
  AddHeaderRef(lpMeshHeader, 1);
  if ((reinterpret_cast<std::uintptr_t>(lpMeshHeader) & 15) != 0) {
    ApplyCheck(MeshCheck::kMisaligned);
  } else if (!IsLegal()) {
    ApplyCheck(std::memcmp(lpMeshHeader->m_szSig, "PS2MESH ", 8) != 0 ? MeshCheck::kBadSignature
                                                                       : MeshCheck::kBadVersion);
  }
  if (!m_lpUProgramPacket->IsValid()) {
    std::fprintf(stderr, "mesh format 0x%x has no micro program: not drawn\n", meshFormat);
    m_bDrawable = 0;
  }
}

Mesh::~Mesh() {
  delete m_lpUProgramPacket;
  if (m_lpMeshHeader != nullptr) AddHeaderRef(m_lpMeshHeader, -1);
}

void Mesh::ApplyCheck(MeshCheck check) {
  if (check == MeshCheck::kOk) return;
  if (m_bDrawable) {
    char name[33] = {};
    // With these two results the header may not be readable, so the name stays empty. The 33rd
    // byte terminates a name that uses all 32.
    if (check != MeshCheck::kMisaligned && check != MeshCheck::kShortBlock) {
      std::memcpy(name, m_lpMeshHeader->m_szFileName, 32);
    }
    std::fprintf(stderr, "mesh \"%s\": %s: not drawn\n", name, MeshCheckName(check));
  }
  m_bDrawable = 0;
}

bool Mesh::IsLegal() const {
  if (m_lpMeshHeader == nullptr) return false;
  char sig[9] = {};
  std::memcpy(sig, m_lpMeshHeader, 8);
  uint8_t version;
  std::memcpy(&version, reinterpret_cast<const std::byte*>(m_lpMeshHeader) + 8, 1);
  return std::strcmp(sig, "PS2MESH ") == 0 && version == kVersion;
}

// Load comes first because the fragment ends by starting the program in micro memory.
bool Mesh::FirstKickUProgram(ScratchPad* scratchPad) {
  (void)scratchPad;
  if (!m_lpUProgramPacket->Load()) return false;
  return GetDL()->AppendCall(GetFirstKickUProgramDL());
}

void Mesh::FillDisplayList(ScratchPad* scratchPad) {
  if (!m_bDrawable || m_lpnModelAddress == nullptr) return;
  if (!FirstKickUProgram(scratchPad)) return;
  GetDL()->AppendCall(m_lpnModelAddress);
}

// ---- DynamicMesh ----

MESHHEADER* DynamicMesh::GetBuiltInHeader() {
  // Written at run time (its count follows the live dynamic meshes).
  static MESHHEADER header = [] {
    MESHHEADER h{};
    std::memcpy(h.m_szSig, "PS2MESH ", 8);
    h.m_byVersion = kVersion;
    h.m_nRefCount = 1;
    std::strncpy(h.m_szFileName, "DYNAMICMESH", sizeof h.m_szFileName - 1);
    h.m_convertOption.m_switch = 1;
    h.m_convertOption.m_nPacketSize = 30;
    h.m_convertOption.m_packedPrim = 0;
    return h;
  }();
  return &header;
}

// Makes no lookup, so each call gives a separate mesh with its own buffer. CheckHeader is not run
// either: no chain follows the built-in header.
DynamicMesh* DynamicMesh::Create(unsigned int nSize, Material* pMaterial, unsigned int meshFormat) {
  auto* mesh = new DynamicMesh(nSize, pMaterial, meshFormat);
  Enlist(mesh);
  return mesh;
}

DynamicMesh::DynamicMesh(unsigned int nSize, Material* pMaterial, unsigned int meshFormat)
    : Mesh(GetBuiltInHeader(), pMaterial, meshFormat), m_lpDLBuffer(DLBuffer::Create(nSize, 2)) {
  SetKind(MK_DYNAMICMESH);
  // Replaces the address the base constructor derived from the header, behind which there is no
  // model data. Page 1 is the one drawn until the first Flip.
  m_lpnModelAddress = m_lpDLBuffer->GetBuffer(1);
}

DynamicMesh::~DynamicMesh() {
  // A sent list may still call the pages.
  while (platform::gs::SyncPath(0, 0) != 0) {
  }
  DLBuffer::Destroy(m_lpDLBuffer);
  m_lpDLBuffer = nullptr;
}

unsigned int* DynamicMesh::GetWritePage() const { return m_lpDLBuffer->GetCurrentBuffer(); }

void DynamicMesh::Flip() {
  // The finished page is taken before NextPage moves the writer on; the other way round, the draw
  // would call the page about to be written. Per picture: fill GetWritePage, Flip, then
  // FillDisplayList.
  m_lpnModelAddress = m_lpDLBuffer->GetCurrentBuffer();
  m_lpDLBuffer->NextPage();
}
