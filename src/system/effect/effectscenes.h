#pragma once
// The built-in key-framed effect scenes played by the mesh scene player:
// lure_splash_a (6 parts × 31 records), fish_splash_a (10 × 31),
// fish_splash_b (8 × 35), popper (8 × 14), swisher (8 × 19) and small
// (1 × 7). Each is an index table (one I_RTSM record array per part, frame
// 0 first) over a FLOAT3 pool whose entry 0 is (0, 0, 0) and entry 1 is
// (1, 1, 1); a value that stays the same on consecutive frames keeps its
// index. Rotations are degrees; material x is the opacity (1.0 full).
//
// The key values are ours: rings that widen and fade (parts named wave_*)
// and drops thrown out and falling back (the others), built once on first
// use from a fixed recipe. docs/meshframe.md.
#include <cstdint>

#include "system/meshframescenescontrollerproc.h"

struct EffectScene {
  const char* name;
  unsigned int parts;
  unsigned int frames;
  const I_RTSM* const* index;  // parts entries
  const FLOAT3* pool;
  unsigned int poolSize;
  const char* const* partNames;
};

// The scene of that name, or null.
const EffectScene* FindEffectScene(const char* name);
// All built-in scenes (count through *n).
const EffectScene* EffectScenes(unsigned int* n);
