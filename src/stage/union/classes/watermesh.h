#pragma once
// The rippling water surface: a grid of vertices over two interleaved pages
// of signed 8-bit heights. Each simulation step sets every cell of the
// window to (sum of its 8 neighbours >> 2) − its older height, damped by
// (1 − density), wrapping inside the window; heights shown between steps
// blend the two pages by the step's progress. From the blended heights
// come a smooth height and a normal per drawn vertex, and every picture the
// mesh rewrites its own VU1 packet (docs/water.md, docs/meshdata.md):
// head (closing GIF tag, the refraction block at 0x3F0, FOGCOL and the fog
// block at 0x2FB), then one triangle strip per pair of rows in batches of
// about 90 quadwords, three quadwords a vertex (five for a cascade
// material): (x, height, z, slot), (S, T, 0, alpha), [cascade: (S, T, 0,
// 128) twice], (normal, 0). Alpha grows with the square of the distance
// from the point under the camera, out to the transparency radius.
//
// Ours, where the plain rules would fail:
//   - a strip split into batches repeats its last column at the head of
//     the next batch, so the quads between batches are drawn;
//   - skips below 1 count as 1, and the polygonise window and the normal
//     ends are clamped into the grid before every pass;
//   - Create refuses zero or negative cells and blanks (null); SetModelSize,
//     SetWaveCycle and SetFog refuse a zero size, cycle or near = far (and
//     anything not finite), keeping the values they had;
//   - point waves with a NaN or out-of-grid position are ignored, NaN
//     heights ignored and huge ones clamped before any conversion to int; a
//     ratio of 0 written straight into m_fYRatio makes float waves no-ops;
//   - a height query at a NaN position answers 0.
// The packet never exceeds CalculateDisplayListSize (writes past the page
// are dropped by the writer, and the page is then closed with RET).
#include <cstdint>

#include "system/matrix.h"
#include "system/mesh.h"
#include "system/type.h"

class Camera;
class Material;
class ScratchPad;

class WaterMesh : public DynamicMesh {
 public:
  static constexpr unsigned int kFormatWater = 0x400000;
  static constexpr unsigned int kCascadeMask = 0x78000;
  static constexpr unsigned int kRefractionBits = 0x80000 | 0x200000;
  // Quadwords after which a batch is closed.
  static constexpr unsigned int kBatchQwords = 90;

  // Null (with a message) for width, height < 1 or blank < 0.
  static WaterMesh* Create(Material* material, Camera* camera, int width, int height, int blank,
                           float density, unsigned int format);
  static bool Destroy(WaterMesh* mesh);
  static unsigned int CalculateDisplayListSize(int columns, int rows, bool cascade);
  static bool IsCascadeMaterial(unsigned int format) { return (format & kCascadeMask) != 0; }

  WaterMesh(unsigned int words, Material* material, Camera* camera, int width, int height, int blank,
            float density, unsigned int format);
  ~WaterMesh() override;

  Mesh* GetMesh() override { return nullptr; }
  DynamicMesh* GetDynamicMesh() override { return nullptr; }
  Mesh* GetWaterMesh() override { return this; }
  void FillDisplayList(ScratchPad* scratchPad) override;

  virtual void Update();
  virtual void SetPointWave(int x, int z, int h);
  virtual void SetPointWave(int x, int z, float h);
  virtual void SetPointWave(float x, float z, float h);
  virtual void AddPointWave(int x, int z, int h);
  virtual void AddPointWave(int x, int z, float h);
  virtual void AddPointWave(float x, float z, float h);
  virtual float GetModelHeight(float x, float z);
  // Writes the packet at `page` (at most m_wDLSize words); returns the words
  // written.
  virtual unsigned int MakeDisplayList(unsigned int* page, ScratchPad* scratchPad);

