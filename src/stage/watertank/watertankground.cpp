// The water tank's floor and the depth order of its fish.
//
// The floor: two stones and two clumps of water plants on the
// tank's bed, made by a GroundBuilder from the shore's scenery file
// ("LKSCENE.CHK": its boulder and reeds over its atlas) on the tank's
// camera. They stand below the fish's swimming box, so the fish pass over
// them. A file that is missing or broken leaves the floor bare with a
// message; the tank plays on.
#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lakescenery.h"
#include "stage/watertank/watertanksceneproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/bankcamera.h"
#include "system/drawsortproc.h"
#include "system/groundbuilder.h"
#include "system/orientationmeshframe.h"

namespace {

// The tank's bed, a little below the aerator.
constexpr float kTankBedY = -38.0f;

}  // namespace

void WaterTankSceneProc::StartGroundLoad() {
  m_lpGroundLoad = new ChunkLoad();
  m_lpGroundLoad->SetChunkLoadInfo(lakescenery::kChunkFile, lakescenery::kNumLabels, lakescenery::kLabels);
}

void WaterTankSceneProc::BuildGround() {
  if (m_lpGroundLoad == nullptr) return;
  TEXTUREIMAGEHEADER* atlas = m_lpGroundLoad->GetTextureImageHeader(lakescenery::kLabelAtlas);
  MESHHEADER* stone = m_lpGroundLoad->GetMeshHeader(lakescenery::kLabelRock);
  MESHHEADER* plant = m_lpGroundLoad->GetMeshHeader(lakescenery::kLabelReed);
  if (atlas == nullptr || stone == nullptr || plant == nullptr) {
    std::fprintf(stderr, "water tank: no floor (the scenery's stone, plants or atlas are missing)\n");
    return;
  }
  // One texture each (the 16-bit atlas, no palette), no fog in the tank's
  // clear water. The attribute words give the formats the meshes were
  // written for: the stone lit with its back faces culled (0x10), the
  // plants unlit, coloured per vertex and clipped (0xE).
  GroundInfo info[2] = {};
  info[0].m_nNumTexture = 1;
  info[0].m_attr = GIA_LIGHTON | GIA_ENABLEBACKCULL | GIA_NOPALETTE | GIA_DISABLEFOG;
  info[0].m_fAlpha = 100.0f;
  info[0].m_lpTexData[0] = atlas;
  info[0].m_lpMesh = stone;
  info[0].m_nNumPos = 2;
  const float stones[2][3] = {{-20.0f, kTankBedY, 18.0f}, {22.0f, kTankBedY, 6.0f}};
  const float stoneTurn[2] = {30.0f, -75.0f};
  const float stoneSize[2] = {6.0f, 4.5f};
  info[1].m_nNumTexture = 1;
  info[1].m_attr = GIA_ENABLECLIP | GIA_ENABLEVERTEXCOLOR | GIA_NOPALETTE | GIA_DISABLEFOG;
  info[1].m_fAlpha = 100.0f;
  info[1].m_lpTexData[0] = atlas;
  info[1].m_lpMesh = plant;
  info[1].m_nNumPos = 2;
  const float plants[2][3] = {{-30.0f, kTankBedY, -4.0f}, {30.0f, kTankBedY, -10.0f}};
  const float plantSize[2] = {10.0f, 12.0f};
  for (int j = 0; j < 2; ++j) {
    for (int k = 0; k < 3; ++k) {
      info[0].m_fPos[j][k] = stones[j][k];
      info[0].m_fScale[j][k] = stoneSize[j];
      info[1].m_fPos[j][k] = plants[j][k];
      info[1].m_fScale[j][k] = plantSize[j];
    }
    info[0].m_fRot[j][1] = stoneTurn[j];
  }
  m_lpGround = GroundBuilder::Create();
  m_lpGround->Build(info, 2, m_lpCamera, nullptr);
}

void WaterTankSceneProc::ReleaseGround() {
  if (m_lpGround != nullptr) GroundBuilder::Destroy(m_lpGround);
  if (m_lpGroundLoad != nullptr) ChunkLoad::Destroy(m_lpGroundLoad);
  m_lpGround = nullptr;
  m_lpGroundLoad = nullptr;
}

void WaterTankSceneProc::SortFish() {
  // The fish cross each other: the one farther from the camera is drawn
  // first, so the nearer one's see-through fins lie over it.
  m_lpDepthSort = DrawSortProc::CreateDrawSortProc(this, m_lpCamera);
  for (int i = 0; i < m_nFish; ++i) {
    if (MeshFrame* body = m_lpFish[i]->GetFishMeshFrame()) m_lpDepthSort->PushBackMeshFrame(body, false);
  }
}
