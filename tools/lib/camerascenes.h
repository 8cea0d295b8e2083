#pragma once
// Writers of the two camera-scene forms (docs/cameras.md): an int32 key
// count, then 28-byte keys (position, look-at point, field of view in
// degrees) or 32-byte keys with a roll in degrees as well. Used for test
// fixtures and the fuzz seeds.
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "stage/union/classes/camerascenechunk.h"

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

// The scenes' camera paths ("CAMSCENE.CHK", labels in
// src/stage/union/classes/camerascenechunk.h): block i is scene i's table
// in its form.
std::vector<CameraSceneKey> CameraScenePathKeys(int nScene);
Bytes CameraSceneChunkBlock(int nScene);
Bytes CameraSceneChunkFile();

struct BrokenCameraSceneChunk {
  std::string name;
  Bytes file;
};
// The chunk with one table damaged each way the check refuses (a count past
// the block, a negative count, a NaN key, a block shorter than its count),
// one with a table missing, and the file cut in the middle.
std::vector<BrokenCameraSceneChunk> BrokenCameraSceneChunks();

// dir/camerascenechunk/: the chunk and each broken variant, seeds of the
// table loader's fuzz target. False on an I/O failure.
bool WriteCameraSceneChunkSeeds(const std::string& dir);

}  // namespace tools
