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
  // One step of the load into `buffer` of `bufferSize` bytes, which the
  // caller owns. The image is aligned to 2,048 inside it and whole sectors
  // are read, so a file fits when its sector-rounded size plus the
  // alignment offset is at most `bufferSize`; one that does not stops the
  // program before any read, naming the file, its size and the buffer's,
  // as a missing or broken file does.
  bool LoadChunkData(uint8_t* buffer, uint32_t bufferSize);

 private:
  ChunkLoad2() = default;
  bool Load(ChunkFile::READMODE mode, uint8_t* buffer, uint32_t bufferSize);

  ChunkFile2* m_lpChunkFile2 = nullptr;
};
