#pragma once
// Meshes: models converted off line into data the VU1 micro programs read
// directly. A "PS2MESH " block is a 96-byte header followed by a DMA chain
// of VIF packets (closed by a RET tag) that the engine calls in place; a
// draw appends a call of the format's program (when another one is in
// micro memory), of the first-kick fragment and of the model data.
//
// Meshes are shared: Mesh::Create returns the mesh already made for the
// same header, material, program and kind with one more reference, and
// Destroy drops a reference of the very object it is given. DynamicMesh is
// the variant whose VU1 data the processor writes anew every picture into
// a two-page buffer.
#include <cstddef>
#include <cstdint>

#include "heap.h"

class DLBuffer;
class Material;
class ScratchPad;
class UProgramPacket;
class FogMesh;
class DynamicMesh;

struct CONVERTOPTION {
  uint32_t m_switch;
  uint32_t m_nPacketSize;
  uint32_t m_packedPrim;
};

// The header of a "PS2MESH " block, used in place (16-byte aligned, so the
// model data at offset 96 is quadword-aligned).
struct alignas(16) MESHHEADER {
  char m_szSig[8];
  uint8_t m_byVersion;
  uint8_t pad0[3];
  int32_t m_nRefCount;
  char m_szFileName[32];
  CONVERTOPTION m_convertOption;
  float m_fBoundingBox[2][3];
  uint8_t pad1[12];
};
static_assert(sizeof(MESHHEADER) == 96);
static_assert(offsetof(MESHHEADER, m_byVersion) == 8);
static_assert(offsetof(MESHHEADER, m_nRefCount) == 12);
static_assert(offsetof(MESHHEADER, m_szFileName) == 16);
static_assert(offsetof(MESHHEADER, m_convertOption) == 48);
static_assert(offsetof(MESHHEADER, m_fBoundingBox) == 60);

// What a mesh block check found. Anything but kOk: the mesh is not drawn.
enum class MeshCheck : uint8_t {
  kOk,
  kMisaligned,      // the header is not on a 16-byte boundary
  kShortBlock,      // the block is smaller than the header and one tag
  kBadSignature,    // not "PS2MESH "
  kBadVersion,      // version not 0x10
  kTagPastBlock,    // a DMA tag or its data lies outside the block
  kBadTag,          // a tag other than CNT and the closing RET (tags carry no address)
  kBadGifTags,      // the batches' UNPACK/GIF counts lead outside their tag
};
const char* MeshCheckName(MeshCheck check);

class Mesh : public HeapObject {
 public:
  static constexpr uint32_t kModelDataOffset = 96;
  static constexpr std::size_t kUnknownBlockSize = ~std::size_t{0};

  // Which class a shared mesh is: part of the sharing key, so a lookup for
  // one kind never finds a mesh of another.
  enum MESHKIND : uint8_t {
    MK_MESH = 0,
    MK_FOGMESH,
    MK_LAKEBOTTOMFOGMESH,
    MK_LAKEMULTITEXFOGMESH,
    MK_DYNAMICMESH,
    MK_UNLISTED,
  };

  struct MeshList : public HeapObject {
    MeshList() : m_lpNext(this), m_lpPrev(this), m_lpMesh(nullptr) {}
    virtual ~MeshList() = default;
    MeshList(const MeshList&) = delete;
    MeshList& operator=(const MeshList&) = delete;

    MeshList* m_lpNext;
    MeshList* m_lpPrev;
    Mesh* m_lpMesh;
  };

  // The shared mesh for (header, material, the format's program). The form
  // with the block size checks the model data against it; without it only
  // the header and the chain's own tags are checked. A mesh whose check
  // fails is still made (callers do not test for null) but never drawn.
  static Mesh* Create(MESHHEADER* lpMeshHeader, Material* lpMaterial, unsigned int meshFormat);
  static Mesh* Create(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* lpMaterial,
                      unsigned int meshFormat);
  // Drops one reference of this very mesh; false when it is not listed.
  static bool Destroy(Mesh* mesh);
  static void Init();
  static void Exit();

