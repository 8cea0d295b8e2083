#pragma once
// The base the fish and lure model creators share: the chunk file their
// labels refer to (null: the shared chunk blocks).
#include "system/heap.h"
#include "system/type.h"

class ChunkLoad;

class FishLureModelCreator : public HeapObject {
 public:
  explicit FishLureModelCreator(ChunkLoad* lpChunkLoad) : m_lpChunkLoad(lpChunkLoad) {}
  virtual ~FishLureModelCreator();

  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }

  // Whether pos (x, and z as its second coordinate) lies in lake area
  // byAreaNo of the current lake (GameWork), edges included. Lakes 0, 2 and
  // 4 share one area table, lake 1 (the river) has its own, other lakes
  // have no areas; an area number beyond its table is in no area.
  static bool CheckInTopographyArea(unsigned char byAreaNo, POINT2D Pos);
  // The four floats {x min, z min, x max, z max} of an area, or null beyond
  // the table.
  static const float* GetACLakeTopographyDivideInfo(unsigned char byAreaNo);
  static const float* GetBRiverTopographyDivideInfo(unsigned char byAreaNo);
  static constexpr unsigned int kACLakeAreaNum = 17;
  static constexpr unsigned int kBRiverAreaNum = 6;

 protected:
  ChunkLoad* m_lpChunkLoad;
};
