/*
 * Zeroes the shared result before each lookup, so nothing of the previous answer remains.
 */
#include "system/chunkcracker.h"

Chunk::ChunkBlock ChunkCracker::s_result = {};

Chunk::ChunkBlock* ChunkCracker::Query(const char* name) {
  s_result = Chunk::ChunkBlock{};
  if (!m_rChunk.Query(name, &s_result)) return nullptr;
  return &s_result;
}
