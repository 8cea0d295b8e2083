#pragma once
// Small topography pieces and sets built with the tools' writers, used in
// place as the engine uses a chunk block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/topographywriter.h"
#include "system/collision/topography.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/heap.h"

namespace topo_test {

// A horizontal quad over [x0, x1] × [z0, z1] at height y: two triangles
// wound to face up ((v1 − v0) × (v2 − v0) with y > 0) or down.
inline void AddQuad(tools::TopoPiece& p, float x0, float z0, float x1, float z1, float y, bool up, uint16_t id) {
  const uint16_t v00 = p.AddVertex(x0, y, z0);
  const uint16_t v10 = p.AddVertex(x1, y, z0);
  const uint16_t v01 = p.AddVertex(x0, y, z1);
  const uint16_t v11 = p.AddVertex(x1, y, z1);
  if (up) {
    p.AddObstacle(v00, v01, v10, id);
    p.AddObstacle(v10, v01, v11, static_cast<uint16_t>(id + 1));
  } else {
    p.AddObstacle(v00, v10, v01, id);
    p.AddObstacle(v10, v11, v01, static_cast<uint16_t>(id + 1));
  }
}

inline tools::TopoPiece Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  tools::TopoPiece p;
  p.a = {x0, y0, z0};
  p.b = {x1, y1, z1};
  return p;
}

// A lone piece record read by a TopographyNormal.
struct LonePiece {
  explicit LonePiece(const tools::TopoPiece& p) : bytes(tools::WritePieceRecord(p)) {
    const unsigned int* cursor = words();
    piece.SetData(&cursor);
    end = cursor;
  }
  const unsigned int* words() const { return reinterpret_cast<const unsigned int*>(bytes.data()); }
  tools::Bytes bytes;
  TopographyNormal piece;
  const unsigned int* end = nullptr;
};

// An octree set block in an exact-size buffer, so the sanitizer sees any
// read past it.
struct Block {
  explicit Block(const tools::Bytes& b) : size(b.size()), data(new uint8_t[b.size() == 0 ? 1 : b.size()]) {
    if (size != 0) std::memcpy(data.get(), b.data(), size);
  }
  const unsigned int* words() const { return reinterpret_cast<const unsigned int*>(data.get()); }
  std::size_t size;
  std::unique_ptr<uint8_t[]> data;
};

// Every test starts and ends with an empty engine heap.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { Heap::Clear(); }
  void TearDown() override {
    TopographyNormal::m_ObstacleSet.clear();
    Heap::Clear();
  }
};

// All hits of the last query, read with the collision iterator.
inline std::vector<Colobstacle> ReadHits(Topography* t) {
  std::vector<Colobstacle> hits;
  t->BeginCollisionInfoIterator();
  Colobstacle hit;
  while (t->LetCollisionInfo(&hit)) hits.push_back(hit);
  return hits;
}

}  // namespace topo_test
