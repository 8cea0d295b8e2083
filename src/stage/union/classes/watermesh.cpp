/*
 * Simulates ripples on a grid of byte heights and packs the result into a PlayStation 2 display
 * list of triangle strips. Waves are written into the current one of two pages; Update steps the
 * simulation from that page into the other, swaps them, then derives blended heights and, from
 * those, normals. FillDisplayList packs these arrays with texture coordinates and an alpha that
 * depends on the camera. Update must therefore run before a fill for new waves to be drawn,
 * whereas GetModelHeight reads the pages directly.
 */
#include "stage/union/classes/watermesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gs/vuprograms/meshdata.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/mathlib.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

namespace md = platform::gs::meshdata;

constexpr uint32_t kDmaCnt = 0x10000000;
constexpr uint32_t kDmaRet = 0x60000000;
constexpr uint32_t kVifFlush = 0x11000000;
constexpr uint32_t kVifDirect = 0x50000000;
constexpr uint32_t kGsFogcol = 0x3D;
constexpr uint32_t kRefractionAddr = 0x3F0;
// The GIF reads these lists from the lowest nibble up, so 0x412 means 2, 1, 4. The number of
// nibbles must match nreg in MakeDisplayList, 3 or 5.
constexpr uint64_t kRegsPlain = 0x412;     // ST, RGBAQ, XYZF2
constexpr uint64_t kRegsCascade = 0x41FF2;  // ST, NOP, NOP, RGBAQ, XYZF2

// Builds a VIF UNPACK code for num quadwords of four 32-bit values: Unpack(3, 0x3F0) gives
// 0x6C0303F0.
constexpr uint32_t Unpack(uint32_t num, uint32_t addr) { return 0x6C000000u | (num & 0xFF) << 16 | addr; }

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Bounded word writer over one page: a write past the page is dropped and
// remembered, so a packet that does not fit never leaves its page.
struct Writer {
  unsigned int* dl;
  unsigned int cap;
  unsigned int w = 0;
  bool over = false;
  void Q(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The second test matters because the subtraction is unsigned: with w past cap it would wrap
    // to a huge number and pass the first. Once over is set, later writes are dropped too, so the
    // packet cannot resume after a gap.
    if (over || cap - w < 4 || w > cap) {
      over = true;
      return;
    }
    dl[w] = a;
    dl[w + 1] = b;
    dl[w + 2] = c;
    dl[w + 3] = d;
    w += 4;
  }
  void F(float a, float b, float c, float d) { Q(Bits(a), Bits(b), Bits(c), Bits(d)); }
};

// The strided walk shared by the height, normal and strip passes: steps of
// `skip`, cut so that end − 1 is always visited. Returns the step to take
// from `at`.
int StepFrom(int at, int skip, int end) {
  // With skip 4 and end 10 the walk visits 0, 4, 8 and 9. At 8 the step is cut to 1, and at 9 the
  // cut would give 0, so it is raised to 1 to let the loop end.
  int step = skip;
  if (at + step >= end) {
    step = end - at - 1;
    if (step <= 0) step = 1;
  }
  return step;
}

bool Finite(float f) { return std::isfinite(f); }

}  // namespace

// Upper bound in words for one packet. A row strip takes two vertices per column, each of k
// quadwords. Each possible batch adds 56 words: 16 for its tags and closing code, and up to 40 for
// the column repeated after a split. For 101 by 101 plain vertices, r is 2424, so 8 batches add
// 448 and the total is 101 * 2872 + 76 = 290148. A result out of range gives 0.
unsigned int WaterMesh::CalculateDisplayListSize(int columns, int rows, bool cascade) {
  const long long k = cascade ? 5 : 3;
  const long long r = static_cast<long long>(columns) * k * 8;
  const long long words = static_cast<long long>(rows) * (r + 56 * (r / 304 + 1)) + 76;
  return words > 0 && words < 0x40000000LL ? static_cast<unsigned int>(words) : 0u;
}

WaterMesh* WaterMesh::Create(Material* material, Camera* camera, int width, int height, int blank,
                             float density, unsigned int format) {
  // The simulation reads 2 × (w + 2b + 1) × (h + 2b + 1) bytes; a grid past
  // a few thousand vertices a side is no water surface.
  constexpr int kMaxCells = 4096;
  if (width < 1 || height < 1 || blank < 0 || width > kMaxCells || height > kMaxCells || blank > kMaxCells) {
    std::fprintf(stderr, "water mesh: %d x %d cells, blank %d refused\n", width, height, blank);
    return nullptr;
  }
  // Sizes count vertices, one more than the cells on each side. Even 4096 by 4096 cells in the
  // cascade layout stay below the limit at which the size function answers 0.
  const unsigned int words = CalculateDisplayListSize(width + 1, height + 1, IsCascadeMaterial(format));
  auto* mesh = new WaterMesh(words, material, camera, width, height, blank, density, format);
  Enlist(mesh);
  return mesh;
}

