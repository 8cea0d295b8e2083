#include "lib/lakemodel.h"

#include <cmath>
#include <vector>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "lib/topographywriter.h"
#include "lib/watersamples.h"

namespace tools {

namespace {

// Finer than the collision set's 64-unit floor grid, so the drawn banks
// and the bowl's ripples stand where the lure and the fish meet them.
constexpr int kCells = 32;

MeshVertex BedVertex(float x, float z) {
  MeshVertex v;
  v.pos[0] = x;
  v.pos[1] = SampleLakeBedHeight(x, z);
  v.pos[2] = z;
  // The normal from the height's slope across one unit each way.
  const float dx = SampleLakeBedHeight(x + 1.0f, z) - SampleLakeBedHeight(x - 1.0f, z);
  const float dz = SampleLakeBedHeight(x, z + 1.0f) - SampleLakeBedHeight(x, z - 1.0f);
  const float nx = -dx, ny = 2.0f, nz = -dz;
  const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  v.normal[0] = nx / len;
  v.normal[1] = ny / len;
  v.normal[2] = nz / len;
  return v;
}

}  // namespace

Bytes LakeBedMesh() {
  MeshModel m;
  m.fileName = "lakebed";
  m.format = lakemodel::kLakeBedFormat;
  m.textured = false;
  const float step = lakemodel::kLakeSize / static_cast<float>(kCells);
  for (int row = 0; row < kCells; ++row) {
    std::vector<MeshVertex> strip;
    for (int col = 0; col <= kCells; ++col) {
      // The smaller z first, as the flat sample grid: counter-clockwise
      // seen from above, so the bed faces up.
      for (int k = 0; k < 2; ++k) {
        const int r = row + k;
        strip.push_back(BedVertex(static_cast<float>(col) * step, static_cast<float>(r) * step));
      }
    }
    m.runs.push_back(std::move(strip));
  }
  return WriteMeshImage(m);
}

Bytes LakeModelChunk() {
  ChunkWriter w;
  w.Add(lakemodel::kLabels[lakemodel::kLabelBed].m_lpszLabelName, LakeBedMesh());
  w.Add(lakemodel::kLabels[lakemodel::kLabelWaterTexture].m_lpszLabelName, WriteTexImage(WaterSurfaceTexture()));
  return w.Build();
}

}  // namespace tools
