#pragma once
// What the drop, bubble and dust fields build around their billboard
// field: a texture image (and palette image) from chunk headers, the
// texture over them and a material carrying it. A null texture header
// gives an untextured material, so a missing shared entry draws plain
// quads instead of reading through null.
#include <cmath>
#include <cstdint>

class Material;
class Texture;
class TextureImage;
struct TEXTUREIMAGEHEADER;

struct EffectFieldParts {
  TextureImage* texImage = nullptr;
  TextureImage* palImage = nullptr;
  Texture* texture = nullptr;
  Material* material = nullptr;

  // Builds all four (the material colour (128, 128, 128, 128)).
  static EffectFieldParts Make(TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal);
  // Releases the texture images, the texture and the material of `m`.
  static void Release(Material* m);
};

// A float colour, alpha or count as a byte: clamped first, so a value out
// of range or NaN never meets an undefined conversion.
inline uint8_t EffectByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}
