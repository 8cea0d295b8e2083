/*
 * Finds the data behind a label for the fish and lure creators, and tests whether a position lies
 * in a numbered area of the current lake. The area test picks a rectangle table by GameWork's lake
 * number and then compares the position with one row of it.
 */
#include "stage/union/classes/fishluremodelcreator.h"

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/unionchunkload.h"
#include "system_davi/gamework.h"

namespace {

// Neighbouring rectangles share edges, and the test includes edges: x -2000, z -1000 lies in both
// area 3 and area 4. Do not assume that a position belongs to one area only.
constexpr float kACLake[FishLureModelCreator::kACLakeAreaNum][4] = {
    {-2799.997f, -2147.414f, -1899.996f, -2000.0f}, {-1784.276f, -3611.465f, 0.0f, -2000.0f},
    {0.0f, -3724.322f, 817.2406f, -2000.0f},        {-3665.347f, -2000.0f, -2000.0f, 0.0f},
    {-2000.0f, -2000.0f, -699.9996f, 0.0f},         {-399.9997f, -2000.0f, 0.0f, 0.0f},
    {0.0f, -2000.0f, 700.0f, 0.0f},                 {999.9979f, -1835.923f, 2000.0f, 0.0f},
    {2000.0f, -1820.271f, 3800.0f, 228.7376f},      {-3848.228f, 0.0f, -2000.0f, 2000.0f},
    {-2000.0f, 0.0f, -849.9988f, 2000.0f},          {-399.9994f, 0.0f, 0.0f, 2000.0f},
    {0.0f, 0.0f, 1500.0f, 2000.0f},                 {-2700.947f, 2000.0f, -2000.0f, 2518.068f},
    {-2000.0f, 2000.0f, -1299.998f, 2408.745f},     {-700.0009f, 2000.0f, 0.0f, 3353.885f},
    {0.0f, 2000.0f, 913.0001f, 3353.885f}};
constexpr float kBRiver[FishLureModelCreator::kBRiverAreaNum][4] = {
    {2196.0f, 2000.0f, 3000.0f, 4050.0f}, {1568.0f, 4127.0f, 2050.0f, 5789.0f}, {2050.0f, 4050.0f, 4050.0f, 6000.0f},
    {4050.0f, 4000.0f, 5950.0f, 6000.0f}, {5950.0f, 4000.0f, 7950.0f, 6000.0f}, {5458.0f, 6000.0f, 6000.0f, 6226.0f}};

}  // namespace

FishLureModelCreator::~FishLureModelCreator() = default;

// `label` is an index into the loader's label list, not a block name. Without a loader it indexes
// the UCK_COMMON list instead, so the same number can mean different data.
void* FishLureModelCreator::ChunkBlock(ChunkLoad* lpChunkLoad, unsigned int label, uint32_t* size) {
  void* data;
  uint32_t bytes;
  if (lpChunkLoad != nullptr) {
    data = lpChunkLoad->GetChunkData(label);
    bytes = lpChunkLoad->GetChunkDataSize(label);
  } else {
    UnionChunkLoad* u = UnionChunkLoad::Instance();
    data = u->GetChunkData(UnionChunkLoad::UCK_COMMON, label);
    bytes = u->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, label);
  }
  // The size follows the data: a null block reports 0, and callers with no use for the size may
  // pass null.
  if (size != nullptr) *size = data != nullptr ? bytes : 0;
  return data;
}

const float* FishLureModelCreator::GetACLakeTopographyDivideInfo(unsigned char byAreaNo) {
  return byAreaNo < kACLakeAreaNum ? kACLake[byAreaNo] : nullptr;
}

const float* FishLureModelCreator::GetBRiverTopographyDivideInfo(unsigned char byAreaNo) {
  return byAreaNo < kBRiverAreaNum ? kBRiver[byAreaNo] : nullptr;
}

bool FishLureModelCreator::CheckInTopographyArea(unsigned char byAreaNo, POINT2D Pos) {
  const float* r = nullptr;
  switch (GameWork::Instance()->m_nLake) {
    case 0:
    case 2:
    case 4:
      r = GetACLakeTopographyDivideInfo(byAreaNo);
      break;
    case 1:
      r = GetBRiverTopographyDivideInfo(byAreaNo);
      break;
    default:
      break;
  }
  // Null covers both a lake without a table and an area number past its table.
  if (r == nullptr) return false;
  // On lake 1, area 0 spans x 2196 to 3000 and z 2000 to 4050, so (2500, 3000) is inside and
  // (2500, 4051) is not.
  return r[0] <= Pos.x && Pos.x <= r[2] && r[1] <= Pos.y && Pos.y <= r[3];
}