  // The head: the closing GIF tag, the refraction and fog blocks. Returns
  // the words written.
  unsigned int MakeDisplayListBase(unsigned int* page);
  void UpdateRefraction();
  void UpdateFog();
  void SetFog(bool on, float min, float max, float near, float far);
  void SetTransparentLutofs(unsigned int a);
  void SetTransparentAlpha(unsigned int min, unsigned int max);
  // False (values kept) for a size that is not finite and above 0.
  bool SetModelSize(float w, float h);
  // False (value kept) for a cycle that is not finite and above 0.
  bool SetWaveCycle(float c);
  void CalculateModelMatrix();

  // The passes of Update, public for the derived lake water and tests.
  void UpdateWaterDataY(int x0, int z0, int x1, int z1);
  void CalculateDisplaceY();
  void CalculateNormal();

  // The byte of page p for grid vertex (x, z) (margins at negative or
  // beyond-grid indices down to −m_nBlank); for tests.
  signed char PageByte(int page, int x, int z) const;
  // The alpha MakeDisplayList gives a vertex at model (x, z).
  float VertexAlpha(float x, float z) const;
  // Words written into the last page.
  unsigned int GetLastWords() const { return m_nLastWords; }
  unsigned int GetFormat() const { return m_nFormat; }

  Camera* m_lpCamera;
  POINT3D m_p3dPos{0, 0, 0, 1};
  FANGLE m_angle;
  Matrix m_mtx;
  POINT3D m_p3dNormalScale{1, 1, 1, 1};
  int m_nWidth, m_nHeight;
  int m_nBlank;
  int m_nBlankWidth, m_nBlankHeight;
  float m_fModelWidth = 100.0f, m_fModelHeight = 100.0f;
  float m_fYRatio = 20.0f / 127.0f;
  float m_fStartS = 0.0f, m_fStartT = 0.0f, m_fEndS = 1.0f, m_fEndT = 1.0f;
  int m_nSkipWidth = 1, m_nSkipHeight = 1;
  int m_nPolygoniseStartX = 0, m_nPolygoniseStartZ = 0;
  int m_nPolygoniseEndX = 0, m_nPolygoniseEndZ = 0;
  int m_nNormalEndX, m_nNormalEndZ;
  float m_fIntervalX = 0.0f, m_fIntervalZ = 0.0f;
  float (*m_lpNormal)[4] = nullptr;
  float* m_lpfDisplaceY = nullptr;
  signed char* m_lpWaterY = nullptr;
  unsigned int m_wDLSize;
  float m_fDensity;
  float m_fFrame = 0.0f;
  float m_fAddFrame = 1.0f;
  int m_nPage = 0;
  uint8_t m_bTexture = 0;
  uint8_t m_bRefraction = 0;
  uint8_t m_bCascadeMaterial = 0;
  float m_fTransparentTanInv = 0.0f;
  float m_fAlphaMin = 32.0f, m_fAlphaMax = 120.0f;
  float m_fRefractionRateS = 4.0f, m_fRefractionRateT = 1.0f;
  float m_fNormalRateX = 0.0f, m_fNormalRateY = 0.0f;
  float m_fVtxOffsetX = 0.0f, m_fVtxOffsetY = 0.0f;
  float m_fMinS = 0.0f, m_fMinT = 0.0f, m_fMaxS = 0.0f, m_fMaxT = 0.0f;
  float m_fRateS = 0.0f, m_fRateT = 0.0f;
  float m_fFogMin = 0.0f, m_fFogMax = 255.0f, m_fFogNear = 20.0f, m_fFogFar = -1000.0f;
  float m_fFogValueA = 0.0f, m_fFogValueB = 0.0f;
  COLOR m_colorFog{255, 255, 255, 0};
  float m_fCmplFogMin = 255.0f, m_fCmplFogMax = 0.0f;
  uint8_t m_bFog = 0;

 private:
  struct Window {
    int x0, z0, x1, z1;  // inclusive simulated window
    int endX, endZ;      // exclusive ends of the drawn vertices
    int skipX, skipZ;
  };
  Window ClampedWindow() const;
  int PageIndex(int cx, int cz) const { return 2 * (cz * m_nBlankWidth + cx); }
  float BlendedHeight(int x, int z) const;

  unsigned int m_nFormat;
  unsigned int m_nLastWords = 0;
};
