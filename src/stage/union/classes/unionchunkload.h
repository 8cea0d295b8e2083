#pragma once
// The table of the chunk blocks shared by all in-game scenes. The shared-data
// loading stage reads one chunk file per kind into the union resource area
// (in the order common, signboard, language, so block number and kind agree)
// and records each kind's labels here; scenes then ask for entry i of a
// kind's run. It is static and survives every stage change.
//
// Capacities are checked: a kind outside the three, a run that would take
// the table past 999 entries, or an index past a kind's label list gives a
// refusal or null, never another entry.
#include <cstdint>

#include "stage/union/classes/chunkload.h"

class UnionChunkLoad {
 public:
  enum UNIONCHUNKKIND : uint8_t {
    UCK_COMMON = 0,
    UCK_SIGNBOARD = 1,
    UCK_LANGUAGE = 2,
    MAX_NUM_UNIONCHUNKKIND = 3,
  };
  static constexpr int kMaxChunkData = 999;

  static UnionChunkLoad* Instance();

  // Records the run of `kind`: for each label in order, the data of the block
  // of that name in resource block `kind` (null when missing). False, and
  // nothing recorded, for a bad kind, a negative count, a null list with a
  // count, or a run that does not fit in the table.
  bool SetChunkLoadInfo(UNIONCHUNKKIND nResourceIndex, int nNumChunkData, const CHUNKLABEL* pChunkLabel);

  // Entry i of the kind's run, or null.
  void* GetChunkData(UNIONCHUNKKIND kind, uint32_t i) const;
  TEXTUREIMAGEHEADER* GetTextureImageHeader(UNIONCHUNKKIND kind, uint32_t i) const;
  TEXTUREIMAGEHEADER* GetPaletteImageHeader(UNIONCHUNKKIND kind, uint32_t i) const;
  MESHHEADER* GetMeshHeader(UNIONCHUNKKIND kind, uint32_t i) const;
  JOINTINFO* GetJointInfo(UNIONCHUNKKIND kind, uint32_t i) const;
  MOTION_DATA* GetMotionData(UNIONCHUNKKIND kind, uint32_t i) const;
  // Bytes of entry i's block data; 0 for a missing label or a bad index.
  // Texture images and meshes made from the entry are given it.
  uint32_t GetChunkDataSize(UNIONCHUNKKIND kind, uint32_t i) const;

  int GetNumChunkData(UNIONCHUNKKIND kind) const { return kind < MAX_NUM_UNIONCHUNKKIND ? m_anNumChunkData[kind] : 0; }
  int GetChunkDataBufferIndex() const { return m_nChunkDataBufferIndex; }
  // The table entry where a kind's run starts, or -1 when it has none.
  int GetRunStart(UNIONCHUNKKIND kind) const;

  // Forgets every run (for a fresh start of the shared data, and for tests).
  void Reset();

 private:
  UnionChunkLoad() { Reset(); }

  void* m_pChunkDataBuffer[kMaxChunkData];
  // Ours: the data size of each entry's block, beside it.
  uint32_t m_anChunkDataSize[kMaxChunkData];
  int m_nChunkDataBufferIndex;
  void** m_apChunkData[MAX_NUM_UNIONCHUNKKIND];
  int m_anNumChunkData[MAX_NUM_UNIONCHUNKKIND];
};
