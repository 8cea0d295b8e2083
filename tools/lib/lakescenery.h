#pragma once
// The lake shore's scenery for the sample disc ("LKSCENE.CHK", layout in
// src/stage/union/classes/lakescenery.h and docs/meshdata.md): a pine, a
// boulder and a clump of reeds in three formats of the program table, a
// texture atlas they share, a cut-out shrub image for the billboard fields,
// and the table that places them round the generated lake (trees and
// shrubs on the banks, rocks at the water's edge, reeds in the shallows,
// a row of tall shrubs behind the rim).
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "stage/union/classes/lakescenery.h"

namespace tools {

// The table's content before it is written.
struct SceneryFieldLayout {
  lakescenery::Field field{};  // quadOffset is worked out by the writer
  std::vector<lakescenery::Quad> quads;
};
struct SceneryLayout {
  std::vector<lakescenery::Model> models;
  std::vector<lakescenery::Placement> placements;
  std::vector<SceneryFieldLayout> fields;
};

SceneryLayout LakeSceneryLayout();
Bytes WriteSceneryTable(const SceneryLayout& layout);

Bytes SceneryTreeMesh();
Bytes SceneryRockMesh();
Bytes SceneryReedMesh();
Bytes SceneryAtlasTexture();
Bytes SceneryShrubTexture();

// The whole chunk file.
Bytes LakeSceneryChunk();

// Broken variants of the chunk file: each with the words the loader's
// failure must contain.
struct BrokenScenery {
  std::string name;
  std::string why;
  Bytes file;
};
std::vector<BrokenScenery> BrokenSceneryChunks();

// The fuzz target's seeds under DIR/lakescenery/ (the file and its broken
// variants) and the file under DIR/chunk/.
bool WriteLakeScenerySeeds(const std::string& dir);

template <class FileList>
void AddLakeSceneryFiles(FileList& files) {
  files.push_back({lakescenery::kChunkFile, LakeSceneryChunk()});
}

}  // namespace tools
