/*
 * Builds and tears down the texture, its images and the material over them as one unit; the
 * material is the only handle Release needs to find the rest.
 */
#include "stage/union/process/effect/effectfieldparts.h"

#include "system/material.h"
#include "system/texture.h"
#include "system/textureimage.h"

EffectFieldParts EffectFieldParts::Make(TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal) {
  EffectFieldParts p;
  if (tex != nullptr) {
    // A header that fails its check gives no image (with a message).
    p.texImage = TextureImage::Create(tex, true, -1);
    // A palette is made only for an image that was, so none is left without a texture to release
    // it through.
    if (p.texImage != nullptr && pal != nullptr) p.palImage = TextureImage::Create(pal, true, -1);
    if (p.texImage != nullptr) p.texture = Texture::Create(p.texImage, p.palImage);
  }
  p.material = Material::Create();
  if (p.texture != nullptr) p.material->SetTexture(p.texture);
  p.material->m_color = COLOR(128, 128, 128, 128);
  p.material->m_bModifiedDL = 1;
  return p;
}

void EffectFieldParts::Release(Material* m) {
  if (m == nullptr) return;
  Texture* texture = m->GetTexture();
  if (texture != nullptr) {
    // Both images are fetched while the texture still exists, since it is the only way to them.
    TextureImage* tex = texture->GetTexTextureImage(0);
    TextureImage* pal = texture->GetPalTextureImage(0);
    if (tex != nullptr) TextureImage::Destroy(tex);
    if (pal != nullptr) TextureImage::Destroy(pal);
    Texture::Destroy(texture);
  }
  Material::Destroy(m);
}
