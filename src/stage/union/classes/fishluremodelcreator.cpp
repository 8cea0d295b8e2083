#include "stage/union/classes/fishluremodelcreator.h"

#include "system_davi/gamework.h"

namespace {

// {x min, z min, x max, z max} of each area of the lakes that share a map
// layout, and of the river.
const float s_afACLakeDivdeAreaInfo[FishLureModelCreator::kACLakeAreaNum][4] = {
    {-2799.997f, -2147.414f, -1899.996f, -2000.0f}, {-1784.276f, -3611.465f, 0.0f, -2000.0f},
    {0.0f, -3724.322f, 817.2406f, -2000.0f},        {-3665.347f, -2000.0f, -2000.0f, 0.0f},
    {-2000.0f, -2000.0f, -699.9996f, 0.0f},         {-399.9997f, -2000.0f, 0.0f, 0.0f},
    {0.0f, -2000.0f, 700.0f, 0.0f},                 {999.9979f, -1835.923f, 2000.0f, 0.0f},
    {2000.0f, -1820.271f, 3800.0f, 228.7376f},      {-3848.228f, 0.0f, -2000.0f, 2000.0f},
    {-2000.0f, 0.0f, -849.9988f, 2000.0f},          {-399.9994f, 0.0f, 0.0f, 2000.0f},
    {0.0f, 0.0f, 1500.0f, 2000.0f},                 {-2700.947f, 2000.0f, -2000.0f, 2518.068f},
    {-2000.0f, 2000.0f, -1299.998f, 2408.745f},     {-700.0009f, 2000.0f, 0.0f, 3353.885f},
    {0.0f, 2000.0f, 913.0001f, 3353.885f},
};

const float s_afBRiverDivdeAreaInfo[FishLureModelCreator::kBRiverAreaNum][4] = {
    {2196.0f, 2000.0f, 3000.0f, 4050.0f}, {1568.0f, 4127.0f, 2050.0f, 5789.0f},
    {2050.0f, 4050.0f, 4050.0f, 6000.0f}, {4050.0f, 4000.0f, 5950.0f, 6000.0f},
    {5950.0f, 4000.0f, 7950.0f, 6000.0f}, {5458.0f, 6000.0f, 6000.0f, 6226.0f},
};

}  // namespace

FishLureModelCreator::~FishLureModelCreator() = default;

const float* FishLureModelCreator::GetACLakeTopographyDivideInfo(unsigned char byAreaNo) {
  return byAreaNo < kACLakeAreaNum ? s_afACLakeDivdeAreaInfo[byAreaNo] : nullptr;
}

const float* FishLureModelCreator::GetBRiverTopographyDivideInfo(unsigned char byAreaNo) {
  return byAreaNo < kBRiverAreaNum ? s_afBRiverDivdeAreaInfo[byAreaNo] : nullptr;
}

bool FishLureModelCreator::CheckInTopographyArea(unsigned char byAreaNo, POINT2D Pos) {
  const float* area = nullptr;
  switch (static_cast<int>(GameWork::Instance()->m_nLake)) {
    case 0:
    case 2:
    case 4:
      area = GetACLakeTopographyDivideInfo(byAreaNo);
      break;
    case 1:
      area = GetBRiverTopographyDivideInfo(byAreaNo);
      break;
    default:
      break;
  }
  if (area == nullptr) return false;
  return area[0] <= Pos.x && Pos.x <= area[2] && area[1] <= Pos.y && Pos.y <= area[3];
}
