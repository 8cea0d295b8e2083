#pragma once
// The sun's lens flare: fourteen sprites cut from the flare image (five
// cells of the weather chunk's label 8, palette 9) on the main camera,
// strung along the line from the sun through the screen centre. Kept apart
// from the sun's process because the sprite headers' blend names clash
// with the material's, which the sun's billboard needs.
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"

class Camera;
class ChunkLoad;

class SunLens : public HeapObject {
 public:
  static constexpr int kNumElements = 14;
  // Each element's distance along the line, in twelfths of the way from the
  // sun to the screen centre (negative: beyond the sun).
  static const float kDistance[kNumElements];

  // Null (with a message) when the flare's image or palette is missing or
  // broken; without a chunk (null) silently.
  static SunLens* Create(ChunkLoad* lpChunkLoad, Camera* lpMainCamera);
  static bool Destroy(SunLens* lens);

  // Every element's colour and alpha.
  void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void Enable(bool enable);
  // The line for a sun at screen (x, y), fDist from the centre.
  void Place(float x, float y, float fDist);
  // Elements 0 and 1 a third of fLight, the others fLight, truncated; the
  // sprites rebuilt.
  void SetStrength(float fLight);

  uint8_t Alpha(int i) const;
  bool IsEnabled(int i) const;
  POINT3D Position(int i) const;

 private:
  SunLens();
  ~SunLens();
  struct Impl;
  Impl* m;
};
