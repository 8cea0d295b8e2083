#include "stage/union/process/fishoperatorproc.h"

FishCreator* FishOperatorProc::s_FishCreator = nullptr;
uint32_t FishOperatorProc::s_nHeapEpoch = 0;
