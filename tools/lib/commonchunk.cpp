/*
 * Copies the shared chunk file into the union resource block, then gives the union chunk loader
 * one texture-type label per name.
 */
#include "lib/commonchunk.h"

#include <cstring>

#include "lib/sampledisc.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/unionresource.h"

namespace tools {

bool LoadSharedCommonChunk(std::vector<std::string>& names, std::vector<CHUNKLABEL>& labels) {
  const Bytes file = SharedChunkFile(0);
  uint8_t* block = UnionResource::Instance()->ReserveResource(static_cast<int>(file.size()));
  if (block == nullptr) return false;
  std::memcpy(block, file.data(), file.size());
  names.clear();
  labels.clear();
  for (int i = 0; i < kSharedChunks[0].numLabels; ++i) names.push_back(SharedLabel(0, i));
  // Runs after names is complete: a later push_back could move the strings and leave the labels'
  // pointers dangling.
  for (const std::string& n : names) labels.push_back({n.c_str(), CT_TEX});
  return UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, static_cast<int>(labels.size()),
                                                      labels.data());
}

}  // namespace tools
