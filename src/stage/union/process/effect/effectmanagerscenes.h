#pragma once
// The key-framed scenes of the water effects that are compiled in here:
// large1 (1 part x 25 frames, a ring widening and fading), large2 (2 x 29,
// two rings, the second a little later), hamon (1 x 10, the lure's small
// ring) and smoke (2 x 25, two puffs rising and fading). Same form as the
// built-in scenes of system/effect/effectscenes.h: an I_RTSM record per
// part and frame over a FLOAT3 pool whose entries 0 and 1 are (0, 0, 0)
// and (1, 1, 1); rotations in degrees, material x the opacity.
#include "system/effect/effectscenes.h"

// The water effects' scene of that name: one of the four above, else the
// built-in scene of that name, else null.
const EffectScene* FindWaterEffectScene(const char* name);
