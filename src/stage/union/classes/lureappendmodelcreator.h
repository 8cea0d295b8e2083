#pragma once
// The models of a lure's appended parts. So far only its life cycle.
#include "system/heap.h"

class ChunkLoad;
enum LURE_KIND : unsigned char;
enum RIG_KIND : unsigned char;

class LureAppendModelCreator : public HeapObject {
 public:
  static LureAppendModelCreator* Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind);
  // Deletes through the virtual destructor; null allowed.
  static void Destroy(LureAppendModelCreator* lpCreator);
  virtual ~LureAppendModelCreator();

  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }

 protected:
  explicit LureAppendModelCreator(ChunkLoad* lpChunkLoad);

 private:
  ChunkLoad* m_lpChunkLoad;
};
