#pragma once
// The base the fish and lure model creators share: the chunk file their
// labels refer to (null: the shared chunk blocks).
#include "system/heap.h"

class ChunkLoad;

class FishLureModelCreator : public HeapObject {
 public:
  explicit FishLureModelCreator(ChunkLoad* lpChunkLoad) : m_lpChunkLoad(lpChunkLoad) {}
  virtual ~FishLureModelCreator();

  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }

 protected:
  ChunkLoad* m_lpChunkLoad;
};