bool WaterMesh::Destroy(WaterMesh* mesh) {
  if (mesh != nullptr) Mesh::Destroy(mesh);
  return true;
}

WaterMesh::WaterMesh(unsigned int words, Material* material, Camera* camera, int width, int height, int blank,
                     float density, unsigned int format)
    : DynamicMesh(words, material, format),
      m_lpCamera(camera),
      m_nWidth(width + 1),
      m_nHeight(height + 1),
      m_nBlank(blank),
      m_nBlankWidth(width + 1 + 2 * blank),
      m_nBlankHeight(height + 1 + 2 * blank),
      m_nNormalEndX(width + 1),
      m_nNormalEndZ(height + 1),
      m_wDLSize(words),
      m_fDensity(density),
      m_nFormat(format) {
  // From here on the grid members count vertices: 100 cells with blank 1 give m_nWidth 101 and
  // m_nBlankWidth 103.
  CalculateModelMatrix();
  m_bRefraction = (format & kRefractionBits) != 0 ? 1 : 0;
  m_bCascadeMaterial = IsCascadeMaterial(format) ? 1 : 0;
  SetModelSize(100.0f, 100.0f);
  if (m_bCascadeMaterial) {
    m_bTexture = 1;
  } else if (material != nullptr) {
    m_bTexture = material->GetTexture() != nullptr ? 1 : 0;
  }
  // Reads the refraction, cascade and texture flags, so it has to come after they are set.
  UpdateRefraction();
  SetTransparentLutofs(21);
  SetTransparentAlpha(32, 120);
  m_colorFog = COLOR(255, 255, 255, 0);
  UpdateFog();
  const std::size_t n = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight);
  m_lpNormal = new float[n][4];
  m_lpfDisplaceY = new float[n];
  for (std::size_t i = 0; i < n; ++i) {
    m_lpNormal[i][0] = 0.0f;
    m_lpNormal[i][1] = 1.0f;
    m_lpNormal[i][2] = 0.0f;
    m_lpNormal[i][3] = 0.0f;
    m_lpfDisplaceY[i] = 0.0f;
  }
  // Two signed bytes per cell, margin included. The two pages are interleaved, so the bytes of one
  // cell for page 0 and page 1 lie side by side.
  const std::size_t pages = static_cast<std::size_t>(m_nBlankWidth) * static_cast<std::size_t>(m_nBlankHeight) * 2;
  m_lpWaterY = new signed char[pages];
  std::memset(m_lpWaterY, 0, pages);
}

WaterMesh::~WaterMesh() {
  // The three arrays belong to the mesh; the camera and material are not deleted here.
  delete[] m_lpNormal;
  delete[] m_lpfDisplaceY;
  delete[] m_lpWaterY;
}

// ---- settings ----

bool WaterMesh::SetModelSize(float w, float h) {
  // The spacing must stay a usable divisor too (a tiny size underflows it).
  const float ix = w / static_cast<float>(m_nWidth - 1), iz = h / static_cast<float>(m_nHeight - 1);
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused as
  // well. A refusal leaves the former size and spacing in place. A width of 100 over 101 vertices
  // gives a spacing of 1.
  if (!(Finite(w) && Finite(h) && w > 0.0f && h > 0.0f && ix > 1e-30f && iz > 1e-30f)) {
    std::fprintf(stderr, "water mesh: model size %g x %g refused\n", static_cast<double>(w), static_cast<double>(h));
    return false;
  }
  m_fModelWidth = w;
  m_fModelHeight = h;
  m_fIntervalX = ix;
  m_fIntervalZ = iz;
  return true;
}

bool WaterMesh::SetWaveCycle(float c) {
  if (!(Finite(c) && c > 0.0f)) {
    std::fprintf(stderr, "water mesh: wave cycle %g refused\n", static_cast<double>(c));
    return false;
  }
  // One cycle is two simulation steps. A cycle of 20 adds 0.1 per Update, so the simulation steps
  // about once in ten calls.
  m_fAddFrame = 2.0f / c;
  return true;
}

void WaterMesh::SetTransparentLutofs(unsigned int a) {
  const float t = LutTan(a);
  // Multiplied by the camera's height above the surface, this gives the radius inside which alpha
  // fades. The cap joins the curve without a jump, since 1 / 0.01 is 100, and it avoids a division
  // by zero.
  m_fTransparentTanInv = t <= 0.01f ? 100.0f : 1.0f / t;
}

void WaterMesh::SetTransparentAlpha(unsigned int min, unsigned int max) {
  m_fAlphaMin = static_cast<float>(min);
  m_fAlphaMax = static_cast<float>(max);
}

