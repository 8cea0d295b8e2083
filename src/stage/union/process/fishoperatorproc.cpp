#include "stage/union/process/fishoperatorproc.h"

FishCreator* FishOperatorProc::s_FishCreator = nullptr;
