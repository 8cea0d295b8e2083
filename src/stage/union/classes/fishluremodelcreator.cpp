#include "stage/union/classes/fishluremodelcreator.h"

FishLureModelCreator::~FishLureModelCreator() = default;