void WaterMesh::SetFog(bool on, float min, float max, float near, float far) {
  // Equal near and far would leave the fog line without a slope. A refused call changes nothing,
  // the on flag included.
  if (!(Finite(min) && Finite(max) && Finite(near) && Finite(far)) || near == far) {
    std::fprintf(stderr, "water mesh: fog line (%g, %g) over %g..%g refused\n", static_cast<double>(min),
                 static_cast<double>(max), static_cast<double>(near), static_cast<double>(far));
    return;
  }
  m_bFog = on ? 1 : 0;
  m_fFogMin = min;
  m_fFogMax = max;
  m_fFogNear = near;
  m_fFogFar = far;
  UpdateFog();
}

// Derives the line A * d + B that equals 255 - min at near and 255 - max at far. With min 0, max
// 255, near 100 and far 300, A is -1.275 and B is 382.5, which gives 255 at 100 and 0 at 300. Call
// it again after writing the fog members directly.
void WaterMesh::UpdateFog() {
  m_fCmplFogMin = 255.0f - m_fFogMin;
  m_fCmplFogMax = 255.0f - m_fFogMax;
  const float span = m_fFogNear - m_fFogFar;
  // Values written straight into the members may still meet here.
  if (span == 0.0f || !Finite(span)) return;
  m_fFogValueA = (m_fFogMax - m_fFogMin) / span;
  m_fFogValueB = ((255.0f - m_fFogMax) * m_fFogNear - (255.0f - m_fFogMin) * m_fFogFar) / span;
}

// Prepares the constants that map screen positions to refraction texels. The source defaults to a
// texture of screen size; an ordinary material texture replaces it with the size of its first mip
// level. Update does not call this, so the values stay as they are until the next call.
void WaterMesh::UpdateRefraction() {
  if (!m_bRefraction) return;
  const int W = systemMetrics.m_nMetrics[0];
  const int H = systemMetrics.m_nMetrics[1];
  if (W <= 0 || H <= 0) return;
  float tw = static_cast<float>(1u << GraphSetting::GetTWTH(static_cast<unsigned short>(W)));
  float th = static_cast<float>(1u << GraphSetting::GetTWTH(static_cast<unsigned short>(H)));
  float sw = static_cast<float>(W), sh = static_cast<float>(H);
  if (!m_bCascadeMaterial && m_bTexture && m_lpMaterial != nullptr && m_lpMaterial->GetTexture() != nullptr) {
    TextureImage* image = m_lpMaterial->GetTexture()->GetTextureImage(0);
    // An image that has a frame-buffer image behind it keeps the screen size chosen above.
    if (image != nullptr && image->GetFBTextureImage() == nullptr) {
      const GSMIPINFO& level = image->GetGSHeapInfo().m_gsMipInfo[0];
      if (level.m_nWidth > 0 && level.m_nHeight > 0) {
        sw = level.m_nWidth;
        sh = level.m_nHeight;
        // The mask keeps the shift within 0 to 15.
        tw = static_cast<float>(1u << (level.m_tw & 15));
        th = static_cast<float>(1u << (level.m_th & 15));
      }
    }
  }
  // The GS drawing space is centred on 2048, so this moves the screen's left edge to 0: for W =
  // 640 the offset is -1728.
  m_fVtxOffsetX = -static_cast<float>(2048 - W / 2);
  m_fVtxOffsetY = -static_cast<float>(2048 - H / 2);
  // The limits stay one texel inside the image. With sw = 640 and tw = 1024 they are 1/1024 and
  // 639/1024, and on a screen 640 wide the rate is 1/1024 per pixel.
  m_fMinS = 1.0f / tw;
  m_fMinT = 1.0f / th;
  m_fMaxS = (sw - 1.0f) / tw;
  m_fMaxT = (sh - 1.0f) / th;
  m_fRateS = (sw / static_cast<float>(W)) / tw;
  m_fRateT = (sh / static_cast<float>(H)) / th;
  m_fNormalRateX = m_fRefractionRateS * m_fMaxS;
  m_fNormalRateY = m_fRefractionRateT * m_fMaxT;
}

// Has to follow every change of m_p3dPos or m_angle, because the alpha fade inverts this matrix to
// bring the camera into model space.
void WaterMesh::CalculateModelMatrix() {
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const float rot[3] = {m_angle.x, m_angle.y, m_angle.z};
  const float trans[3] = {m_p3dPos.x, m_p3dPos.y, m_p3dPos.z};
  m_mtx.CreateTransposedSXYZTMatrix(scale, rot, trans);
}

// ---- simulation ----

