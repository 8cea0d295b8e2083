#pragma once
// The sample disc's shared common chunk ("UNICOMMON.CHK", common blocks
// 0..100) put where the shared-data stage leaves it: the file in the union
// resource block and its labels set on the union chunk loader, so that what
// reads the common entries (the water effects' models, the loading
// screen's sprites) finds them without a whole engine run. The labels point
// into `names`, which the caller keeps for as long as the loader is used.
// False when the resource block cannot hold the file or the loader refuses
// the labels. The caller resets the loader and the resource when done.
#include <string>
#include <vector>

#include "stage/union/classes/chunkload.h"

namespace tools {

bool LoadSharedCommonChunk(std::vector<std::string>& names, std::vector<CHUNKLABEL>& labels);

}  // namespace tools
