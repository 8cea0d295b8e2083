/*
 * Draws a lens flare as a row of additive sprites sharing one surface, then moves, tints and fades
 * them as the sun moves. Create loads the images and builds texture, surface and frame in that
 * order, and the other methods only write into that frame. Place and SetColor change values
 * without asking for a rebuild, while Enable and SetStrength raise the request, so a frame's
 * update should end with one of those two.
 */
#include "sunproc_lens.h"

#include <cmath>
#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "system/multisurfaceframe.h"
#include "system/surface.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

constexpr uint32_t kFlareTex = 8, kFlarePal = 9;

// Corners are inclusive texels: 0 to 127 spans 128, which is the size given beside it.
struct Cell {
  uint16_t u0, v0, u1, v1;
  float sizeX, sizeY;
};
constexpr Cell kCells[5] = {{0, 0, 127, 127, 128, 128},
                            {128, 0, 191, 63, 64, 64},
                            {192, 0, 255, 63, 64, 64},
                            {192, 64, 255, 127, 64, 64},
                            {128, 64, 191, 127, 64, 64}};

// The drawn size is the cell's size times scale: element 0 uses cell 4 at 0.834, so 64 becomes
// about 53.
struct Element {
  uint16_t cell;
  float scale;
  uint8_t r, g, b;
};
constexpr Element kElements[SunLens::kNumElements] = {
    {4, 0.834f, 128, 128, 128}, {2, 0.334f, 128, 128, 128}, {3, 0.166f, 49, 30, 128},  {4, 0.584f, 30, 53, 128},
    {4, 0.25f, 30, 74, 128},    {3, 0.166f, 128, 50, 15},   {1, 0.042f, 128, 128, 128}, {1, 0.084f, 128, 128, 128},
    {3, 0.334f, 128, 87, 15},   {3, 0.666f, 128, 87, 15},   {4, 0.166f, 128, 87, 15},  {4, 0.25f, 42, 92, 128},
    {2, 0.834f, 128, 128, 128}, {0, 0.833f, 128, 128, 74}};

TextureImage* Image(ChunkLoad* load, uint32_t label) {
  TEXTUREIMAGEHEADER* h = load->GetTextureImageHeader(label);
  TextureImage* image = h != nullptr ? TextureImage::Create(h, load->GetChunkDataSize(label), true, -1) : nullptr;
  if (image == nullptr) std::fprintf(stderr, "weather: the flare's image (label %u) is missing or no image: left out\n", label);
  return image;
}

}  // namespace

const float SunLens::kDistance[kNumElements] = {-13.5f, -10.0f, 2.0f,  3.5f,  4.5f,  10.5f, 15.0f,
                                                22.5f,  27.5f,  29.0f, 30.0f, 31.0f, 38.0f, 43.0f};

// Owned raw pointers, null until Create fills them; each one is built from those above it, so they
// must go in reverse order.
struct SunLens::Impl : public HeapObject {
  TextureImage* image = nullptr;
  TextureImage* palette = nullptr;
  Texture* texture = nullptr;
  Surface* surface = nullptr;
  MultiSurfaceFrame* frame = nullptr;
};

SunLens::SunLens() : m(new Impl) {}

SunLens::~SunLens() {
  if (m->frame != nullptr) MultiSurfaceFrame::Destroy(m->frame);
  if (m->surface != nullptr) Surface::Destroy(m->surface);
  if (m->texture != nullptr) Texture::Destroy(m->texture);
  if (m->palette != nullptr) TextureImage::Destroy(m->palette);
  if (m->image != nullptr) TextureImage::Destroy(m->image);
  delete m;
}