WaterMesh::Window WaterMesh::ClampedWindow() const {
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  Window win;
  // Brings the window members into the grid so that the passes can index without further checks.
  // x1 and z1 are inclusive and bound the simulation; endX and endZ are exclusive and bound the
  // height, normal and strip passes. An end of 0 means the last vertex: with 101 vertices both 0
  // and 150 become 100.
  win.x0 = clamp(m_nPolygoniseStartX, 0, m_nWidth - 1);
  win.z0 = clamp(m_nPolygoniseStartZ, 0, m_nHeight - 1);
  win.x1 = m_nPolygoniseEndX == 0 ? m_nWidth - 1 : clamp(m_nPolygoniseEndX, 0, m_nWidth - 1);
  win.z1 = m_nPolygoniseEndZ == 0 ? m_nHeight - 1 : clamp(m_nPolygoniseEndZ, 0, m_nHeight - 1);
  win.endX = clamp(m_nNormalEndX, 0, m_nWidth);
  win.endZ = clamp(m_nNormalEndZ, 0, m_nHeight);
  // At least 1, and never more than the grid (so no index sum overflows).
  win.skipX = clamp(m_nSkipWidth, 1, m_nWidth);
  win.skipZ = clamp(m_nSkipHeight, 1, m_nHeight);
  return win;
}

// Advances the blend between the two pages and, when it reaches 1, runs a simulation step. Heights
// must be refreshed before normals, which are computed from them.
void WaterMesh::Update() {
  m_fFrame += m_fAddFrame;
  if (!Finite(m_fFrame)) m_fFrame = 0.0f;
  if (m_fFrame >= 1.0f) {
    const Window win = ClampedWindow();
    m_fFrame -= 1.0f;
    UpdateWaterDataY(win.x0, win.z0, win.x1, win.z1);
    // The page just written becomes the current one and the former current page the older. Heights
    // do not jump: a blend near 1 towards a page equals a blend near 0 starting from it.
    m_nPage ^= 1;
  }
  CalculateDisplaceY();
  CalculateNormal();
}

// Steps the ripple equation over an inclusive window: a quarter of the sum of the eight
// neighbours, less the cell's height two steps back, damped by the density. Update passes grid
// vertices, so with its window the margin cells are not stepped.
void WaterMesh::UpdateWaterDataY(int x0, int z0, int x1, int z1) {
  // In margin-extended cells, kept inside the pages.
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  x0 = clamp(x0 + m_nBlank, 0, m_nBlankWidth - 1);
  x1 = clamp(x1 + m_nBlank, 0, m_nBlankWidth - 1);
  z0 = clamp(z0 + m_nBlank, 0, m_nBlankHeight - 1);
  z1 = clamp(z1 + m_nBlank, 0, m_nBlankHeight - 1);
  if (x0 > x1 || z0 > z1) return;
  const int p = m_nPage & 1;
  const int q = p ^ 1;
  // Density is the share of height lost per step: 0 keeps all of it and 1 flattens the water. A
  // value that is not finite also flattens it.
  float keep = 1.0f - m_fDensity;
  if (!Finite(keep)) keep = 0.0f;
  for (int z = z0; z <= z1; ++z) {
    // Neighbours wrap round the window, so a wave leaving one side enters at the opposite one.
    const int zp = z == z0 ? z1 : z - 1;
    const int zn = z == z1 ? z0 : z + 1;
    for (int x = x0; x <= x1; ++x) {
      const int xp = x == x0 ? x1 : x - 1;
      const int xn = x == x1 ? x0 : x + 1;
      const int s = m_lpWaterY[PageIndex(xp, zp) + p] + m_lpWaterY[PageIndex(x, zp) + p] +
                    m_lpWaterY[PageIndex(xn, zp) + p] + m_lpWaterY[PageIndex(xp, z) + p] +
                    m_lpWaterY[PageIndex(xn, z) + p] + m_lpWaterY[PageIndex(xp, zn) + p] +
                    m_lpWaterY[PageIndex(x, zn) + p] + m_lpWaterY[PageIndex(xn, zn) + p];
      // The cell still holds its height from the step before page p, which the formula needs, and
      // is then overwritten. Neighbours come from page p alone, so the visiting order does not
      // affect the result.
      signed char& cell = m_lpWaterY[PageIndex(x, z) + q];
      // A lone height of 40 gives each neighbour 40 >> 2 = 10; at density 0.05 that becomes 9.5
      // and is stored as 9. The shift rounds a negative sum down, while the later conversion to
      // int truncates towards zero.
      const int v = (s >> 2) - cell;
      float f = static_cast<float>(v) * keep;
      // A density far outside 0..1 must not make the conversion undefined.
      if (!(f > -1.0e9f && f < 1.0e9f)) f = 0.0f;
      // The low 8 bits, without saturation: a step past ±127 wraps.
      cell = static_cast<signed char>(static_cast<uint8_t>(static_cast<int>(f) & 0xFF));
    }
  }
}

