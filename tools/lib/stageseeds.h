#pragma once
// Fuzz seeds of the hidden button command and the debug stage select
// (fuzz/stageselect.cpp): a list, a tolerance, a controller and frames of
// pad words, in that target's layout.
#include <string>

namespace tools {

// dir/stageselect/: the home sequence entered to its stop with the select
// jumping to 17 and choosing it; a full 16-mask list entered with wrong
// presses within its tolerance.
bool WriteStageSelectSeeds(const std::string& dir);

}  // namespace tools
