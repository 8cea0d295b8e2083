#pragma once
// A chunk file read in interleaved pieces of 250 sectors, giving the drive
// back between pieces so sound streaming can use it during long loads.
#include "system/chunkfile.h"

class ChunkFile2 : public ChunkFile {
 public:
  static ChunkFile2* Create(const char* name, READMODE mode);
  static bool Destroy(ChunkFile2* file);
  void Update() override;
  ~ChunkFile2() override = default;

 private:
  ChunkFile2(const char* name, READMODE mode) : ChunkFile(name, mode) {}
};