// Takes grid coordinates and adds the margin itself; they are not checked here. With an older
// height of 20, a current one of 40, m_fFrame 0.25 and ratio 1, the answer is 25.
float WaterMesh::BlendedHeight(int x, int z) const {
  const int i = PageIndex(x + m_nBlank, z + m_nBlank);
  const float now = m_lpWaterY[i + (m_nPage & 1)];
  const float old = m_lpWaterY[i + ((m_nPage & 1) ^ 1)];
  return m_fYRatio * (old + m_fFrame * (now - old));
}

// Refreshes the vertices on the strided walk; those skipped keep their earlier value.
void WaterMesh::CalculateDisplaceY() {
  const Window win = ClampedWindow();
  for (int z = win.z0; z < win.endZ; z += StepFrom(z, win.skipZ, win.endZ)) {
    for (int x = win.x0; x < win.endX; x += StepFrom(x, win.skipX, win.endX)) {
      m_lpfDisplaceY[z * m_nWidth + x] = BlendedHeight(x, z);
    }
  }
}

// Sums the cross products of the four edges around each vertex and normalises the sum, so larger
// faces weigh more. The edges must be taken in this order, -z, -x, +z, +x: on flat water each
// product then points up the y axis, and the reverse order would point the normals down.
void WaterMesh::CalculateNormal() {
  const Window win = ClampedWindow();
  auto h = [&](int x, int z) { return m_lpfDisplaceY[z * m_nWidth + x]; };
  auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] += a[1] * b[2] - a[2] * b[1];
    out[1] += a[2] * b[0] - a[0] * b[2];
    out[2] += a[0] * b[1] - a[1] * b[0];
  };
  const float ix = m_fIntervalX, iz = m_fIntervalZ;
  for (int z = win.z0; z < win.endZ;) {
    const int stepZ = StepFrom(z, win.skipZ, win.endZ);
    // At the grid's border the missing neighbour is replaced by the vertex itself while the edge
    // keeps its horizontal length, so the water counts as level beyond the border.
    const int zPrev = z - win.skipZ < 0 ? 0 : z - win.skipZ;
    const int zNext = z + stepZ > win.endZ - 1 ? win.endZ - 1 : z + stepZ;
    for (int x = win.x0; x < win.endX;) {
      const int stepX = StepFrom(x, win.skipX, win.endX);
      const int xPrev = x - win.skipX < 0 ? 0 : x - win.skipX;
      const int xNext = x + stepX > win.endX - 1 ? win.endX - 1 : x + stepX;
      const float c = h(x, z);
      const float e1[3] = {0.0f, h(x, zPrev) - c, -iz * static_cast<float>(win.skipZ)};
      const float e2[3] = {-ix * static_cast<float>(win.skipX), h(xPrev, z) - c, 0.0f};
      const float e3[3] = {0.0f, h(x, zNext) - c, iz * static_cast<float>(stepZ)};
      const float e4[3] = {ix * static_cast<float>(stepX), h(xNext, z) - c, 0.0f};
      float n[3] = {0.0f, 0.0f, 0.0f};
      cross(e1, e2, n);
      cross(e2, e3, n);
      cross(e3, e4, n);
      cross(e4, e1, n);
      const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      float* out = m_lpNormal[z * m_nWidth + x];
      if (len > 0.0f && Finite(len)) {
        // The scale is applied after normalising, so the stored normal has unit length just when
        // the scale leaves it so.
        out[0] = n[0] / len * m_p3dNormalScale.x;
        out[1] = n[1] / len * m_p3dNormalScale.y;
        out[2] = n[2] / len * m_p3dNormalScale.z;
      } else {
        // A sum of zero or one that overflowed has no usable direction, so the normal points
        // straight up.
        out[0] = 0.0f;
        out[1] = m_p3dNormalScale.y;
        out[2] = 0.0f;
      }
      out[3] = 0.0f;
      x += stepX;
    }
    z += stepZ;
  }
}

// ---- waves and heights ----

void WaterMesh::SetPointWave(int x, int z, int h) {
  if (x < 0 || x >= m_nWidth || z < 0 || z >= m_nHeight) return;
  h = h < -128 ? -128 : (h > 127 ? 127 : h);
  m_lpWaterY[PageIndex(x + m_nBlank, z + m_nBlank) + (m_nPage & 1)] = static_cast<signed char>(h);
}

void WaterMesh::AddPointWave(int x, int z, int h) {
  if (x < 0 || x >= m_nWidth || z < 0 || z >= m_nHeight) return;
  signed char& cell = m_lpWaterY[PageIndex(x + m_nBlank, z + m_nBlank) + (m_nPage & 1)];
  // In 64 bits: h may be anything an int holds.
  long long v = static_cast<long long>(cell) + h;
  // Saturates, unlike the simulation step: 120 plus 20 becomes 127.
  v = v < -128 ? -128 : (v > 127 ? 127 : v);
  cell = static_cast<signed char>(v);
}

