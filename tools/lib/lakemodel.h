#pragma once
// The lake's drawn model for the sample disc (layout in
// src/stage/union/classes/lakemodelchunk.h): the generated lake bed as
// a lit mesh following the same heights as its collision set, and the
// water surface's sphere map.
#include "lib/bytes.h"

namespace tools {

// The bed mesh block ("LAKEBED") and the whole chunk file.
Bytes LakeBedMesh();
Bytes LakeModelChunk();

template <class FileList>
void AddLakeModelFiles(FileList& files);

}  // namespace tools

#include "stage/union/classes/lakemodelchunk.h"

namespace tools {
template <class FileList>
void AddLakeModelFiles(FileList& files) {
  files.push_back({lakemodel::kChunkFile, LakeModelChunk()});
}
}  // namespace tools
