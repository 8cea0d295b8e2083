#pragma once
#include "system/chunk.h"

// Looks blocks up by name in a chunk. One static block serves as the result
// of every query: it stays valid until the next query.
class ChunkCracker {
 public:
  explicit ChunkCracker(Chunk& chunk) : m_rChunk(chunk) {}
  virtual ~ChunkCracker() = default;
  // The first block named `name`, or null.
  Chunk::ChunkBlock* Query(const char* name);

 private:
  Chunk& m_rChunk;
  static Chunk::ChunkBlock s_result;
};