namespace {
// (int)(0.5 + h / ratio), with what cannot be converted refused (false) and
// what lies far beyond a byte clamped first.
bool HeightUnits(float h, float ratio, int* out) {
  // Adding 0.5 before truncation rounds positive heights to the nearest unit: 2.6 becomes 3. On
  // the negative side, -2.6 becomes -2.
  const float q = 0.5f + h / ratio;
  if (std::isnan(q)) return false;
  const float c = q < -1000.0f ? -1000.0f : (q > 1000.0f ? 1000.0f : q);
  *out = static_cast<int>(c);
  return true;
}

// (int)(v / interval) for a cell index, false when not finite or far out.
bool CellOf(float v, float interval, int* out) {
  const float c = v / interval;
  // The comparison fails for NaN too, so the conversion to int stays defined. Truncation picks the
  // vertex at or below a position: 2.9 intervals give cell 2.
  if (!(c > -1.0e8f && c < 1.0e8f)) return false;
  *out = static_cast<int>(c);
  return true;
}
}  // namespace

void WaterMesh::SetPointWave(int x, int z, float h) {
  int units;
  // Calls the integer overload, which checks the grid bounds and clamps to a byte.
  if (HeightUnits(h, m_fYRatio, &units)) SetPointWave(x, z, units);
}

void WaterMesh::AddPointWave(int x, int z, float h) {
  int units;
  if (HeightUnits(h, m_fYRatio, &units)) AddPointWave(x, z, units);
}

void WaterMesh::SetPointWave(float x, float z, float h) {
  int cx, cz;
  // Goes through both conversions in turn: position to cell here, then height to units in the
  // overload for integer cells.
  if (CellOf(x, m_fIntervalX, &cx) && CellOf(z, m_fIntervalZ, &cz)) SetPointWave(cx, cz, h);
}

void WaterMesh::AddPointWave(float x, float z, float h) {
  int cx, cz;
  if (CellOf(x, m_fIntervalX, &cx) && CellOf(z, m_fIntervalZ, &cz)) AddPointWave(cx, cz, h);
}

// Interpolates bilinearly between the four vertices around a model position, and answers 0 outside
// the surface. It reads the pages, not m_lpfDisplaceY, so waves set since the last Update and
// vertices skipped by the stride count as well.
float WaterMesh::GetModelHeight(float x, float z) {
  if (std::isnan(x) || std::isnan(z)) return 0.0f;
  if (x < 0.0f || x > m_fModelWidth || z < 0.0f || z > m_fModelHeight) return 0.0f;
  int ix, iz;
  if (!CellOf(x, m_fIntervalX, &ix) || !CellOf(z, m_fIntervalZ, &iz)) return 0.0f;
  // A position on the far edge, or a quotient rounded up, must not index past the last vertex.
  ix = ix > m_nWidth - 1 ? m_nWidth - 1 : ix;
  iz = iz > m_nHeight - 1 ? m_nHeight - 1 : iz;
  const float fx = (x - static_cast<float>(ix) * m_fIntervalX) / m_fIntervalX;
  const float fz = (z - static_cast<float>(iz) * m_fIntervalZ) / m_fIntervalZ;
  // Beyond the last vertex the weight is 0: take the edge vertex.
  const int ix1 = ix + 1 < m_nWidth ? ix + 1 : ix;
  const int iz1 = iz + 1 < m_nHeight ? iz + 1 : iz;
  const float h00 = BlendedHeight(ix, iz), h10 = BlendedHeight(ix1, iz);
  const float h01 = BlendedHeight(ix, iz1), h11 = BlendedHeight(ix1, iz1);
  const float a = h00 + (h10 - h00) * fx;
  const float b = h01 + (h11 - h01) * fx;
  return a + (b - a) * fz;
}

// Accepts grid coordinates from -m_nBlank on, so margin cells can be read; cells beyond the margin
// answer 0.
signed char WaterMesh::PageByte(int page, int x, int z) const {
  const int cx = x + m_nBlank, cz = z + m_nBlank;
  if (cx < 0 || cx >= m_nBlankWidth || cz < 0 || cz >= m_nBlankHeight) return 0;
  return m_lpWaterY[PageIndex(cx, cz) + (page & 1)];
}

// ---- the packet ----

float WaterMesh::VertexAlpha(float x, float z) const {
  // Alpha grows with the square of the horizontal distance from the camera, up to a radius
  // proportional to the camera's height. With 32 to 120, radius 10 and distance 5 it is 32 + 25 *
  // 88 / 100 = 54. Without a camera or an invertible matrix it is the maximum.
  if (m_lpCamera == nullptr) return m_fAlphaMax;
  Matrix inv = m_mtx;
  if (!inv.InverseMatrix()) return m_fAlphaMax;
  float cam[4] = {m_lpCamera->t.x, m_lpCamera->t.y, m_lpCamera->t.z, 1.0f};
  inv.MulMatrixVect(cam);
  const float r = cam[1] * m_fTransparentTanInv;
  const float r2 = r * r;
  const float d2 = (x - cam[0]) * (x - cam[0]) + (z - cam[2]) * (z - cam[2]);
  // A radius of 0 does not reach this division, because no squared distance is below 0.
  if (d2 < r2) return m_fAlphaMin + d2 * (m_fAlphaMax - m_fAlphaMin) / r2;
  return m_fAlphaMax;
}

