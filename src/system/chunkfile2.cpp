#include "system/chunkfile2.h"

ChunkFile2* ChunkFile2::Create(const char* name, READMODE mode) { return new ChunkFile2(name, mode); }

bool ChunkFile2::Destroy(ChunkFile2* file) {
  delete file;
  return true;
}

// Reads in pieces, and parses before it lets the file go.
void ChunkFile2::Update() { Step(true, true); }
