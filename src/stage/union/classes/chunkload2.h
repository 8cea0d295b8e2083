#pragma once
// The chunk loader over a file read in interleaved pieces (ChunkFile2), into
// a buffer of its own or one the caller gives.
#include "stage/union/classes/chunkload.h"
#include "system/chunkfile2.h"

class ChunkLoad2 : public ChunkLoad {
 public:
  static ChunkLoad2* Create();
  static bool Destroy(ChunkLoad2* load);
  ~ChunkLoad2() override;

  // One step of the load into a buffer of the loader's own.
  bool LoadChunkData();
  // One step of the load into `buffer`, which the caller owns and which must
  // hold the file's sector-rounded size plus 2,047 bytes (the image is
  // aligned to 2,048 inside it).
  bool LoadChunkData(uint8_t* buffer);

 private:
  ChunkLoad2() = default;
  bool Load(ChunkFile::READMODE mode, uint8_t* buffer);

  ChunkFile2* m_lpChunkFile2 = nullptr;
};