// Writes the part of the packet that precedes the strips and returns its length in words, or 0 if
// it did not fit.
unsigned int WaterMesh::MakeDisplayListBase(unsigned int* page) {
  Writer out{page, m_wDLSize};
  // Close any open GIF transfer, and hand the refraction parameters over.
  const unsigned int head = out.w;
  out.Q(kDmaCnt, 0, kVifFlush, kVifDirect | 1);
  out.Q(1u << 15, 1u << 28, static_cast<uint32_t>(md::kRegAdDesc), 0);
  if (m_bRefraction) {
    out.Q(md::kVifStcycl44, md::kVifNop, md::kVifNop, Unpack(3, kRefractionAddr));
    out.F(m_fVtxOffsetX, m_fVtxOffsetY, m_fMinS, m_fMinT);
    out.F(m_fRateS, m_fRateT, m_fMaxS, m_fMaxT);
    out.F(m_fNormalRateX, m_fNormalRateY, 0.0f, 0.0f);
  }
  // A DMA tag counts the quadwords after itself, known once the block is written: 5 with
  // refraction, 1 without. The count is not patched in after an overflow.
  if (!out.over) page[head] |= (out.w - head) / 4 - 1;
  if (m_bFog) {
    const unsigned int fog = out.w;
    out.Q(kDmaCnt, 0, md::kVifNop, kVifDirect | 2);
    out.Q(1u | 1u << 15, 1u << 28, static_cast<uint32_t>(md::kRegAdDesc), 0);
    out.Q(static_cast<uint32_t>(m_colorFog.r) | static_cast<uint32_t>(m_colorFog.g) << 8 |
              static_cast<uint32_t>(m_colorFog.b) << 16,
          0, kGsFogcol, 0);
    out.Q(md::kVifStcycl44, md::kVifNop, md::kVifNop, Unpack(2, md::kFog));
    // The two limits go out in ascending order even when the fog minimum is above the maximum.
    const float lo = m_fCmplFogMin < m_fCmplFogMax ? m_fCmplFogMin : m_fCmplFogMax;
    const float hi = m_fCmplFogMin < m_fCmplFogMax ? m_fCmplFogMax : m_fCmplFogMin;
    out.F(lo, hi, 0.0f, m_fFogValueA);
    out.F(0.0f, 0.0f, 0.0f, m_fFogValueB);
    if (!out.over) page[fog] |= (out.w - fog) / 4 - 1;
  }
  return out.over ? 0 : out.w;
}

