#pragma once
// Any label list linked from a chunk image already in memory (in the engine
// arena, 16-byte aligned), as the scene loader links it from a loaded file:
// for tests, fuzz targets and benchmarks, which have no disc. A label the
// image lacks (or an image that is no chunk file) gives null, with size 0.
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "system/chunk.h"

namespace tools {

class ChunkLoadInMemory : public ChunkLoad {
 public:
  ChunkLoadInMemory(uint8_t* image, uint32_t size, const CHUNKLABEL* labels, int numLabels);

 private:
  Chunk m_chunk;
};

}  // namespace tools