  // Checks a mesh block of blockSize bytes: the header and a chain of CNT
  // tags closed by RET inside the block. Reads nothing outside the block.
  static MeshCheck CheckHeader(const MESHHEADER* header, std::size_t blockSize,
                               bool bGifTags = false);
  // Bytes of the model data (from offset 96 to the end of the RET tag's
  // data), 0 when the chain does not end inside blockSize. For a block of
  // unknown size the walk stays inside the engine arena.
  static std::size_t ModelBytes(const MESHHEADER* header, std::size_t blockSize);

  Mesh(MESHHEADER* lpMeshHeader, Material* lpMaterial, unsigned int meshFormat);

  virtual Mesh* GetMesh() { return this; }
  virtual FogMesh* GetFogMesh() { return nullptr; }
  virtual DynamicMesh* GetDynamicMesh() { return nullptr; }
  virtual Mesh* GetSortMesh() { return nullptr; }
  virtual Mesh* GetFakeRefractionMapMesh() { return nullptr; }
  virtual Mesh* GetLakeWaterMesh() { return nullptr; }
  virtual Mesh* GetWaterMesh() { return nullptr; }
  virtual Mesh* GetLineMesh() { return nullptr; }
  virtual Mesh* GetLocusMesh() { return nullptr; }
  // Appends the draw: program, first kick, model data. Nothing for a mesh
  // that failed its checks or whose format has no program.
  virtual void FillDisplayList(ScratchPad* scratchPad);
  virtual ~Mesh();

  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  Material* GetMaterial() const { return m_lpMaterial; }
  MESHHEADER* GetMeshHeader() const { return m_lpMeshHeader; }
  unsigned int* GetModelAddress() const { return m_lpnModelAddress; }
  UProgramPacket* GetUProgramPacket() const { return m_lpUProgramPacket; }
  int GetRefCount() const { return m_nRefCount; }
  MESHKIND GetKind() const { return m_nKind; }
  // True when the header passed its checks (signature, version, alignment,
  // and the block when its size was known) and the format has a program.
  bool IsDrawable() const { return m_bDrawable != 0; }
  // "PS2MESH " and version 0x10.
  bool IsLegal() const;

  // The first-kick fragment every draw calls after the program.
  static unsigned int* GetFirstKickUProgramDL();
  // The list's first node (the sentinel's next); for tests.
  static MeshList* GetRootList() { return &s_rootMeshList; }

 protected:
  // Emits the program part of a draw; false when there is no program (the
  // draw must stop).
  bool FirstKickUProgram(ScratchPad* scratchPad);
  // Lists a new mesh with count 1.
  static void Enlist(Mesh* mesh);
  // The first listed mesh of the key, or null.
  static MeshList* Find(MESHHEADER* header, Material* material, unsigned int* packet,
                        MESHKIND kind);
  static Mesh* AddRefOnCreate(MESHHEADER* header, Material* material, unsigned int* packet,
                              MESHKIND kind);
  // Marks the mesh not drawable (with a message) when the check fails.
  void ApplyCheck(MeshCheck check);
  void SetKind(MESHKIND kind) { m_nKind = kind; }
  static void AddHeaderRef(MESHHEADER* header, int delta);

  MeshList m_meshList;
  MESHHEADER* m_lpMeshHeader;
  unsigned int* m_lpnModelAddress;
  UProgramPacket* m_lpUProgramPacket;
  Material* m_lpMaterial;
  int m_nRefCount;
  MESHKIND m_nKind;
  uint8_t m_bDrawable;

  static MeshList s_rootMeshList;
};

// A mesh whose VU1 data is written anew every picture into page m_nPage of
// its buffer; Flip makes that page the one drawn. All dynamic meshes share
// the built-in header "DYNAMICMESH".
class DynamicMesh : public Mesh {
 public:
  static DynamicMesh* Create(unsigned int nSize, Material* pMaterial, unsigned int meshFormat);
  static bool Destroy(DynamicMesh* mesh) { return Mesh::Destroy(mesh); }

  DynamicMesh(unsigned int nSize, Material* pMaterial, unsigned int meshFormat);
  DynamicMesh* GetDynamicMesh() override { return this; }
  Mesh* GetMesh() override { return nullptr; }
  ~DynamicMesh() override;

  // The page being written this picture.
  unsigned int* GetWritePage() const;
  void Flip();
  DLBuffer* GetDLBuffer() const { return m_lpDLBuffer; }

  static MESHHEADER* GetBuiltInHeader();

 protected:
  DLBuffer* m_lpDLBuffer;
};
