#pragma once
// The models of a lure's appended parts. So far only its life cycle.
#include "stage/union/classes/fogvalue.h"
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

  // The fog of every appended part's fog mesh (hooks, blades, propellers);
  // kept for the parts made later.
  void SetLureAppendFogValue(FOGVALUE fog) { m_LureAppendFogValue = fog; }
  const FOGVALUE& GetLureAppendFogValue() const { return m_LureAppendFogValue; }

 protected:
  explicit LureAppendModelCreator(ChunkLoad* lpChunkLoad);

 private:
  ChunkLoad* m_lpChunkLoad;
  FOGVALUE m_LureAppendFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
};