// Builds the whole packet: the head, one triangle strip per pair of neighbouring rows, split into
// batches, and a closing tag. Returns the words used and keeps them in m_nLastWords.
unsigned int WaterMesh::MakeDisplayList(unsigned int* page, ScratchPad* /*scratchPad*/) {
  const unsigned int headWords = MakeDisplayListBase(page);
  Writer out{page, m_wDLSize, headWords};
  // A head that did not fit makes the writer refuse everything that follows, which leads to the
  // fallback at the end.
  if (headWords == 0) out.over = true;
  const Window win = ClampedWindow();
  const bool cascade = m_bCascadeMaterial != 0;
  const unsigned int nreg = cascade ? 5 : 3;
  const uint64_t regs = cascade ? kRegsCascade : kRegsPlain;
  const uint32_t prim = md::kPrimTriStrip | md::kPrimIip | (m_bTexture ? md::kPrimTme : 0u) |
                        (m_bFog ? md::kPrimFge : 0u) | md::kPrimAbe;

  // The camera in model space, once for the page.
  bool haveCamera = false;
  float cam[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (m_lpCamera != nullptr) {
    Matrix inv = m_mtx;
    if (inv.InverseMatrix()) {
      cam[0] = m_lpCamera->t.x;
      cam[1] = m_lpCamera->t.y;
      cam[2] = m_lpCamera->t.z;
      inv.MulMatrixVect(cam);
      haveCamera = true;
    }
  }
  // Same fade as VertexAlpha, with the matrix inverted once instead of per vertex.
  const float r = cam[1] * m_fTransparentTanInv;
  const float r2 = r * r;
  auto alphaAt = [&](float x, float z) {
    if (!haveCamera) return m_fAlphaMax;
    const float d2 = (x - cam[0]) * (x - cam[0]) + (z - cam[2]) * (z - cam[2]);
    return d2 < r2 ? m_fAlphaMin + d2 * (m_fAlphaMax - m_fAlphaMin) / r2 : m_fAlphaMax;
  };
  // Texture coordinates span the grid with its margin. For 101 vertices, blank 1 and a range of 0
  // to 1, the first vertex gets 1/102 and the last 101/102.
  const float ds = (m_fEndS - m_fStartS) / static_cast<float>(m_nBlankWidth - 1);
  const float dt = (m_fEndT - m_fStartT) / static_cast<float>(m_nBlankHeight - 1);
  auto vertex = [&](int x, int z) {
    const int i = z * m_nWidth + x;
    const float vx = static_cast<float>(x) * m_fIntervalX;
    const float vz = static_cast<float>(z) * m_fIntervalZ;
    const float s = m_fStartS + static_cast<float>(x + m_nBlank) * ds;
    const float t = m_fStartT + static_cast<float>(z + m_nBlank) * dt;
    // Each vertex must take exactly nreg quadwords, since the batch's tags are computed from that
    // count.
    out.Q(Bits(vx), Bits(m_lpfDisplaceY[i]), Bits(vz), 0);  // slot 0 in w
    out.F(s, t, 0.0f, alphaAt(vx, vz));
    if (cascade) {
      out.F(s, t, 0.0f, 128.0f);
      out.F(s, t, 0.0f, 128.0f);
    }
    out.F(m_lpNormal[i][0], m_lpNormal[i][1], m_lpNormal[i][2], 0.0f);
  };
  unsigned int batch = 0;       // word of the open batch's DMA tag
  unsigned int measure = 0;     // word from which the batch is measured
  unsigned int vertices = 0;
  auto open = [&](unsigned int from) {
    // The three tag quadwords are reserved now and filled by close, when the number of vertices is
    // known.
    batch = out.w;
    measure = from;
    vertices = 0;
    out.Q(0, 0, 0, 0);  // DMA tag: filled on closing
    out.Q(0, 0, 0, 0);  // STCYCL, UNPACK
    out.Q(0, 0, 0, 0);  // GIF tag
  };
  auto close = [&] {
    out.Q(md::kVifNop, md::kVifNop, md::kVifNop, md::kVifMscnt);
    if (out.over) return;
    // Ten plain vertices make an image of 31 quadwords, GIF tag included. The DMA count is 33,
    // adding the UNPACK quadword before the image and the MSCNT quadword after it.
    const uint32_t image = 1 + vertices * nreg;
    page[batch] = kDmaCnt | (image + 2);
    page[batch + 1] = 0;
    page[batch + 2] = md::kVifNop;
    page[batch + 3] = md::kVifNop;
    page[batch + 4] = md::kVifStcycl44;
    page[batch + 5] = md::kVifNop;
    page[batch + 6] = md::kVifNop;
    page[batch + 7] = md::BatchUnpack(image);
    md::StoreGifTag(&page[batch + 8], md::MakeGifTag(vertices, true, prim, nreg, regs));
  };
  bool firstBatch = true;
  for (int z = win.z0; z < win.endZ - 1;) {
    int stepZ = win.skipZ;
    if (z + stepZ > win.endZ - 1) stepZ = win.endZ - 1 - z;
    // The first batch is measured from the start of the page, so the head counts towards its size;
    // later ones are measured from their own tag.
    open(firstBatch ? 0 : out.w);
    firstBatch = false;
    for (int x = win.x0; x < win.endX;) {
      const int stepX = StepFrom(x, win.skipX, win.endX);
      vertex(x, z);
      vertex(x, z + stepZ);
      vertices += 2;
      // A split after the last column would leave a batch of two vertices, which draws no
      // triangle.
      const bool more = x + stepX < win.endX;
      if (more && (out.w - measure) / 4 >= kBatchQwords) {
        close();
        open(out.w);
        // The next batch starts on this column again, so the quads between
        // the two batches are drawn.
        vertex(x, z);
        vertex(x, z + stepZ);
        vertices += 2;
      }
      x += stepX;
    }
    close();
    z += stepZ;
  }
  // Ends the packet as a DMA subroutine, returning to the chain that called it.
  out.Q(kDmaRet, 0, md::kVifNop, md::kVifNop);
  if (out.over) {
    // Never expected (the page size bounds every packet); draw nothing.
    page[0] = kDmaRet;
    page[1] = 0;
    page[2] = md::kVifNop;
    page[3] = md::kVifNop;
    std::fprintf(stderr, "water mesh: packet past its page of %u words: not drawn\n", m_wDLSize);
    return m_nLastWords = 4;
  }
  return m_nLastWords = out.w;
}

// The packet is complete before Flip changes the pages, and the base class does its own filling
// after that.
void WaterMesh::FillDisplayList(ScratchPad* scratchPad) {
  MakeDisplayList(GetWritePage(), scratchPad);
  Flip();
  Mesh::FillDisplayList(scratchPad);
}
