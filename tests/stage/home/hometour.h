#pragma once
// A home on the whole engine from the sample disc, for death tests: the
// shared common chunk in place (the home's scenes take models from it), a
// tour of the home, then `next`, then the end, and the given stage hooks.
// Never returns: the test's end hook exits with its report; exit 1 means
// the common chunk could not be put in place, 2 that the home never ended.
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/commonchunk.h"
#include "stage/stage/tour.h"
#include "system/core_engine_test.h"

namespace testing_support {

[[noreturn]] inline void RunHomeTour(STAGE_NO next, StageManager::StageHook onEnter, StageManager::StageHook onEnd) {
  PowerOn(tools::SampleDiscFiles(), 2);
  static std::vector<std::string> commonNames;
  static std::vector<CHUNKLABEL> commonLabels;
  if (!tools::LoadSharedCommonChunk(commonNames, commonLabels)) std::_Exit(1);
  static STAGE_NO tour[] = {HOME_STAGE, TITLE_STAGE, EXITAPP_STAGE};
  tour[1] = next;
  Tour::SelectList(tour, 3);
  Stage::SetStageNo(HOME_STAGE);
  if (onEnter != nullptr) StageManager::Instance()->SetEnterHook(onEnter, nullptr);
  StageManager::Instance()->SetEndHook(onEnd, nullptr);
  RunEngine();
  std::_Exit(2);
}

}  // namespace testing_support
