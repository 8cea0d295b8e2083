#pragma once
// Polled loader of one chunk file for scene code: the scene names the file
// and a list of labels (block names with a type), calls LoadChunkData once
// per frame until it returns true, and then asks for the data of label i,
// typed as what the block holds. The loader owns its chunk file and buffer;
// the addresses it hands out live as long as it does.
//
// A label the file lacks gives null (never another block's data), as does an
// index past the label list. Each entry's block size is kept beside it
// (GetChunkDataSize): texture images and meshes made from the data are
// given it, so a header whose sizes or offsets leave its block is refused. A file that cannot be loaded at all (missing,
// unreadable, not a sound chunk file) stops the program with a message
// naming the file and the fault: scene code has no way to go on without it.
#include <cstdint>

#include "system/chunkfile.h"
#include "system/heap.h"
#include "system/templatelib/vector.h"

struct TEXTUREIMAGEHEADER;
struct MESHHEADER;
struct JOINTINFO;
struct MOTION_DATA;

enum CHUNKTYPE : uint8_t {
  CT_TEX = 0,
  CT_SUR = 0,
  CT_PAL = 0,
  CT_TEXSUR = 0,
  CT_PALSUR = 0,
  CT_MESH = 1,
  CT_GEO = 1,
  CT_JOINTINFO = 2,
  CT_BONEDATA = 2,
  CT_JIF = 2,
  CT_MOTION = 3,
  CT_MOT = 3,
  CT_OTHER = 4,
  CT_BIN = 4,
  CHUNKTYPE_MAX = 5,
};

struct CHUNKLABEL {
  const char* m_lpszLabelName;  // the block name, at most 8 characters
  CHUNKTYPE m_nType;            // documents the label; the loaders do not read it
};

struct ChunkInfo {
  const char* m_pszChunkFileName;
  int m_nNumChunkData;
  const CHUNKLABEL* m_pChunkLabel;
};

enum CL_STEP : uint8_t { CL_STEP_INIT = 0, CL_STEP_LOAD = 1, CL_STEP_LINK = 2, CL_STEP_END = 3, CL_STEP_MAX = 4 };

class ChunkLoad : public HeapObject {
 public:
  ChunkLoad();
  static bool Destroy(ChunkLoad* load);
  virtual ~ChunkLoad();
  ChunkLoad(const ChunkLoad&) = delete;
  ChunkLoad& operator=(const ChunkLoad&) = delete;

  // Stores the file name (the pointer: the text must outlive the load), the
  // label count and the label list. Called once per loader; a negative count
  // counts as none.
  void SetChunkLoadInfo(const char* lpszChunkFileName, int nNumChunkData, const CHUNKLABEL* lpChunkLabel);
  // One step of the load; true once the labels are linked.
  bool LoadChunkData();
  // Resolves every label to its block's data (null when missing).
  void LinkChunkData();
  void ClearChunkData();

  // Entry i of the linked data, or null when i is past the label list.
  void* GetChunkData(uint32_t i) const;
  TEXTUREIMAGEHEADER* GetTextureImageHeader(uint32_t i) const;
  TEXTUREIMAGEHEADER* GetPaletteImageHeader(uint32_t i) const;
  MESHHEADER* GetMeshHeader(uint32_t i) const;
  JOINTINFO* GetJointInfo(uint32_t i) const;
  MOTION_DATA* GetMotionData(uint32_t i) const;
  // Bytes of entry i's block data (from the address GetChunkData gives to the
  // end of the block); 0 for a missing label or an index past the list.
  uint32_t GetChunkDataSize(uint32_t i) const;
  // Exchanges entry i with `*data` and `*size`: the entry then answers the
  // given block and the caller holds what it answered, to put back the
  // same way. For a tool that keeps a file linked and tries other data for
  // one block in its place without reading the file again (the fuzz
  // targets' kept scenes); every other entry stays. False, and nothing
  // exchanged, for an index past the label list or a load not linked.
  bool ExchangeChunkData(uint32_t i, void** data, uint32_t* size);

  CL_STEP GetStep() const { return m_nStep; }
  int GetNumChunkData() const { return m_nNumChunkData; }

 protected:
  // Step 1: makes the loader's own file from the stored name and starts
  // its read; nothing once the read has started.
  void StartRead();
  // Steps 2-4 over whichever file the loader made; a file that cannot be
  // read stops the program.
  bool StepLoad(ChunkFile* file);
  // The same steps for a loader that can go on without its file: a read
  // error is returned (LP_FAILED, the file's error left for DescribeError)
  // instead of stopping the program.
  enum LOAD_PROGRESS : uint8_t { LP_LOADING = 0, LP_LINKED, LP_FAILED };
  LOAD_PROGRESS StepLoadOrFail(ChunkFile* file);
  // Stops the program: `file` could not be loaded.
  [[noreturn]] void LoadFailed(const ChunkFile* file) const;

  ChunkFile* m_lpChunkFile = nullptr;
  const CHUNKLABEL* m_lpChunkLabel = nullptr;
  orvane::vector<void*> m_ChunkData;
  // Ours: the data size of each entry's block, in the same order.
  orvane::vector<uint32_t> m_ChunkDataSize;
  int m_nNumChunkData = 0;
  const char* m_lpszChunkFileName = nullptr;
  orvane::vector<const char*> m_alpszChunkLabelName;
  CL_STEP m_nStep = CL_STEP_INIT;
  // The file the labels are linked from (not owned here).
  ChunkFile* m_lpLinkFile = nullptr;
};