SunLens* SunLens::Create(ChunkLoad* lpChunkLoad, Camera* lpMainCamera) {
  if (lpChunkLoad == nullptr || lpMainCamera == nullptr) return nullptr;
  SunLens* lens = new SunLens();
  Impl& k = *lens->m;
  k.image = Image(lpChunkLoad, kFlareTex);
  k.palette = Image(lpChunkLoad, kFlarePal);
  // One image may have loaded while the other did not; the destructor skips null members, so a
  // half-built lens can go through Destroy.
  if (k.image == nullptr || k.palette == nullptr) {
    Destroy(lens);
    return nullptr;
  }
  k.texture = Texture::Create(k.image, k.palette);
  k.surface = Surface::Create(k.texture);
  k.frame = MultiSurfaceFrame::Create(kNumElements, lpMainCamera, nullptr, SurfaceFrame::PRI_NORMAL,
                                      SurfaceFrame::PP_TAIL);
  k.frame->m_bEnableUpdateDL = 0;
  k.frame->SetSurface(k.surface);
  k.frame->CreateObjectAll();
  const POINT3D away(-256.0f, -256.0f, 0.0f, 1.0f);  // off the screen until placed
  for (int i = 0; i < kNumElements; ++i) {
    const Element& e = kElements[i];
    const Cell& c = kCells[e.cell];
    MultiSurfaceFrame::OBJECTINFO* o = k.frame->GetObjectInfo(i);
    // The centre moves by half the unscaled cell, 64 each way for cell 0 and 32 for the others, so
    // position and scale work from the sprite's middle.
    POINT2D centre(o->m_center.x + 0.5f * c.sizeX, o->m_center.y + 0.5f * c.sizeY);
    POINT2D scale(e.scale, e.scale);
    k.frame->SetCenter(i, &centre);
    k.frame->SetStatus(i, 0x30);
    k.frame->SetScale(i, &scale);
    k.frame->SetPosition(i, &away);
    k.frame->SetUV(i, c.u0, c.v0, c.u1, c.v1);
    k.frame->SetColor(i, e.r, e.g, e.b);
    k.frame->SetAlpha(i, 116);
    k.frame->SetAlphaMode(i, ALPHA_ADD);
  }
  return lens;
}

bool SunLens::Destroy(SunLens* lens) {
  if (lens == nullptr) return false;
  delete lens;
  return true;
}

// Gives all elements the same alpha, so the weaker share of elements 0 and 1 returns only with the
// next SetStrength.
void SunLens::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (int i = 0; i < kNumElements; ++i) {
    m->frame->SetColor(i, r, g, b);
    m->frame->SetAlpha(i, a);
  }
}

void SunLens::Enable(bool enable) {
  for (int i = 0; i < kNumElements; ++i) m->frame->Enable(i, enable);
  m->frame->m_bUpdateDLRequest = 1;
}

void SunLens::Place(float x, float y, float fDist) {
  const float k = 1.5f * fDist / 57.0f;
  // sin of the angle whose sine side is 320 − x and cosine side 224.
  const float dx = 320.0f - x;
  const float s = dx / std::sqrt(dx * dx + 224.0f * 224.0f);
  for (int i = 0; i < kNumElements; ++i) {
    const float d = kDistance[i];
    const POINT3D p(x + 6.0f * k * d * s, y + (224.0f - y) * d / 12.0f, 0.0f, 1.0f);
    m->frame->SetPosition(i, &p);
  }
}

void SunLens::SetStrength(float fLight) {
  const float third = fLight / 3.0f;
  for (int i = 0; i < kNumElements; ++i) {
    const float a = i < 2 ? third : fLight;
    // Clamped before the cast, because converting a float outside the byte's range is undefined:
    // 300 gives 255, and 100 for the first two elements.
    m->frame->SetAlpha(i, static_cast<uint8_t>(a > 0.0f ? (a < 255.0f ? a : 255.0f) : 0.0f));
  }
  m->frame->m_bUpdateDLRequest = 1;
}

uint8_t SunLens::Alpha(int i) const {
  const MultiSurfaceFrame::OBJECTINFO* o = m->frame->GetObjectInfo(i);
  return o != nullptr ? o->m_nAlpha : 0;
}

bool SunLens::IsEnabled(int i) const {
  const MultiSurfaceFrame::OBJECTINFO* o = m->frame->GetObjectInfo(i);
  return o != nullptr && o->m_bEnable != 0;
}

POINT3D SunLens::Position(int i) const {
  const MultiSurfaceFrame::OBJECTINFO* o = m->frame->GetObjectInfo(i);
  return o != nullptr ? o->m_pos : POINT3D(0, 0, 0, 1);
}
