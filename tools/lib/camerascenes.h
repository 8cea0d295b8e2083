#pragma once
// Writers of the two camera-scene forms (docs/cameras.md): an int32 key
// count, then 28-byte keys (position, look-at point, field of view in
// degrees) or 32-byte keys with a roll in degrees as well. Used for test
// fixtures and the fuzz seeds.
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

struct CameraSceneKey {
  float trans[3];
  float look[3];
  float fovy;  // degrees
  float roll;  // degrees; written only in the form with roll
};

Bytes WriteCameraScene(const std::vector<CameraSceneKey>& keys, bool withRoll);
// A sample flight of eight keys round a point, rolling when withRoll.
std::vector<CameraSceneKey> SampleCameraSceneKeys();

// dir/camerascene/: the sample in both forms (the fuzz target reads the
// first byte of an input as the form), a two-key scene and an empty one.
bool WriteCameraSceneSeeds(const std::string& dir);

}  // namespace tools
