/*
 * Draws rain around a camera as a set of streaks and two sets of splashes, one near and one far.
 * OnCreate builds the frames, materials and meshes and leaves them disabled until Enable turns
 * them on. Entry, run from OnIdle, then moves two matrix frames ahead of the camera and scatters
 * the meshes under them afresh on each pass, so no drop keeps a position from one pass to the
 * next. A texture that cannot be made leaves its frames in place without meshes.
 */
#include "rainproc.h"

#include <cmath>

#include "stage/union/classes/chunkload.h"
#include "stage/union/process/cloudproc.h"
#include "system/camera.h"
#include "system/random.h"

// One alpha per streak, so each streak needs a material of its own, while the splashes share one.
const uint8_t RainProc::bAlphaTable[kNumDrops] = {5, 8, 10, 13, 15, 5, 10, 20, 15, 10};

namespace {

constexpr uint32_t kRainMesh = 12, kGrainMesh0 = 13, kGrainMesh1 = 14, kRainTex = 15, kRainPal = 16,
                   kGrainTex = 17, kGrainPal = 18;
constexpr unsigned int kFormat = 6;

Material* RainMaterial(Texture* texture, COLOR color) {
  Material* m = Material::Create();
  m->SetTexture(texture);
  m->m_color = color;
  m->m_nStatus = static_cast<uint16_t>((m->m_nStatus | Material::kStatusSourceAlpha | Material::kStatusZTest |
                                        Material::kStatusBilinear) &
                                       ~Material::kStatusMipMap);
  // Set after the colour and status are written; Entry sets it again after it touches the splash
  // alpha.
  m->m_bModifiedDL = 1;
  return m;
}

// The pair of an image and its palette made into a texture; null when
// either is left out.
Texture* MakeTexture(ChunkLoad* load, uint32_t tex, uint32_t pal, orvane::auto_shared_ptr<TextureImage>& image,
                     orvane::auto_shared_ptr<TextureImage>& palette, const char* what) {
  image = WeatherTextureImage(load, tex, what);
  palette = WeatherTextureImage(load, pal, what);
  // Whichever image was found is already stored through the references, so the caller's members
  // hold it and the destructor releases it even when no texture results.
  if (image.get() == nullptr || palette.get() == nullptr) return nullptr;
  return Texture::Create(image.get(), palette.get());
}

}  // namespace

RainProc::RainProc(ChunkLoad* lpChunkLoad, Camera* lpRainCamera)
    : m_lpChunkLoad(lpChunkLoad), m_lpRainCamera(lpRainCamera) {
  SetProcessName("RainProc");
}

RainProc::~RainProc() {
  // Reverse member order: the multi frames before the matrix frames they
  // hang under, frames before meshes, meshes before materials.
  for (int i = 1; i >= 0; --i) m_smpGrainMultiMeshFrame[i].reset();
  m_smpGrainMatrixMeshFrame.reset();
  for (int i = 1; i >= 0; --i) m_smpGrainMesh[i].reset();
  m_smpGrainMaterial.reset();
  // The texture was made from the two images below and is used by the material above, so it goes
  // between them.
  m_smpGrainTexture.reset();
  m_smpGrainPalImage.reset();
  m_smpGrainTexImage.reset();
  m_smpRainMultiMeshFrame.reset();
  m_smpRainMatrixMeshFrame.reset();
  for (int i = kNumDrops - 1; i >= 0; --i) m_smpRainMesh[i].reset();
  for (int i = kNumDrops - 1; i >= 0; --i) m_smpRainMaterial[i].reset();
  m_smpRainTexture.reset();
  m_smpRainPalImage.reset();
  m_smpRainTexImage.reset();
}

