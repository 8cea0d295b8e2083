#pragma once
// The base the fish and lure model creators share: the chunk file their
// labels refer to (null: the shared chunk blocks), and the lake-area
// rectangles that split a lake's collision into per-area sets.
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"

class ChunkLoad;

class FishLureModelCreator : public HeapObject {
 public:
  explicit FishLureModelCreator(ChunkLoad* lpChunkLoad) : m_lpChunkLoad(lpChunkLoad) {}
  virtual ~FishLureModelCreator();

  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }
  // The data of a label and its size (0 with null data): from the chunk
  // loader, or from the shared blocks (kind UCK_COMMON) without one.
  static void* ChunkBlock(ChunkLoad* lpChunkLoad, unsigned int label, uint32_t* size);

  // ---- lake areas (the fish's and the lure's per-area collision sets)
  static constexpr unsigned int kACLakeAreaNum = 17;
  static constexpr unsigned int kBRiverAreaNum = 6;
  // True when (Pos.x, Pos.y = world z) lies in rectangle byAreaNo of the
  // current lake's table, edges included: lakes 0, 2 and 4 use the AC table,
  // lake 1 the river table; lake 3, any other lake and an area number past
  // the table give false.
  static bool CheckInTopographyArea(unsigned char byAreaNo, POINT2D Pos);
  // {x min, z min, x max, z max}, or null past the table.
  static const float* GetACLakeTopographyDivideInfo(unsigned char byAreaNo);
  static const float* GetBRiverTopographyDivideInfo(unsigned char byAreaNo);

 protected:
  ChunkLoad* m_lpChunkLoad;
};