RainProc* RainProc::CreateRainProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpRainCamera) {
  RainProc* p = new RainProc(lpChunkLoad, lpRainCamera);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

bool RainProc::OnCreate() {
  CreateRainModel();
  CreateGrainModel();
  // Comes after both models because Enable walks the frames they create.
  Enable(false);
  return true;
}

bool RainProc::OnIdle() {
  // Entry returns true even when it has nothing to place, so a disabled or partly built rain
  // process stays alive.
  if (!Entry()) DestroyProcess();
  return true;
}

void RainProc::CreateRainModel() {
  m_smpRainTexture =
      MakeTexture(m_lpChunkLoad, kRainTex, kRainPal, m_smpRainTexImage, m_smpRainPalImage, "the rain's image");
  MatrixMeshFrame* top = MatrixMeshFrame::Create(m_lpRainCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (top == nullptr) return;
  m_smpRainMatrixMeshFrame = top;
  MultiMeshFrame* multi = MultiMeshFrame::Create(m_lpRainCamera, top, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, false);
  m_smpRainMultiMeshFrame = multi;
  multi->m_bWorldCull = 0;
  // Tested only after the frames are made: Entry needs the frames of both models, so splashes can
  // still show when the rain's image is left out.
  if (m_smpRainTexture.get() == nullptr) return;
  const POINT3D scale(10.0f, 60.0f, 0.0f, 1.0f);
  for (int i = 0; i < kNumDrops; ++i) {
    Material* m = RainMaterial(m_smpRainTexture.get(), COLOR(80, 80, 96, bAlphaTable[i]));
    m->m_nZMode = ZMODE_KEEP;
    m_smpRainMaterial[i] = m;
    m_smpRainMesh[i] = WeatherMesh(m_lpChunkLoad, kRainMesh, m, kFormat, "a rain streak");
    if (m_smpRainMesh[i].get() == nullptr) continue;
    // Slot i holds streak i; EnableMesh and SetMeshPosition use the same index later. A streak
    // whose mesh is refused just leaves its slot empty.
    multi->SetMesh(static_cast<unsigned int>(i), m_smpRainMesh[i].get());
    multi->SetMeshScale(static_cast<unsigned int>(i), &scale);
  }
}

void RainProc::CreateGrainModel() {
  m_smpGrainTexture =
      MakeTexture(m_lpChunkLoad, kGrainTex, kGrainPal, m_smpGrainTexImage, m_smpGrainPalImage, "the splashes' image");
  MatrixMeshFrame* top = MatrixMeshFrame::Create(m_lpRainCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (top == nullptr) return;
  m_smpGrainMatrixMeshFrame = top;
  for (auto& multi : m_smpGrainMultiMeshFrame) {
    multi = MultiMeshFrame::Create(m_lpRainCamera, top, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, false);
  }
  if (m_smpGrainTexture.get() == nullptr) return;
  // Alpha 16 is the value Entry restores above the water, so the two must be changed together.
  m_smpGrainMaterial = RainMaterial(m_smpGrainTexture.get(), COLOR(96, 96, 112, 16));
  const POINT3D scale(2.0f, 2.0f, 1.0f, 1.0f);
  const uint32_t labels[2] = {kGrainMesh0, kGrainMesh1};
  for (int set = 0; set < 2; ++set) {
    m_smpGrainMesh[set] = WeatherMesh(m_lpChunkLoad, labels[set], m_smpGrainMaterial.get(), kFormat, "a splash");
    if (m_smpGrainMesh[set].get() == nullptr) continue;
    for (int i = 0; i < kNumDrops; ++i) {
      // Every slot of a set shows the same mesh and differs only in the position Entry gives it.
      m_smpGrainMultiMeshFrame[set]->SetMesh(static_cast<unsigned int>(i), m_smpGrainMesh[set].get());
      m_smpGrainMultiMeshFrame[set]->SetMeshScale(static_cast<unsigned int>(i), &scale);
    }
  }
}

void RainProc::Enable(bool enable) {
  m_bEnable = enable;
  if (m_smpRainMatrixMeshFrame.get() != nullptr) m_smpRainMatrixMeshFrame->Enable(enable);
  if (m_smpGrainMatrixMeshFrame.get() != nullptr) m_smpGrainMatrixMeshFrame->Enable(enable);
  // The mesh slots are switched as well as the frames, because Entry turns some of them off below
  // the water. Enabling turns them all on again, and the next Entry corrects that if the eye is
  // under.
  for (unsigned int i = 0; i < kNumDrops; ++i) {
    if (m_smpRainMultiMeshFrame.get() != nullptr) m_smpRainMultiMeshFrame->EnableMesh(i, enable);
    for (auto& multi : m_smpGrainMultiMeshFrame) {
      if (multi.get() != nullptr) multi->EnableMesh(i, enable);
    }
  }
}

bool RainProc::Entry() {
  // Each multi frame is made only after the matrix frame above it, so these tests also cover the
  // two matrix frames used below.
  if (!m_bEnable || m_lpRainCamera == nullptr || m_smpRainMultiMeshFrame.get() == nullptr ||
      m_smpGrainMultiMeshFrame[1].get() == nullptr) {
    return true;
  }
  // Where the camera stands and looks, in world space: the rigid inverse of
  // its view matrix (row 2 its back axis, row 3 its eye).
  m_lpRainCamera->Update();
  // Inverts a copy, leaving the camera's own view matrix as it is.
  Matrix inv = m_lpRainCamera->m_mtx;
  inv.InverseMatrixByVu0();
  const float(*e)[4] = inv.m_element;
  const POINT3D eye(e[3][0], e[3][1], e[3][2], 1.0f);

  MultiMeshFrame* rain = m_smpRainMultiMeshFrame.get();
  MultiMeshFrame* far = m_smpGrainMultiMeshFrame[1].get();
  // The water lies at y = 0. Below it the streaks and far splashes go off and the near splashes
  // stay at half alpha. Streak slot 0 doubles as the record of the current side, so the switch
  // happens only on a crossing; at exactly 0 nothing changes.
  if (eye.y < 0.0f && rain->IsEnableMesh(0)) {
    for (unsigned int i = 0; i < kNumDrops; ++i) {
      rain->EnableMesh(i, false);
      far->EnableMesh(i, false);
    }
    if (m_smpGrainMaterial.get() != nullptr) m_smpGrainMaterial->m_color.a = 8;
  } else if (eye.y > 0.0f && !rain->IsEnableMesh(0)) {
    for (unsigned int i = 0; i < kNumDrops; ++i) {
      rain->EnableMesh(i, true);
      far->EnableMesh(i, true);
    }
    if (m_smpGrainMaterial.get() != nullptr) m_smpGrainMaterial->m_color.a = 16;
  }
  if (m_smpGrainMaterial.get() != nullptr) m_smpGrainMaterial->m_bModifiedDL = 1;

  const float dx = eye.x - m_PrePos.x, dz = eye.z - m_PrePos.z;
  m_PrePos = eye;
  m_fSpeed = std::sqrt(dx * dx + dz * dz) < 3.0f ? 0.0f : std::fmin(m_fSpeed, 30.0f);

  // The heading: the back axis laid flat. Looking straight up or down
  // leaves no heading; the last one (or +z) is kept then.
  float lx = e[2][0], lz = e[2][2];
  const float len = std::sqrt(lx * lx + lz * lz);
  if (std::isfinite(len) && len > 1e-6f) {
    // For example, a back axis of (0.6, 0.8, 0) has a flat length of 0.6 and gives the heading (1,
    // 0, 0).
    m_LookVec = POINT3D(lx / len, 0.0f, lz / len, 1.0f);
  }
  lx = m_LookVec.x;
  lz = m_LookVec.z;
  // Rows wing = up × look, up, look.
  Matrix basis;
  basis.InitMatrix();
  // With look (0, 0, 1) the wing is (1, 0, 0) and the streaks keep their own axes. The up row is
  // left as InitMatrix set it.
  basis.m_element[0][0] = lz;
  basis.m_element[0][2] = -lx;
  basis.m_element[2][0] = lx;
  basis.m_element[2][2] = lz;
  // 70 ahead along the view (pitch included), on the water.
  const POINT3D at(eye.x - 70.0f * e[2][0], 0.0f, eye.z - 70.0f * e[2][2], 1.0f);

  Matrix tilt;
  // Five degrees of lean per unit of m_fSpeed, turned into radians: a speed of 2 gives 10 degrees.
  tilt.CreateTransposedPitchMatrix(5.0f * m_fSpeed * 3.14159265f / 180.0f);
  tilt.MulMatrixFromRight(&basis);
  // The position is written after the multiply, so neither lean nor heading turns it. A level
  // camera at (0, 10, 0) with back axis (0, 0, 1) puts the centre at (0, 0, -70); looking 60
  // degrees down halves that distance to 35.
  tilt.m_element[3][0] = at.x;
  tilt.m_element[3][1] = at.y;
  tilt.m_element[3][2] = at.z;
  m_smpRainMatrixMeshFrame->SetMatrix(&tilt);
  // The splashes take the heading without the lean, so they stay flat on the water while the
  // streaks tilt.
  Matrix flat = basis;
  flat.m_element[3][0] = at.x;
  flat.m_element[3][1] = at.y;
  flat.m_element[3][2] = at.z;
  m_smpGrainMatrixMeshFrame->SetMatrix(&flat);

  MultiMeshFrame* nearSet = m_smpGrainMultiMeshFrame[0].get();
  for (unsigned int i = 0; i < kNumDrops; ++i) {
    const float x = static_cast<float>(MaxRand(50)) - 25.0f;
    const float z = static_cast<float>(MaxRand(100)) - 50.0f;
    // The far set spreads the same draw five times as wide and 200 further ahead, since the
    // frame's +z is the back axis. Draws of 30 and 20 give p = (5, 0, -30) and q = (25, 0, -350).
    const POINT3D p(x, 0.0f, z, 1.0f), q(5.0f * x, 0.0f, 5.0f * z - 200.0f, 1.0f);
    rain->SetMeshPosition(i, &p);
    // Shares p with the streak, so each near splash sits at the foot of its own streak.
    nearSet->SetMeshPosition(i, &p);
    far->SetMeshPosition(i, &q);
  }
  return true;
}
